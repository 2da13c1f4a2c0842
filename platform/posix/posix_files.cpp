#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/posix/write_all.h"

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

// The file a name stands for: symbolic links are followed, link by link, to the file they
// point to, which need not exist yet (a dangling link names the file a save creates). Empty
// when the links lead nowhere: a loop, a chain longer than the system follows, or a link that
// cannot be read. A save then fails rather than put a file in place of a link.
std::string resolve_target(const std::string& name) {
    std::string path = name;
    for (int depth = 0; depth <= 40; ++depth) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char link[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0) return std::string();
        const std::string to(link, size_t(n));
        path = to[0] == '/' ? to : directory_of(path) + "/" + to;
    }
    return std::string();
}

bool write_all(const FileCalls& calls, int fd, const uint8_t* bytes, size_t count) {
    return write_all_with([&](const uint8_t* b, size_t n) { return calls.write(fd, b, n); }, bytes,
                          count);
}

bool pwrite_all(const FileCalls& calls, int fd, const uint8_t* bytes, size_t count, off_t offset) {
    const uint8_t* const first = bytes;
    return write_all_with(
        [&](const uint8_t* b, size_t n) { return calls.pwrite(fd, b, n, offset + (b - first)); },
        bytes, count);
}

void sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

mode_t current_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// A temporary file in `dir`, opened for writing; its name is returned through `path`.
int make_temporary(const FileCalls& calls, const std::string& dir, std::string& path) {
    std::string pattern = dir + "/.jex-save-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = calls.make_temporary(buffer.data());
    if (fd >= 0) path = buffer.data();
    return fd;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A complete copy of `from` under the name `to`: written to a temporary file beside it,
// flushed, and only then renamed to `to`. A failure leaves `to` as it was.
bool copy_to_backup(const FileCalls& calls, const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    std::string temporary;
    const int out = fstat(in, &st) == 0 ? make_temporary(calls, directory_of(to), temporary) : -1;
    if (out < 0) {
        ::close(in);
        return false;
    }
    fchmod(out, st.st_mode & 07777);
    uint8_t buffer[16384];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!write_all(calls, out, buffer, size_t(n))) {
            ok = false;
            break;
        }
    }
    ok = ok && calls.fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    ok = ok && calls.rename(temporary.c_str(), to.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

// The whole file from its start, read without moving its offset.
bool read_whole(int fd, off_t size, std::vector<uint8_t>& bytes) {
    bytes.resize(size_t(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Rewrites the file itself with `bytes`. Room for a longer file is reserved before the first
// byte is overwritten, so that a full disk is found while the file is still whole; and the old
// bytes are kept, so that a write that fails halfway can put them back where they were.
bool rewrite_in_place(const FileCalls& calls, int fd, const std::vector<uint8_t>& bytes) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    std::vector<uint8_t> old;
    const bool have_old = read_whole(fd, st.st_size, old);
    const off_t size = off_t(bytes.size());
    if (size > st.st_size) {
        const int r = posix_fallocate(fd, st.st_size, size - st.st_size);
        if (r != 0 && r != EOPNOTSUPP && r != EINVAL) {
            // None of the old bytes was overwritten; only what was reserved is taken back.
            const int undone = ftruncate(fd, st.st_size);
            static_cast<void>(undone);
            return false;
        }
    }
    if (pwrite_all(calls, fd, bytes.data(), bytes.size(), 0) && ftruncate(fd, size) == 0 &&
        calls.fsync(fd) == 0)
        return true;
    if (have_old && pwrite_all(calls, fd, old.data(), old.size(), 0) &&
        ftruncate(fd, st.st_size) == 0)
        calls.fsync(fd);
    return false;
}

} // namespace

FileKind PosixFiles::file_kind(const std::string& name) {
    struct stat st;
    if (name.empty() || stat(name.c_str(), &st) != 0) return FileKind::none;
    if (S_ISREG(st.st_mode)) return FileKind::regular;
    return S_ISDIR(st.st_mode) ? FileKind::directory : FileKind::other;
}

int PosixFiles::open_read(const std::string& name) {
    // Only a regular file is read: a pipe, a terminal or a device could keep the editor
    // waiting in read() for ever. Such a name is not opened at all (opening one may wait, or
    // do something); the open itself never waits either, and the check is made again on what
    // was opened, so that no file swapped in meanwhile slips by.
    if (file_kind(name) != FileKind::regular) return -1;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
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

bool PosixFiles::remove_file(const std::string& name) {
    return ::unlink(name.c_str()) == 0;
}

FileIdentity PosixFiles::file_identity(const std::string& name) {
    FileIdentity id;
    struct stat st;
    if (name.empty() || stat(name.c_str(), &st) != 0) {
        const bool absent = name.empty() || errno == ENOENT || errno == ENOTDIR;
        id.presence = absent ? FileIdentity::Presence::absent : FileIdentity::Presence::unknown;
        return id;
    }
    id.presence = FileIdentity::Presence::present;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = uint64_t(st.st_size);
    id.modified_seconds = int64_t(st.st_mtim.tv_sec);
    id.modified_nanoseconds = int64_t(st.st_mtim.tv_nsec);
    return id;
}

std::optional<std::vector<std::string>> PosixFiles::list_directory(const std::string& dir) {
    const std::string path = dir.empty() ? std::string(".") : dir;
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (stat((path + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

int PosixFiles::create_for_save(const std::string& name) {
    if (name.empty()) return -1;
    PendingSave save;
    save.target = resolve_target(name);
    if (save.target.empty()) return -1;
    struct stat st;
    const bool exists = stat(save.target.c_str(), &st) == 0;
    // Only a file that is not there may be made new; a name that cannot be looked up (a loop
    // of links in its directories, no permission) is not saved over.
    if (!exists && errno != ENOENT) return -1;
    if (exists && !S_ISREG(st.st_mode)) return -1;
    // A file we may not write is not replaced behind its back.
    if (exists && access(save.target.c_str(), W_OK) != 0) return -1;

    int fd = -1;
    if (!exists || st.st_nlink == 1) {
        fd = make_temporary(calls, directory_of(save.target), save.temporary);
        if (fd < 0) return -1;
        struct stat made;
        // The new file takes the old one's owner and group where it can.
        if (exists && fstat(fd, &made) == 0 &&
            (made.st_uid != st.st_uid || made.st_gid != st.st_gid) &&
            fchown(fd, st.st_uid, st.st_gid) != 0) {
            ::close(fd);
            ::unlink(save.temporary.c_str());
            save.temporary.clear();
            fd = -1;
        } else {
            fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~current_umask()));
        }
    }
    if (fd < 0) {
        // Links and ownership survive only when the file itself is rewritten.
        save.in_place = true;
        // Readable too where it may be, so that a failed rewrite can put the old bytes back.
        fd = ::open(save.target.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) fd = ::open(save.target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return -1;
    }
    saves_[fd] = save;
    return fd;
}

long PosixFiles::write(int handle, const uint8_t* bytes, size_t count) {
    auto it = saves_.find(handle);
    if (it == saves_.end()) return -1;
    if (it->second.in_place) {
        it->second.staged.insert(it->second.staged.end(), bytes, bytes + count);
        return long(count);
    }
    return write_all(calls, handle, bytes, count) ? long(count) : -1;
}

bool PosixFiles::commit_save(int handle, const std::string* backup) {
    auto it = saves_.find(handle);
    if (it == saves_.end()) return false;
    const PendingSave save = std::move(it->second);
    saves_.erase(it);
    const std::string dir = directory_of(save.target);
    if (save.exclusive) {
        bool ok = calls.fsync(handle) == 0;
        ok = ::close(handle) == 0 && ok;
        if (!ok) ::unlink(save.target.c_str());
        sync_directory(dir);
        return ok;
    }
    std::string backup_path;
    if (backup != nullptr) {
        backup_path = dir + "/" + base_name(*backup);
        struct stat st;
        // No backup of a file that does not exist, nor of a file onto itself.
        if (stat(save.target.c_str(), &st) != 0 || backup_path == save.target ||
            same_file(backup_path, save.target))
            backup_path.clear();
    }

    if (save.in_place) {
        // The backup copy is complete before the file itself is touched.
        const bool ok = (backup_path.empty() || copy_to_backup(calls, save.target, backup_path)) &&
                        rewrite_in_place(calls, handle, save.staged);
        ::close(handle);
        sync_directory(dir);
        return ok;
    }

    bool ok = calls.fsync(handle) == 0;
    ok = ::close(handle) == 0 && ok;
    if (!ok) {
        ::unlink(save.temporary.c_str());
        return false;
    }
    // The backup is a complete copy, put in place under its name before the new file replaces
    // the old one in one step; the old file never leaves its place. (A second link would do
    // without the copy, but a save that failed after making it would leave the file linked
    // twice, and the next save would rewrite the backup along with it.) A backup that is due
    // but cannot be made fails the save: the old file stays as it was.
    if (!backup_path.empty() && !copy_to_backup(calls, save.target, backup_path)) {
        ::unlink(save.temporary.c_str());
        return false;
    }
    ok = calls.rename(save.temporary.c_str(), save.target.c_str()) == 0;
    if (!ok) ::unlink(save.temporary.c_str());
    sync_directory(dir);
    return ok;
}

void PosixFiles::abandon_save(int handle) {
    auto it = saves_.find(handle);
    if (it == saves_.end()) return;
    const PendingSave save = std::move(it->second);
    saves_.erase(it);
    ::close(handle);
    if (save.exclusive) ::unlink(save.target.c_str());
    if (!save.in_place && !save.temporary.empty()) ::unlink(save.temporary.c_str());
}

std::string PosixFiles::save_target(const std::string& name) {
    return resolve_target(name);
}

int PosixFiles::create_exclusive(const std::string& name) {
    if (name.empty()) return -1;
    // O_EXCL refuses any name that exists, a symbolic link included, dangling or not.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    PendingSave save;
    save.target = name;
    save.exclusive = true;
    saves_[fd] = save;
    return fd;
}

std::vector<std::string> PosixFiles::emergency_directories() {
    std::vector<std::string> directories;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') directories.push_back(home);
    directories.push_back("/tmp");
    return directories;
}

} // namespace jex
