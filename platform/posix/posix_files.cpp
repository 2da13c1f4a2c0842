#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace jex {

namespace {

std::string base_name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a name stands for: a symbolic link is followed to the file it points to.
std::string resolve_target(const std::string& name) {
    char resolved[PATH_MAX];
    struct stat st;
    if (lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        realpath(name.c_str(), resolved) != nullptr)
        return resolved;
    return name;
}

bool write_all(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        count -= size_t(n);
    }
    return true;
}

bool sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    ::fsync(fd);
    ::close(fd);
    return true;
}

// Copies a file byte for byte (the backup of a file that is written in place).
// With keep_mode the target keeps its own inode, permissions and owner.
bool copy_file(const std::string& from, const std::string& to, bool keep_mode = false) {
    const int in = ::open(from.c_str(), O_RDONLY);
    if (in < 0) return false;
    struct stat st;
    fstat(in, &st);
    const int out = keep_mode ? ::open(to.c_str(), O_WRONLY | O_TRUNC)
                              : ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    uint8_t buffer[16384];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!write_all(out, buffer, size_t(n))) {
            ok = false;
            break;
        }
    }
    if (ok && ::fsync(out) != 0) ok = false;
    ::close(out);
    ::close(in);
    return ok;
}

}  // namespace

int PosixFiles::open_read(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

long PosixFiles::read(int handle, uint8_t* bytes, size_t count) {
    for (;;) {
        const ssize_t n = ::read(handle, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        return long(n);
    }
}

void PosixFiles::close(int handle) {
    if (saves_.count(handle) != 0) {
        abandon_save(handle);
        return;
    }
    ::close(handle);
}

bool PosixFiles::remove_file(const std::string& name) { return ::unlink(name.c_str()) == 0; }

bool PosixFiles::rename_file(const std::string& from, const std::string& to) {
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) return false;  // never replace an existing file
    return ::rename(from.c_str(), to.c_str()) == 0;
}

FileStatus PosixFiles::file_status(const std::string& name) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return {};
    return {true, S_ISREG(st.st_mode)};
}

std::optional<std::vector<std::string>> PosixFiles::list_directory(const std::string& dir) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    closedir(d);
    return names;
}

int PosixFiles::create_for_save(const std::string& name) {
    PendingSave save;
    save.target = resolve_target(name);
    struct stat st;
    const bool exists = stat(save.target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return -1;
    // Files with several links, or whose owner a new file could not keep, are written in
    // place so that links and ownership survive.
    save.in_place =
        exists && (st.st_nlink > 1 || st.st_uid != geteuid() || st.st_gid != getegid());
    // The bytes are staged in a temporary file beside the target in either case.
    save.temporary = save.target + ".jex-XXXXXX";
    std::vector<char> pattern(save.temporary.begin(), save.temporary.end());
    pattern.push_back('\0');
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return -1;
    save.temporary = pattern.data();
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
    saves_[fd] = save;
    return fd;
}

long PosixFiles::write(int handle, const uint8_t* bytes, size_t count) {
    if (saves_.count(handle) == 0) return -1;
    return write_all(handle, bytes, count) ? long(count) : -1;
}

bool PosixFiles::commit_save(int handle, const std::string* backup) {
    auto it = saves_.find(handle);
    if (it == saves_.end()) return false;
    const PendingSave save = it->second;
    saves_.erase(it);
    const bool flushed = ::fsync(handle) == 0;
    ::close(handle);
    if (!flushed) {
        ::unlink(save.temporary.c_str());
        return false;
    }
    const std::string dir = directory_of(save.target);
    const std::string backup_path =
        backup == nullptr ? std::string() : dir + "/" + base_name(*backup);
    bool ok;
    if (save.in_place) {
        // The backup copy is complete before the file itself is touched.
        ok = (backup == nullptr || copy_file(save.target, backup_path)) &&
             copy_file(save.temporary, save.target, /*keep_mode=*/true);
        ::unlink(save.temporary.c_str());
    } else {
        if (backup != nullptr) {
            ::unlink(backup_path.c_str());
            ::rename(save.target.c_str(), backup_path.c_str());
        }
        ok = ::rename(save.temporary.c_str(), save.target.c_str()) == 0;
        if (!ok) ::unlink(save.temporary.c_str());
    }
    sync_directory(dir);
    return ok;
}

void PosixFiles::abandon_save(int handle) {
    auto it = saves_.find(handle);
    if (it == saves_.end()) return;
    const PendingSave save = it->second;
    saves_.erase(it);
    ::close(handle);
    if (!save.temporary.empty()) ::unlink(save.temporary.c_str());
}

}  // namespace jex
