#include "setup/setup_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_files.h"
#include "platform/posix/write_all.h"

namespace jex::setup {

namespace {

bool write_directly(const FileCalls& calls, const std::string& name, const uint8_t* bytes,
                    size_t count) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    const bool written = write_all_with(
        [&](const uint8_t* b, size_t n) { return calls.write(fd, b, n); }, bytes, count);
    return ::close(fd) == 0 && written;
}

} // namespace

int open_regular_file(const std::string& name, bool& missing) {
    missing = false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        missing = name.empty() || errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG;
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<size_t> read_file_start(const std::string& name, uint8_t* buffer, size_t capacity) {
    bool missing = false;
    const int fd = open_regular_file(name, missing);
    if (fd < 0) return std::nullopt;
    size_t done = 0;
    bool failed = false;
    while (done < capacity) {
        const ssize_t n = ::read(fd, buffer + done, capacity - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    if (failed) return std::nullopt;
    return done;
}

bool write_file_safely(const std::string& name, const uint8_t* bytes, size_t count,
                       const FileCalls& calls) {
    if (name.empty()) return false;
    struct stat old {};
    // A device or a pipe is written as it is; a regular file (or a new one) goes through the
    // editor's own safe save: its permission bits, owner and links are kept as a text's are.
    if (::stat(name.c_str(), &old) == 0 && !S_ISREG(old.st_mode))
        return write_directly(calls, name, bytes, count);
    PosixFiles files;
    files.calls = calls;
    const int handle = files.create_for_save(name);
    if (handle < 0) return false;
    if (files.write(handle, bytes, count) != long(count)) {
        files.abandon_save(handle);
        return false;
    }
    return files.commit_save(handle, nullptr);
}

} // namespace jex::setup
