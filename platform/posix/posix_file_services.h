// The file services of the platform interface, carried out by PosixFiles. The POSIX platform
// and the test platform both build on it, so that tests run the very save code of the editor
// on real files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_files.h"

namespace jex {

class PosixFileServices : public Platform {
  public:
    FileKind file_kind(const std::string& name) override { return files_.file_kind(name); }
    int open_read(const std::string& name) override { return files_.open_read(name); }
    long read(int handle, uint8_t* bytes, size_t count) override {
        return files_.read(handle, bytes, count);
    }
    void close(int handle) override { files_.close(handle); }
    bool remove_file(const std::string& name) override { return files_.remove_file(name); }
    FileIdentity file_identity(const std::string& name) override {
        return files_.file_identity(name);
    }
    std::optional<std::vector<std::string>> list_directory(const std::string& dir) override {
        return files_.list_directory(dir);
    }
    int create_for_save(const std::string& name) override { return files_.create_for_save(name); }
    long write(int handle, const uint8_t* bytes, size_t count) override {
        return files_.write(handle, bytes, count);
    }
    bool commit_save(int handle, const std::string* backup) override {
        return files_.commit_save(handle, backup);
    }
    void abandon_save(int handle) override { files_.abandon_save(handle); }
    std::string save_target(const std::string& name) override { return files_.save_target(name); }
    int create_exclusive(const std::string& name) override { return files_.create_exclusive(name); }
    std::vector<std::string> emergency_directories() override {
        return files_.emergency_directories();
    }

  protected:
    PosixFiles files_;
};

} // namespace jex
