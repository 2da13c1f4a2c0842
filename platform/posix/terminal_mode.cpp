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

// Faults: the program cannot go on, and its data may be damaged. The terminal is given back
// in the handler itself, and the signal then takes its course (normally: the process ends).
constexpr int kFaultSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS};

// The other signals whose default action ends the process: the terminal window was closed,
// the session was killed, a limit was reached, or someone sent one. They are only noted, so
// that the editor can save its texts first and then end by the signal. The real-time signals
// are added to these at run time.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGTERM, SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// What the wake pipe carries: one byte per signal, only to end the wait for a key. What the
// signal said is in the flags below.
constexpr char kWakeByte = 1;

bool is_fault(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGSYS;
}

// Signal handlers can reach only process-wide data, so the terminal in raw mode keeps here
// what they need. Written by TerminalMode while no handler can read a half written field (the
// lengths and descriptors are stored last).
struct SignalState {
    int in_fd = -1;
    int out_fd = -1;
    volatile sig_atomic_t have_mode = 0;
    termios mode{}; // the user's mode
    char exit_bytes[512] = {};
    volatile sig_atomic_t exit_length = 0;
    volatile sig_atomic_t wake_fd = -1; // the wake pipe's writing end
    volatile sig_atomic_t hangup_signal = 0;
    volatile sig_atomic_t stop_requested = 0;
    volatile sig_atomic_t continued = 0;
    // Set by SIGWINCH, so that the check the editor makes at every key costs no system call.
    volatile sig_atomic_t resize_seen = 0;
    bool noting = false; // the handlers that stay to the end are installed
    bool installed[NSIG] = {};
    struct sigaction previous[NSIG] = {};
};

SignalState g_signals;

// Only async-signal-safe calls from here on.
void give_terminal_back() {
    const int n = g_signals.exit_length;
    if (n > 0) write_all(g_signals.out_fd, g_signals.exit_bytes, size_t(n));
    if (g_signals.have_mode) tcsetattr(g_signals.in_fd, TCSANOW, &g_signals.mode);
}

void on_fault(int sig, siginfo_t* info, void*) {
    const int saved_errno = errno;
    give_terminal_back();
    if (g_signals.installed[sig]) {
        sigaction(sig, &g_signals.previous[sig], nullptr);
        g_signals.installed[sig] = false;
    }
    // A fault happens again when the handler returns, now with the old disposition; a signal
    // that was sent is sent again, and arrives once this handler has returned.
    if (!is_fault(sig) || info == nullptr || info->si_code <= 0) raise(sig);
    errno = saved_errno;
}

void wake() {
    const int fd = g_signals.wake_fd;
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, &kWakeByte, 1); // a full pipe says enough
    }
}

// A signal is only noted for the editor's next key poll: `flag` takes `value` (unless it holds
// one already, when `first_only`) and a wait is woken.
void note_signal(volatile sig_atomic_t& flag, int value, bool first_only = false) {
    const int saved_errno = errno;
    if (!first_only || flag == 0) flag = value;
    wake();
    errno = saved_errno;
}

// The first ending signal is the one the process ends by, once the editor has saved.
void on_ending_signal(int sig) {
    note_signal(g_signals.hangup_signal, sig, true);
}

void on_stop(int) {
    note_signal(g_signals.stop_requested, 1);
}

void on_continue(int) {
    note_signal(g_signals.continued, 1);
}

void on_resize(int) {
    note_signal(g_signals.resize_seen, 1);
}

// Installs `sa` for `sig` once, keeping what was there to put back. A signal ignored by whoever
// started JEX (nohup, a background job) stays ignored unless `even_if_ignored`.
void install_action(int sig, const struct sigaction& sa, bool even_if_ignored) {
    if (g_signals.installed[sig]) return;
    struct sigaction old = {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN && !even_if_ignored) return;
    g_signals.previous[sig] = old;
    g_signals.installed[sig] = true;
    sigaction(sig, &sa, nullptr);
}

// Installs `handler` for `sig`, blocking `mask` while it runs.
void install(int sig, void (*handler)(int), const sigset_t& mask, bool even_if_ignored = false) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    // The wait for a key is woken through the pipe; other calls go on undisturbed.
    sa.sa_flags = SA_RESTART;
    sa.sa_mask = mask;
    install_action(sig, sa, even_if_ignored);
}

void uninstall(int sig) {
    if (!g_signals.installed[sig]) return;
    sigaction(sig, &g_signals.previous[sig], nullptr);
    g_signals.installed[sig] = false;
}

template <typename Visit> void for_each_ending_signal(Visit visit) {
    for (const int sig : kEndingSignals) visit(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) visit(sig);
}

// The handlers that note a signal for the editor stay from the first raw mode to the end, the
// shell's time included: the wait for the shell answers them too.
void install_noting_handlers() {
    if (g_signals.noting) return;
    g_signals.noting = true;
    sigset_t ending;
    sigemptyset(&ending);
    for_each_ending_signal([&](int sig) { sigaddset(&ending, sig); });
    for_each_ending_signal([&](int sig) { install(sig, on_ending_signal, ending); });
    sigset_t none;
    sigemptyset(&none);
    install(SIGTSTP, on_stop, none);
    // A continue comes whatever its disposition; the handler only tells the editor of it.
    install(SIGCONT, on_continue, none, true);
}

void remove_noting_handlers() {
    if (!g_signals.noting) return;
    for_each_ending_signal(uninstall);
    uninstall(SIGTSTP);
    uninstall(SIGCONT);
    g_signals.noting = false;
}

void install_raw_mode_handlers() {
    sigset_t faults;
    sigemptyset(&faults);
    for (const int sig : kFaultSignals) sigaddset(&faults, sig);
    struct sigaction fault = {};
    fault.sa_sigaction = on_fault;
    fault.sa_flags = SA_SIGINFO;
    fault.sa_mask = faults;
    for (const int sig : kFaultSignals) install_action(sig, fault, true);
    sigset_t none;
    sigemptyset(&none);
    install(SIGWINCH, on_resize, none, true);
}

void remove_raw_mode_handlers() {
    for (const int sig : kFaultSignals) uninstall(sig);
    uninstall(SIGWINCH);
}

bool set_mode(int fd, const termios& mode) {
    while (tcsetattr(fd, TCSANOW, &mode) != 0)
        if (errno != EINTR) return false;
    return true;
}

} // namespace

TerminalMode::TerminalMode(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), hangup_flag_(&g_signals.hangup_signal),
      stop_flag_(&g_signals.stop_requested), continued_flag_(&g_signals.continued) {
    if (pipe(wake_pipe_) != 0) {
        wake_pipe_[0] = wake_pipe_[1] = -1;
        return;
    }
    for (const int fd : wake_pipe_) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

TerminalMode::~TerminalMode() {
    leave();
    remove_noting_handlers();
    g_signals.wake_fd = -1;
    for (const int fd : wake_pipe_)
        if (fd >= 0) ::close(fd);
}

void TerminalMode::enter() {
    if (active_) return;
    // The first time only: later the terminal holds what the shell's programs left in it.
    if (!have_saved_) have_saved_ = isatty(in_fd_) && tcgetattr(in_fd_, &saved_) == 0;
    g_signals.have_mode = 0;
    g_signals.exit_length = 0;
    g_signals.in_fd = in_fd_;
    g_signals.out_fd = out_fd_;
    if (have_saved_) {
        g_signals.mode = saved_;
        g_signals.have_mode = 1;
    }
    g_signals.wake_fd = wake_pipe_[1];
    install_noting_handlers();
    install_raw_mode_handlers();
    if (have_saved_) set_mode(in_fd_, raw_terminal_modes(saved_));
    active_ = true;
}

void TerminalMode::leave() {
    if (!active_) return;
    // The mode goes back before the handlers are removed: a fault in between finds nothing
    // left to restore but the mode again.
    g_signals.exit_length = 0;
    if (have_saved_) set_mode(in_fd_, saved_);
    remove_raw_mode_handlers();
    g_signals.have_mode = 0;
    active_ = false;
}

void TerminalMode::enter_again() {
    if (active_ && have_saved_) set_mode(in_fd_, raw_terminal_modes(saved_));
}

void TerminalMode::restore_user_mode() {
    if (!active_ && have_saved_) set_mode(in_fd_, saved_);
}

void TerminalMode::set_exit_bytes(const std::string& bytes) {
    g_signals.exit_length = 0;
    const size_t n = std::min(bytes.size(), sizeof g_signals.exit_bytes);
    std::memcpy(g_signals.exit_bytes, bytes.data(), n);
    g_signals.exit_length = sig_atomic_t(n);
}

void TerminalMode::drain_wakes() {
    if (wake_pipe_[0] < 0) return;
    char buffer[64];
    while (::read(wake_pipe_[0], buffer, sizeof buffer) > 0) {
    }
}

bool TerminalMode::take_resize() {
    if (g_signals.resize_seen == 0) return false;
    g_signals.resize_seen = 0;
    return true;
}

bool TerminalMode::take_stop_request() {
    if (g_signals.stop_requested == 0) return false;
    g_signals.stop_requested = 0;
    return true;
}

bool TerminalMode::take_continued() {
    if (g_signals.continued == 0) return false;
    g_signals.continued = 0;
    return true;
}

bool TerminalMode::stop_process() {
    if (!g_signals.installed[SIGTSTP]) return false;
    g_signals.stop_requested = 0;
    // The default action stops the process inside raise(), and the job's shell sees a stop by
    // SIGTSTP, as for any program. (A process group that no shell could continue is not
    // stopped by the system: raise() then returns at once.)
    struct sigaction stop = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours = {};
    sigaction(SIGTSTP, &stop, &ours);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
    g_signals.continued = 0; // this continue is the one being answered
    return true;
}

void TerminalMode::discard_input() {
    if (isatty(in_fd_)) tcflush(in_fd_, TCIFLUSH);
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
