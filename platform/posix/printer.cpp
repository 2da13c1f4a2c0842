// The printer byte stream. JEX_PRINTER names the printer: a path (a file or a device) that the
// bytes are appended to, or "|command", a command line run by /bin/sh -c that receives them on
// its standard input; unset, it is "|lp -s -o raw". Nothing here ever waits without a bound: a
// printer that takes no bytes for the time-out fails, and a command that is still at work when
// its printer is closed is left to finish and reaped later. No wait holds the editor either:
// the keyboard is read meanwhile, and a key typed hands control back to the editor.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/posix/posix_platform.h"

extern char** environ;

namespace jex {

namespace {

constexpr const char* kDefaultPrinter = "|lp -s -o raw";
constexpr int kReapPollMs = 5;

using Clock = std::chrono::steady_clock;

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

enum class ChildEnd { succeeded, failed, running };

// Waits at most `timeout_ms` for the child to end, and reaps it when it has.
ChildEnd wait_child(pid_t pid, int timeout_ms) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnd::succeeded
                                                                 : ChildEnd::failed;
        }
        if (r < 0 && errno != EINTR) return ChildEnd::failed; // not ours to wait for any more
        if (r == 0 && Clock::now() >= deadline) return ChildEnd::running;
        if (r == 0) {
            const timespec pause{0, kReapPollMs * 1000000L};
            nanosleep(&pause, nullptr);
        }
    }
}

} // namespace

bool PosixPlatform::open_printer() {
    if (printer_fd_ >= 0) close_printer();
    reap_lingering_printers();
    const char* name = std::getenv("JEX_PRINTER");
    if (name == nullptr) name = kDefaultPrinter;

    // A reader that goes away must fail the write, not end the editor.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved_sigpipe_);

    printer_failed_ = false;
    printer_owed_ = false;
    printer_progress_ms_ = now_ms();
    const bool opened = name[0] == '|' ? start_printer_command(name + 1) : open_printer_file(name);
    if (!opened) sigaction(SIGPIPE, &saved_sigpipe_, nullptr);
    return opened;
}

bool PosixPlatform::open_printer_file(const char* path) {
    // Non-blocking, so that neither a FIFO without a reader nor a device that is not ready can
    // hold the editor: the first fails here, the second is waited for with the time-out.
    printer_fd_ =
        ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    return printer_fd_ >= 0;
}

bool PosixPlatform::start_printer_command(const char* command) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;

    // The command reads the pipe; its output would write over the editor's screen, so it goes
    // to /dev/null, and its exit status tells whether it printed. It runs in a process group of
    // its own, so that a pipeline can be stopped as a whole.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGXFSZ);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETPGROUP);

    char sh[] = "sh";
    char dash_c[] = "-c";
    char* argv[] = {sh, dash_c, const_cast<char*>(command), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_fds[0]);
    if (spawned != 0) {
        ::close(pipe_fds[1]);
        return false;
    }
    fcntl(pipe_fds[1], F_SETFL, fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
    printer_fd_ = pipe_fds[1];
    printer_pid_ = pid;
    return true;
}

long PosixPlatform::printer_write(const uint8_t* bytes, size_t count) {
    if (printer_fd_ < 0 || printer_failed_) return -1;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(printer_fd_, bytes + done, count - done);
        if (n > 0) {
            done += size_t(n);
            printer_progress_ms_ = now_ms();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The time-out counts from the last bytes the printer took, over every call.
            const int64_t left = printer_progress_ms_ + printer_timeout_ms_ - now_ms();
            const PrinterWait wait =
                left > 0 ? wait_watching_keyboard(printer_fd_, POLLOUT, int(left), true)
                         : PrinterWait::timed_out;
            if (wait == PrinterWait::ready) continue;
            if (wait == PrinterWait::editor_called) {
                printer_owed_ = true;
                return long(done);
            }
        }
        // A full disk, a reader that is gone, or a printer that took nothing for too long.
        printer_failed_ = true;
        return -1;
    }
    printer_owed_ = false;
    return long(done);
}

int PosixPlatform::printer_drain() {
    if (printer_fd_ < 0 || printer_failed_) return -1;
    // Only a pipe (a command, or a FIFO's reader) holds bytes its reader has not taken yet.
    struct stat st {};
    if (fstat(printer_fd_, &st) != 0 || !S_ISFIFO(st.st_mode)) return 1;
    int last_unread = -1;
    for (;;) {
        int unread = 0;
        if (ioctl(printer_fd_, FIONREAD, &unread) != 0 || unread == 0) return 1;
        if (last_unread >= 0 && unread < last_unread) printer_progress_ms_ = now_ms();
        last_unread = unread;
        const int64_t left = printer_progress_ms_ + printer_timeout_ms_ - now_ms();
        if (left <= 0) break;
        // Asked for no event, the pipe still reports that its reader is gone.
        const int step = int(std::min<int64_t>(left, kReapPollMs));
        switch (wait_watching_keyboard(printer_fd_, 0, step, true)) {
        case PrinterWait::ready: return 1; // how the command ended tells the rest
        case PrinterWait::editor_called: printer_owed_ = true; return 0;
        case PrinterWait::timed_out: break;
        }
    }
    printer_failed_ = true;
    return -1;
}

bool PosixPlatform::close_printer() {
    if (printer_fd_ < 0) return false;
    bool ok = !printer_failed_ && !printer_owed_;
    if (::close(printer_fd_) != 0) ok = false;
    printer_fd_ = -1;
    if (printer_pid_ > 0) {
        // End of input: a working command finishes now. One that failed to take the bytes is
        // stopped; one that took them all but is still busy is left to finish.
        if (!ok) {
            kill(-printer_pid_, SIGKILL);
            if (wait_child(printer_pid_, printer_timeout_ms_) == ChildEnd::running)
                lingering_printers_.push_back(printer_pid_);
        } else {
            switch (wait_printer_command()) {
            case CommandEnd::succeeded: break;
            case CommandEnd::failed: ok = false; break;
            case CommandEnd::running: lingering_printers_.push_back(printer_pid_); break;
            }
        }
        printer_pid_ = -1;
    }
    sigaction(SIGPIPE, &saved_sigpipe_, nullptr);
    printer_failed_ = false;
    printer_owed_ = false;
    return ok;
}

PosixPlatform::CommandEnd PosixPlatform::wait_printer_command() {
    const int64_t deadline = now_ms() + printer_timeout_ms_;
    for (;;) {
        switch (wait_child(printer_pid_, 0)) {
        case ChildEnd::succeeded: return CommandEnd::succeeded;
        case ChildEnd::failed: return CommandEnd::failed;
        case ChildEnd::running: break;
        }
        const int64_t left = deadline - now_ms();
        if (left <= 0) return CommandEnd::running;
        const int step = int(std::min<int64_t>(left, kReapPollMs));
        if (wait_watching_keyboard(-1, 0, step, false) == PrinterWait::editor_called)
            return CommandEnd::running;
    }
}

void PosixPlatform::reap_lingering_printers() {
    std::erase_if(lingering_printers_,
                  [](pid_t pid) { return wait_child(pid, 0) != ChildEnd::running; });
}

} // namespace jex
