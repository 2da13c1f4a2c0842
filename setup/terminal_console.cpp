#include "setup/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/raw_terminal_modes.h"
#include "platform/posix/write_all.h"
#include "setup/console_io.h"

namespace jex::setup {

namespace {

constexpr int kTimedOut = -2;
constexpr int kEscapeTimeoutMs = 25;
const char kAborted[] = " * Aborted *\r\n";

// What the signal handlers need to put the terminal back. A handler can reach nothing but
// static storage, so this one record is kept there while a terminal console is in raw mode.
struct TerminalRestore {
    volatile sig_atomic_t active = 0;
    int fd = -1;
    int output_fd = 1;
    termios modes{};
};
TerminalRestore g_restore;

void restore_terminal() {
    if (g_restore.active) tcsetattr(g_restore.fd, TCSAFLUSH, &g_restore.modes);
}

// Control-C typed into a file name (or SIGINT from outside): the abort of a key prompt.
void on_interrupt(int) {
    if (::write(g_restore.output_fd, kAborted, sizeof kAborted - 1) < 0) {
        // Nowhere left to show it; the program ends all the same.
    }
    restore_terminal();
    _exit(1);
}

void on_fatal_signal(int signal_number) {
    restore_terminal();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void install_handler(int signal_number, void (*handler)(int), struct sigaction* old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, old);
}

// The terminal's own line editing, whatever modes it had at start.
termios line_modes(termios t) {
    t.c_iflag |= ICRNL;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ISIG;
    return t;
}

} // namespace

TerminalConsole::TerminalConsole(int input_fd, int output_fd) : in_(input_fd), out_(output_fd) {
    terminal_ = isatty(in_) && tcgetattr(in_, &saved_) == 0;
    g_restore.output_fd = out_;
    if (terminal_) {
        g_restore.fd = in_;
        g_restore.modes = saved_;
        g_restore.active = 1;
    }
    for (size_t i = 0; i < std::size(kHandledSignals); ++i)
        install_handler(kHandledSignals[i],
                        kHandledSignals[i] == SIGINT ? on_interrupt : on_fatal_signal,
                        &saved_actions_[i]);
    if (terminal_) {
        const termios raw = raw_terminal_modes(saved_);
        tcsetattr(in_, TCSAFLUSH, &raw);
    }
}

TerminalConsole::~TerminalConsole() {
    flush();
    if (terminal_) {
        tcsetattr(in_, TCSAFLUSH, &saved_);
        g_restore.active = 0;
    }
    for (size_t i = 0; i < std::size(kHandledSignals); ++i)
        sigaction(kHandledSignals[i], &saved_actions_[i], nullptr);
}

void TerminalConsole::write(const uint8_t* bytes, size_t count) {
    pending_.append(reinterpret_cast<const char*>(bytes), count);
    if (pending_.size() >= 4096) flush();
}

void TerminalConsole::flush() {
    // An output that takes nothing is gone; nothing more can be shown.
    write_all(out_, pending_.data(), pending_.size());
    pending_.clear();
}

int TerminalConsole::read_one(int timeout_ms) {
    if (!typed_ahead_.empty()) {
        const uint8_t b = uint8_t(typed_ahead_.front());
        typed_ahead_.erase(0, 1);
        return b;
    }
    if (timeout_ms >= 0) {
        pollfd p{in_, POLLIN, 0};
        int r;
        while ((r = ::poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
        }
        if (r == 0) return kTimedOut;
    }
    uint8_t b;
    for (;;) {
        const ssize_t n = ::read(in_, &b, 1);
        if (n == 1) return b;
        if (n < 0 && errno == EINTR) continue;
        return kEndOfInput;
    }
}

// An extended key arrives from a terminal as ESC [ ... final byte or ESC O and one byte; it is
// read completely and dropped, as the extended keys of the PC keyboard are.
void TerminalConsole::drop_escape_sequence(int introducer) {
    if (introducer == 'O') {
        read_one(kEscapeTimeoutMs);
        return;
    }
    for (;;) {
        const int b = read_one(kEscapeTimeoutMs);
        if (b < 0 || (b >= 0x40 && b <= 0x7E)) return;
    }
}

int TerminalConsole::input_byte() {
    flush();
    for (;;) {
        const int b = read_one(-1);
        if (!terminal_) return b;
        if (b == 0) continue; // Ctrl-@: an extended key of its own
        if (b != kEscape) return b;
        const int next = read_one(kEscapeTimeoutMs);
        if (next == kTimedOut || next == kEndOfInput) return kEscape;
        if (next == '[' || next == 'O') {
            drop_escape_sequence(next);
            continue;
        }
        typed_ahead_.insert(0, 1, char(next));
        return kEscape;
    }
}

void TerminalConsole::take_typed_ahead() {
    pollfd p{in_, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
        char buffer[256];
        const ssize_t n = ::read(in_, buffer, sizeof buffer);
        if (n <= 0) return;
        typed_ahead_.append(buffer, size_t(n));
    }
}

// Takes the bytes of a name from `bytes` up to a line end (the bytes behind it stay typed
// ahead); true when the line end came. Bytes the terminal has not edited (typed before the
// line input began) may still hold erase keys, which are applied here.
std::optional<bool> TerminalConsole::take_line_bytes(std::string bytes, std::string& line) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t c = uint8_t(bytes[i]);
        if (c == '\n' || c == kCR) {
            typed_ahead_.insert(0, bytes.substr(i + 1));
            return true;
        }
        if (c == kControlC) return std::nullopt;
        if (c == saved_.c_cc[VERASE] || c == kBackspace || c == kDelete) {
            if (!line.empty()) line.pop_back();
        } else {
            line += char(c);
        }
    }
    return false;
}

std::optional<std::string> TerminalConsole::read_line() {
    if (!terminal_) return Console::read_line();
    flush();
    // What was typed before the prompt came is taken first; it has not been shown yet.
    take_typed_ahead();
    std::string line;
    std::optional<bool> ended = take_line_bytes(std::exchange(typed_ahead_, {}), line);
    if (!ended) return std::nullopt;
    write(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    flush();
    if (*ended) return line;

    // The rest with the terminal's own line editing and echo. Keys that arrive while the mode
    // changes reach us unedited, with a CR as their line end: take_line_bytes handles both.
    const termios cooked = line_modes(saved_);
    tcsetattr(in_, TCSANOW, &cooked);
    while (ended && !*ended) {
        char buffer[512];
        const ssize_t n = ::read(in_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended.reset();
            break;
        }
        ended = take_line_bytes(std::string(buffer, size_t(n)), line);
    }
    const termios raw = raw_terminal_modes(saved_);
    tcsetattr(in_, TCSANOW, &raw);
    if (!ended) return std::nullopt;
    return line;
}

} // namespace jex::setup
