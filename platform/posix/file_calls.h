// The system calls through which files are written and put in place (JEX's saves, JEXSETUP's
// write-back). Each is one replaceable function, so that tests can make a chosen call fail as
// a full disk, a failing flush or a refused rename would, and see that no file is harmed.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace jex {

struct FileCalls {
    // A new temporary file from a mkstemp pattern (changed in place to the name made).
    std::function<int(char* pattern)> make_temporary = [](char* pattern) {
        return mkostemp(pattern, O_CLOEXEC);
    };
    std::function<ssize_t(int fd, const void* bytes, size_t count)> write = ::write;
    std::function<ssize_t(int fd, const void* bytes, size_t count, off_t offset)> pwrite = ::pwrite;
    std::function<int(int fd)> fsync = ::fsync;
    std::function<int(const char* from, const char* to)> rename = ::rename;
};

} // namespace jex
