// Text memory, the clock and the timed pause.
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/posix/posix_platform.h"

namespace jex {

TextMemory PosixPlatform::allocate_text(uint32_t wanted) {
    // A whole number of 16-byte paragraphs, as DOS gives them; when the system cannot give
    // the whole block, the largest that it can.
    uint32_t size = std::min<uint32_t>(wanted, 65536) & ~uint32_t(15);
    while (size >= 16) {
        if (uint8_t* bytes = new (std::nothrow) uint8_t[size]()) {
            TextMemory memory;
            memory.bytes.reset(bytes);
            memory.size = size;
            return memory;
        }
        size = (size / 2) & ~uint32_t(15);
    }
    return {};
}

DateTime PosixPlatform::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    DateTime t{};
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.weekday = local.tm_wday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.hundredths = int(ts.tv_nsec / 10000000);
    return t;
}

void PosixPlatform::pause(int milliseconds) {
    // The pause is there to show the screen for a moment: the display is brought up to date
    // first.
    flush_display();
    if (milliseconds <= 0) return;
    timespec left{milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR && !take_hangup()) {
    }
}

} // namespace jex
