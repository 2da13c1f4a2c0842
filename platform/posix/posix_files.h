// File services on POSIX, shared by the POSIX platform and the test platform.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace jex {

class PosixFiles {
public:
    int open_read(const std::string& name);
    long read(int handle, uint8_t* bytes, size_t count);
    void close(int handle);
    bool remove_file(const std::string& name);
    bool rename_file(const std::string& from, const std::string& to);
    FileStatus file_status(const std::string& name);
    std::optional<std::vector<std::string>> list_directory(const std::string& dir);

    // Safe saving: see Platform::create_for_save. `backup` is a name in the target's directory.
    int create_for_save(const std::string& name);
    long write(int handle, const uint8_t* bytes, size_t count);
    bool commit_save(int handle, const std::string* backup);
    void abandon_save(int handle);

private:
    struct PendingSave {
        std::string target;     // the file replaced (symbolic links resolved)
        std::string temporary;  // the staged bytes, beside it
        bool in_place = false;  // several links or another owner: rewrite the file itself
    };
    std::map<int, PendingSave> saves_;
};

}  // namespace jex
