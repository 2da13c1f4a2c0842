#include "platform/posix/terminal_mode.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/raw_terminal_modes.h"
#include "platform/posix/write_all.h"

namespace jex {

namespace {

// The signals that end a program at once: the terminal is given back first. After that each
// is left to what was there before (normally: the process ends).
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
// The signals that end the session under the editor (the terminal window was closed, the
// session was killed): they are only noted, so that the editor can save its texts first.
constexpr int kHangupSignals[] = {SIGHUP, SIGTERM};
constexpr int kHangupCount = sizeof kHangupSignals / sizeof kHangupSignals[0];

// What the self-pipe carries: a size change, or a wake-up for a hangup.
constexpr char kResizeByte = 1;
constexpr char kHangupByte = 2;

bool is_fault(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

// Signal handlers can reach only process-wide data, so the terminal in raw mode keeps here
// what they need to give it back. Written by TerminalMode while no handler can read a half
// written field (the lengths and descriptors are stored last).
struct SignalExit {
    int in_fd = -1;
    int out_fd = -1;
    volatile sig_atomic_t have_mode = 0;
    termios mode{}; // the user's mode
    char exit_bytes[512] = {};
    volatile sig_atomic_t exit_length = 0;
    volatile sig_atomic_t resize_fd = -1; // the self-pipe's writing end
    volatile sig_atomic_t hangup_signal = 0;
    // Set by SIGWINCH: the self-pipe is read only when it is, so that the check the editor
    // makes at every key costs no system call.
    volatile sig_atomic_t resize_seen = 0;
    bool installed[kSignalCount] = {};
    struct sigaction previous[kSignalCount] = {};
    bool hangup_installed[kHangupCount] = {};
    struct sigaction previous_hangup[kHangupCount] = {};
    bool resize_installed = false;
    struct sigaction previous_resize = {};
};

SignalExit g_signal_exit;

// Only async-signal-safe calls from here on.
void give_terminal_back() {
    const int n = g_signal_exit.exit_length;
    if (n > 0) write_all(g_signal_exit.out_fd, g_signal_exit.exit_bytes, size_t(n));
    if (g_signal_exit.have_mode) tcsetattr(g_signal_exit.in_fd, TCSANOW, &g_signal_exit.mode);
}

void on_ending_signal(int sig, siginfo_t* info, void*) {
    const int saved_errno = errno;
    give_terminal_back();
    for (int i = 0; i < kSignalCount; ++i)
        if (kEndingSignals[i] == sig && g_signal_exit.installed[i])
            sigaction(sig, &g_signal_exit.previous[i], nullptr);
    // A fault happens again when the handler returns, now with the old disposition; a signal
    // that was sent is sent again, and arrives once this handler has returned.
    if (!is_fault(sig) || info == nullptr || info->si_code <= 0) raise(sig);
    errno = saved_errno;
}

void wake(char what) {
    const int fd = g_signal_exit.resize_fd;
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, &what, 1); // a full pipe says enough
    }
}

void on_resize(int) {
    const int saved_errno = errno;
    g_signal_exit.resize_seen = 1;
    wake(kResizeByte);
    errno = saved_errno;
}

// The first hangup signal is the one the process ends by, once the editor has saved.
void on_hangup(int sig) {
    const int saved_errno = errno;
    if (g_signal_exit.hangup_signal == 0) g_signal_exit.hangup_signal = sig;
    wake(kHangupByte);
    errno = saved_errno;
}

// The hangup handlers stay from the first raw mode to the end, the shell's time included: a
// session that ends while the shell runs is noticed when the editor takes over again.
void install_hangup_handlers() {
    for (int i = 0; i < kHangupCount; ++i) {
        if (g_signal_exit.hangup_installed[i]) continue;
        const int sig = kHangupSignals[i];
        struct sigaction old = {};
        sigaction(sig, nullptr, &old);
        // A signal ignored by whoever started JEX (nohup, a background job) stays ignored.
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction sa = {};
        sa.sa_handler = on_hangup;
        // The wait for a key is woken through the self-pipe; other calls go on undisturbed.
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        for (const int other : kHangupSignals) sigaddset(&sa.sa_mask, other);
        g_signal_exit.previous_hangup[i] = old;
        g_signal_exit.hangup_installed[i] = true;
        sigaction(sig, &sa, nullptr);
    }
}

void remove_hangup_handlers() {
    for (int i = 0; i < kHangupCount; ++i) {
        if (!g_signal_exit.hangup_installed[i]) continue;
        sigaction(kHangupSignals[i], &g_signal_exit.previous_hangup[i], nullptr);
        g_signal_exit.hangup_installed[i] = false;
    }
}

void install_handlers(int resize_fd) {
    for (int i = 0; i < kSignalCount; ++i) {
        const int sig = kEndingSignals[i];
        struct sigaction old = {};
        sigaction(sig, nullptr, &old);
        // A signal ignored by whoever started JEX (nohup, a background job) stays ignored.
        if (old.sa_handler == SIG_IGN && !is_fault(sig) && sig != SIGABRT) continue;
        struct sigaction sa = {};
        sa.sa_sigaction = on_ending_signal;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        for (const int other : kEndingSignals) sigaddset(&sa.sa_mask, other);
        g_signal_exit.previous[i] = old;
        g_signal_exit.installed[i] = true;
        sigaction(sig, &sa, nullptr);
    }
    g_signal_exit.resize_fd = resize_fd;
    install_hangup_handlers();
    struct sigaction sa = {};
    sa.sa_handler = on_resize;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, &g_signal_exit.previous_resize);
    g_signal_exit.resize_installed = true;
}

void remove_handlers() {
    for (int i = 0; i < kSignalCount; ++i) {
        if (!g_signal_exit.installed[i]) continue;
        sigaction(kEndingSignals[i], &g_signal_exit.previous[i], nullptr);
        g_signal_exit.installed[i] = false;
    }
    if (g_signal_exit.resize_installed) {
        sigaction(SIGWINCH, &g_signal_exit.previous_resize, nullptr);
        g_signal_exit.resize_installed = false;
    }
}

bool set_mode(int fd, const termios& mode) {
    while (tcsetattr(fd, TCSANOW, &mode) != 0)
        if (errno != EINTR) return false;
    return true;
}

} // namespace

TerminalMode::TerminalMode(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
    if (pipe(resize_pipe_) != 0) {
        resize_pipe_[0] = resize_pipe_[1] = -1;
        return;
    }
    for (const int fd : resize_pipe_) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

TerminalMode::~TerminalMode() {
    leave();
    remove_hangup_handlers();
    g_signal_exit.resize_fd = -1;
    for (const int fd : resize_pipe_)
        if (fd >= 0) ::close(fd);
}

void TerminalMode::enter() {
    if (active_) return;
    have_saved_ = isatty(in_fd_) && tcgetattr(in_fd_, &saved_) == 0;
    g_signal_exit.have_mode = 0;
    g_signal_exit.exit_length = 0;
    g_signal_exit.in_fd = in_fd_;
    g_signal_exit.out_fd = out_fd_;
    if (have_saved_) {
        g_signal_exit.mode = saved_;
        g_signal_exit.have_mode = 1;
    }
    install_handlers(resize_pipe_[1]);
    if (have_saved_) set_mode(in_fd_, raw_terminal_modes(saved_));
    active_ = true;
}

void TerminalMode::leave() {
    if (!active_) return;
    // The mode goes back before the handlers are removed: a signal in between finds nothing
    // left to restore but the mode again.
    g_signal_exit.exit_length = 0;
    if (have_saved_) set_mode(in_fd_, saved_);
    remove_handlers();
    g_signal_exit.have_mode = 0;
    active_ = false;
}

void TerminalMode::set_exit_bytes(const std::string& bytes) {
    g_signal_exit.exit_length = 0;
    const size_t n = std::min(bytes.size(), sizeof g_signal_exit.exit_bytes);
    std::memcpy(g_signal_exit.exit_bytes, bytes.data(), n);
    g_signal_exit.exit_length = sig_atomic_t(n);
}

bool TerminalMode::take_resize() {
    if (resize_pipe_[0] < 0 || g_signal_exit.resize_seen == 0) return false;
    // A resize signalled from here on leaves its flag and its byte for the next call.
    g_signal_exit.resize_seen = 0;
    bool changed = false;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(resize_pipe_[0], buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < n; ++i) changed = changed || buffer[i] == kResizeByte;
    return changed;
}

int TerminalMode::hangup_signal() const {
    return g_signal_exit.hangup_signal;
}

void TerminalMode::window_size(uint8_t& columns, uint8_t& rows) const {
    winsize ws{};
    if ((ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) &&
        (ioctl(in_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0))
        ws = winsize{};
    columns = ws.ws_col == 0 ? 80 : uint8_t(std::min<int>(ws.ws_col, 255));
    rows = ws.ws_row == 0 ? 25 : uint8_t(std::min<int>(ws.ws_row, 255));
}

} // namespace jex
