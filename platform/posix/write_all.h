// The one loop through which the programs write a whole run of bytes: to a file, a terminal, a
// pipe. Header-only and free of allocation, so that the signal handlers may use it too.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace jex {

// Writes all `count` bytes through `write_some`, a call shaped like write(2): it takes the bytes
// and their count and returns how many it took, or -1 with errno set. An interrupted call is
// made again; when `wait_fd` is given, a descriptor that would block is waited for. False when
// a call fails, or takes nothing (which would otherwise repeat for ever).
template <class WriteSome>
bool write_all_with(WriteSome&& write_some, const uint8_t* bytes, size_t count, int wait_fd = -1) {
    while (count > 0) {
        const ssize_t n = write_some(bytes, count);
        if (n > 0) {
            bytes += n;
            count -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_fd >= 0) {
            pollfd p{wait_fd, POLLOUT, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        return false;
    }
    return true;
}

// The same with write(2) on `fd`; `wait_when_full` waits while a non-blocking descriptor is full.
inline bool write_all(int fd, const void* bytes, size_t count, bool wait_when_full = false) {
    return write_all_with([fd](const uint8_t* b, size_t n) { return ::write(fd, b, n); },
                          static_cast<const uint8_t*>(bytes), count, wait_when_full ? fd : -1);
}

} // namespace jex
