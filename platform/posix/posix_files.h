// File services on POSIX, shared by the POSIX platform and the test platform.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/file_calls.h"

namespace jex {

class PosixFiles {
  public:
    FileKind file_kind(const std::string& name);
    int open_read(const std::string& name);
    long read(int handle, uint8_t* bytes, size_t count);
    void close(int handle);
    bool remove_file(const std::string& name);
    FileIdentity file_identity(const std::string& name);
    // Regular files (symbolic links followed) of a directory, sorted by name.
    std::optional<std::vector<std::string>> list_directory(const std::string& dir);

    // Safe saving: see Platform::create_for_save. Only the last path element of `backup` is
    // used: the backup lies beside the file that is saved.
    int create_for_save(const std::string& name);
    long write(int handle, const uint8_t* bytes, size_t count);
    bool commit_save(int handle, const std::string* backup);
    void abandon_save(int handle);
    std::string save_target(const std::string& name);
    // See Platform::create_exclusive.
    int create_exclusive(const std::string& name);
    // $HOME (when set) and /tmp.
    std::vector<std::string> emergency_directories();

    // The calls that write, flush and rename; tests replace some to make them fail.
    FileCalls calls;

  private:
    struct PendingSave {
        std::string target;    // the file replaced (symbolic links resolved)
        std::string temporary; // the new bytes, beside it (not in place)
        // Several links, or an owner or group a new file could not keep: the file itself is
        // rewritten. The handle is then the file opened for writing, and the new bytes wait
        // in `staged` until the commit.
        bool in_place = false;
        std::vector<uint8_t> staged;
        // A file made by create_exclusive: written where it lies, removed when abandoned.
        bool exclusive = false;
    };
    std::map<int, PendingSave> saves_;
};

} // namespace jex
