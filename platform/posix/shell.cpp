#include "platform/posix/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/terminal_mode.h"

namespace jex {

namespace {

// How long the wait for the shell sleeps between looks at it; signals for the editor end the
// sleep at once.
constexpr int kShellLookMs = 100;

// The terminal's foreground given to `group`, whoever has it now (a job-control shell that
// was killed or stopped does not hand it back).
void give_foreground(pid_t group) {
    if (group <= 0 || !isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) == group) return;
    struct sigaction ignore = {};
    struct sigaction old = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &old);
    tcsetpgrp(STDIN_FILENO, group);
    sigaction(SIGTTOU, &old, nullptr);
}

void take_foreground() {
    give_foreground(getpgrp());
}

// A group of the shell's other than the editor's own: the shell's, when it made one (a shell
// with job control), or that of a program it runs in the foreground. 0 when it is not one.
pid_t other_group(pid_t group) {
    return group > 0 && group != getpgrp() ? group : 0;
}

// Sends `sig` to the shell, and to the program it has in the terminal's foreground if that is
// in a group of its own.
void signal_shell(pid_t shell, pid_t foreground, int sig) {
    if (const pid_t group = other_group(getpgid(shell)))
        killpg(group, sig);
    else
        kill(shell, sig);
    if (const pid_t group = other_group(foreground); group != 0 && group != getpgid(shell))
        killpg(group, sig);
}

pid_t terminal_foreground() {
    return isatty(STDIN_FILENO) ? tcgetpgrp(STDIN_FILENO) : -1;
}

// The shell has stopped: the editor stops too, in the user's mode, and once continued gives
// the shell the terminal back as it was and continues it. An editor that cannot stop (no
// shell of its own to continue it) continues the shell at once.
void stop_with_shell(pid_t shell, TerminalMode* terminal) {
    const pid_t foreground = terminal_foreground();
    termios shell_mode{};
    const bool have_mode = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &shell_mode) == 0;
    if (terminal != nullptr) {
        take_foreground();
        terminal->restore_user_mode();
        terminal->stop_process();
        if (terminal->hangup_signal() != 0) return; // the wait hangs the shell up
        if (have_mode) tcsetattr(STDIN_FILENO, TCSANOW, &shell_mode);
        give_foreground(foreground);
    }
    signal_shell(shell, foreground, SIGCONT);
}

// The session is ending: the shell (and what it runs) is hung up, as if its terminal had gone,
// and continued so that a stopped one sees the hangup.
void hang_up_shell(pid_t shell) {
    const pid_t foreground = terminal_foreground();
    signal_shell(shell, foreground, SIGHUP);
    signal_shell(shell, foreground, SIGCONT);
}

// Waits for the shell to end, answering the editor's signals meanwhile.
void wait_for_shell(pid_t shell, TerminalMode* terminal) {
    const int wake_fd = terminal != nullptr ? terminal->wake_fd() : -1;
    for (;;) {
        if (terminal != nullptr) terminal->drain_wakes();
        int status = 0;
        const pid_t r = waitpid(shell, &status, WUNTRACED | WNOHANG);
        if (r == shell && WIFSTOPPED(status)) {
            stop_with_shell(shell, terminal);
            continue;
        }
        if (r == shell || (r < 0 && errno != EINTR)) return;
        if (terminal != nullptr && terminal->hangup_signal() != 0) {
            hang_up_shell(shell);
            return;
        }
        if (terminal != nullptr && terminal->take_stop_request()) {
            // Stopped here, the shell is seen stopped at the next look.
            signal_shell(shell, terminal_foreground(), SIGSTOP);
            continue;
        }
        pollfd p{wake_fd, POLLIN, 0};
        poll(&p, wake_fd >= 0 ? 1 : 0, kShellLookMs);
    }
}

} // namespace

bool run_user_shell(TerminalMode* terminal) {
    const char* shell = std::getenv("SHELL");
    if (shell == nullptr || *shell == '\0') shell = "/bin/sh";

    // The child reports a failed exec through this pipe; it closes unread when exec works.
    int report[2];
    if (pipe(report) != 0) return false;
    fcntl(report[0], F_SETFD, FD_CLOEXEC);
    fcntl(report[1], F_SETFD, FD_CLOEXEC);

    struct sigaction ignore = {};
    struct sigaction old_int = {};
    struct sigaction old_quit = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    const pid_t pid = fork();
    if (pid == 0) {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        // The editor's own choice: a file size limit fails its writes instead of ending it.
        signal(SIGXFSZ, SIG_DFL);
        ::close(report[0]);
        execl(shell, shell, static_cast<char*>(nullptr));
        const int error = errno;
        [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
        _exit(127);
    }
    ::close(report[1]);

    bool started = false;
    if (pid > 0) {
        int error = 0;
        ssize_t n;
        do n = ::read(report[0], &error, sizeof error);
        while (n < 0 && errno == EINTR);
        started = n == 0;
        wait_for_shell(pid, terminal);
    }
    ::close(report[0]);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    take_foreground();
    return started;
}

} // namespace jex
