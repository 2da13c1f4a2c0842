#include "setup/setup_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace jex::setup {

namespace {

bool write_all(const FileCalls& calls, int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = calls.write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::string resolved_name(const std::string& name) {
    char* resolved = realpath(name.c_str(), nullptr);
    if (resolved == nullptr) return name; // a new file: created under the name as given
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string directory_of(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool write_directly(const FileCalls& calls, const std::string& name, const uint8_t* bytes,
                    size_t count) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    const bool written = write_all(calls, fd, bytes, count);
    return ::close(fd) == 0 && written;
}

void flush_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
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
    const std::string target = resolved_name(name);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // A name that cannot be looked up (a loop of links, no permission) is not written over.
    if (!exists && errno != ENOENT) return false;
    if (exists && !S_ISREG(old.st_mode)) return write_directly(calls, target, bytes, count);
    // A read-only file is kept as it is, as the editor keeps a read-only text's file.
    if (exists && ::access(target.c_str(), W_OK) != 0) return false;

    const std::string directory = directory_of(target);
    std::string temporary = directory + "/.jexsetup-XXXXXX";
    const int fd = calls.make_temporary(temporary.data());
    if (fd < 0) return false;
    bool ok = write_all(calls, fd, bytes, count) && calls.fsync(fd) == 0;
    if (exists) {
        // The owner first: changing it may clear set-user-ID bits that fchmod then puts back.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not permitted: the file becomes the user's own, as any rewrite by them would.
        }
    }
    ok = ok && ::fchmod(fd, exists ? old.st_mode & 07777 : new_file_mode()) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && calls.rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    flush_directory(directory);
    return true;
}

} // namespace jex::setup
