// The DOS console on the terminal: keys read without waiting and decoded, the wait for the
// next key, and console output.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_platform.h"

#include "platform/posix/write_all.h"

namespace jex {

namespace {

int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t monotonic_ms() {
    return monotonic_ns() / 1000000;
}

// The editor asks for keys several times while it answers one (before it draws, before it
// waits); a terminal found empty is taken as empty for this long instead of being asked again.
// A key typed meanwhile is read at the next look after it, or by the wait, which always asks.
constexpr int64_t kEmptyFreshNs = 1000000;

constexpr uint8_t kBell = 0x07;
// Room for the shell's message and more; console text beyond it is not kept.
constexpr size_t kHeldTextLimit = 4096;
// Console output is collected up to this many bytes, then sent.
constexpr size_t kConsoleOutLimit = 16384;

} // namespace

void PosixPlatform::read_input() {
    obey_job_control();
    if (input_lost_) return;
    // A paste is read by read_paste when the editor asks for it; what came after it waits.
    if (keys_.in_paste()) return;
    // Keys already decoded are used up first; the terminal is read when they are gone, or
    // when an ESC or a sequence waits for the bytes behind it.
    if (!keys_.ready() || keys_.pending()) {
        // An ESC or a begun sequence always asks: its bytes decide what it is.
        if (keys_.pending() || !terminal_seen_empty()) {
            pollfd p{in_fd_, POLLIN, 0};
            if (poll(&p, 1, 0) > 0)
                read_terminal();
            else
                empty_since_ns_ = monotonic_ns();
        }
    }
    settle_keys();
}

void PosixPlatform::read_terminal() {
    // Everything the terminal has sent so far comes in one read: a pasted run or a key's
    // sequence costs one system call, and the decoder keeps the keys in their order.
    const ssize_t got = ::read(in_fd_, read_buffer_.get(), kTerminalReadSize);
    empty_since_ns_ = -1;
    if (got > 0) {
        const int64_t now_ns = monotonic_ns();
        keys_.feed(read_buffer_.get(), size_t(got), now_ns / 1000000);
        // A read that did not fill the buffer took everything the terminal had.
        if (size_t(got) < kTerminalReadSize) empty_since_ns_ = now_ns;
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        input_lost();
}

bool PosixPlatform::terminal_seen_empty() const {
    return empty_since_ns_ >= 0 && monotonic_ns() - empty_since_ns_ < kEmptyFreshNs;
}

void PosixPlatform::settle_keys() {
    // Only an ESC or a begun sequence has a time to keep.
    if (keys_.pending()) keys_.settle(monotonic_ms());
}

bool PosixPlatform::notice_resize() {
    if (!terminal_.take_resize()) return false;
    if (ibm_active_) {
        uint8_t columns = 0, rows = 0;
        terminal_.window_size(columns, rows);
        display_.resize(columns, rows);
    }
    resize_pending_ = true;
    return true;
}

bool PosixPlatform::console_poll(uint8_t& byte) {
    // The editor polls at every row it draws. With nothing decoded or begun, no stop or
    // continue to obey and the terminal found empty a moment ago, read_input would do nothing:
    // there is no key, and the poll costs a clock reading.
    if (!keys_.ready() && !keys_.pending() && !terminal_.job_control_pending() &&
        terminal_seen_empty())
        return false;
    return poll_terminal(byte);
}

bool PosixPlatform::poll_terminal(uint8_t& byte) {
    read_input();
    return keys_.take(byte);
}

uint8_t PosixPlatform::console_read() {
    for (;;) {
        uint8_t byte = 0;
        if (console_poll(byte)) return byte;
        // No key will come: the editor notices why at its next poll.
        if (take_hangup()) return 0;
        wait_for_input(-1);
    }
}

long PosixPlatform::read_paste(uint8_t* bytes, size_t count) {
    for (;;) {
        if (input_lost_ || take_hangup()) keys_.end_paste();
        const bool arriving = keys_.paste_arriving();
        if (const size_t n = keys_.take_paste(bytes, count); n > 0) return long(n);
        // Its end came and all of it was taken (a paste behind it is announced as a key).
        if (!arriving) return 0;
        // The paste's next bytes, or the end of its time when none come.
        const int64_t now = monotonic_ms();
        keys_.settle(now);
        pollfd p{in_fd_, POLLIN, 0};
        if (keys_.paste_arriving() && poll(&p, 1, keys_.settle_in(now)) > 0) read_terminal();
    }
}

void PosixPlatform::drop_paste() {
    uint8_t scrap[4096];
    while (read_paste(scrap, sizeof scrap) > 0) {
    }
}

bool PosixPlatform::take_hangup() {
    return input_lost_ || terminal_.hangup_signal() != 0;
}

bool PosixPlatform::wait_for_input(int timeout_ms) {
    if (take_hangup()) return keys_.ready();
    // A new size, or a return from a stop, is taken in by the editor before anything is shown.
    if (obey_job_control() || notice_resize()) return keys_.ready();
    // A paste whose announcement was taken but not its bytes: nothing will read them.
    if (keys_.in_paste() && !keys_.ready()) drop_paste();
    flush_display();
    const int64_t start = timeout_ms >= 0 ? monotonic_ms() : 0;
    // The terminal is not polled before the wait: the wait's own poll returns at once when
    // bytes are there, and says so, so that they are read without a second poll.
    for (;;) {
        settle_keys();
        if (keys_.ready()) return true;
        if (obey_job_control() || notice_resize() || take_hangup()) return false;
        const bool timed = timeout_ms >= 0 || keys_.pending();
        const int64_t now = timed ? monotonic_ms() : 0;
        int wait = -1;
        if (timeout_ms >= 0) {
            const int64_t left = start + timeout_ms - now;
            if (left <= 0) return false;
            wait = int(left);
        }
        // An ESC alone is settled on time even while nothing else is typed.
        const int settle = keys_.settle_in(now);
        if (settle >= 0 && (wait < 0 || settle < wait)) wait = settle;
        // A signal after the flags were looked at leaves its byte in the wake pipe, which
        // ends the poll at once. The pipe is emptied only when the poll says it holds bytes,
        // before the flags are looked at again, so that a key costs no read of it.
        pollfd fds[2] = {{in_fd_, POLLIN, 0}, {terminal_.wake_fd(), POLLIN, 0}};
        if (poll(fds, fds[1].fd >= 0 ? 2 : 1, wait) <= 0) continue;
        if (fds[1].revents != 0) terminal_.drain_wakes();
        if (fds[0].revents != 0) read_terminal();
    }
}

PosixPlatform::PrinterWait PosixPlatform::wait_watching_keyboard(int fd, short events,
                                                                 int timeout_ms, bool keys_call) {
    const int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        terminal_.drain_wakes();
        settle_keys();
        if ((keys_call && keys_.ready()) || take_hangup() || terminal_.job_control_pending())
            return PrinterWait::editor_called;
        const int64_t now = monotonic_ms();
        if (now >= deadline) return PrinterWait::timed_out;
        int wait = int(deadline - now);
        const int settle = keys_.settle_in(now);
        if (settle >= 0 && settle < wait) wait = settle;
        pollfd fds[3] = {{fd, events, 0},
                         {input_lost_ ? -1 : in_fd_, POLLIN, 0},
                         {terminal_.wake_fd(), POLLIN, 0}};
        if (poll(fds, 3, wait) <= 0) continue;
        if (fds[1].revents != 0) read_terminal();
        if (fds[0].revents != 0) return PrinterWait::ready; // an error is told by the next call
    }
}

bool PosixPlatform::take_resize() {
    notice_resize();
    const bool resized = resize_pending_;
    resize_pending_ = false;
    return resized;
}

void PosixPlatform::console_write(const uint8_t* bytes, size_t count) {
    // The terminal device's screen, a character or a short string at a time while a line is
    // drawn: kept apart from the rest so that it is a few instructions.
    if (editor_mode_ && !ibm_active_ && count <= kConsoleOutLimit - console_out_used_ &&
        console_out_) {
        uint8_t* to = console_out_.get() + console_out_used_;
        if (count == 1)
            *to = *bytes;
        else
            std::memcpy(to, bytes, count);
        console_out_used_ += count;
        return;
    }
    write_console_slowly(bytes, count);
}

void PosixPlatform::write_console_slowly(const uint8_t* bytes, size_t count) {
    if (!editor_mode_) {
        flush_console();
        write_out(bytes, count);
        return;
    }
    if (!ibm_active_) {
        if (count > kConsoleOutLimit - console_out_used_) flush_console();
        if (count > kConsoleOutLimit) {
            write_out(bytes, count);
            return;
        }
        if (!console_out_)
            console_out_ = std::make_unique_for_overwrite<uint8_t[]>(kConsoleOutLimit);
        std::memcpy(console_out_.get() + console_out_used_, bytes, count);
        console_out_used_ += count;
        return;
    }
    // The IBM display owns the terminal's screen: the bell rings at once, text waits for the
    // user's own screen.
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == kBell)
            write_out(&bytes[i], 1);
        else if (held_console_text_.size() < kHeldTextLimit)
            held_console_text_.push_back(bytes[i]);
    }
}

void PosixPlatform::flush_console() {
    if (console_out_used_ == 0) return;
    write_out(console_out_.get(), console_out_used_);
    console_out_used_ = 0;
}

void PosixPlatform::write_out(const uint8_t* bytes, size_t count) {
    // A terminal that takes nothing is gone; there is no one left to tell.
    write_all(out_fd_, bytes, count, true);
}

} // namespace jex
