// The terminal's mode while JEX runs: raw input and output, the way back to the mode the user
// had on every way out, and the signals the editor answers: those that end the process, the
// job-control stop and continue, and size changes.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstdint>
#include <string>

namespace jex {

class TerminalMode {
  public:
    TerminalMode(int in_fd, int out_fd);
    ~TerminalMode();
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    // Raw mode: no echo, no signals from ^C ^Z ^\, no flow control from ^S ^Q, no CR/LF
    // translation either way. The user's mode is the one the terminal had the first time: it
    // is the mode every way out gives back, whatever a program run meanwhile left behind.
    // Installs the handlers that give the terminal back on a fault, and (the first time) those
    // that note the signals the editor answers (see hangup_signal, take_stop_request).
    void enter();
    // The user's mode back; the fault handlers removed. The other handlers stay to the end.
    void leave();
    // Raw mode once more, while active (a continue after a stop that gave no warning).
    void enter_again();
    // The user's mode, while the editor is not active (a program it ran may have changed it).
    void restore_user_mode();
    bool active() const { return active_; }

    // What a fault sends before it restores the mode: the bytes that give the screen back
    // (leave the alternate screen). Empty: nothing is sent.
    void set_exit_bytes(const std::string& bytes);

    // Readable once a signal came that the editor answers: a size change (SIGWINCH), a signal
    // that ends the session, a stop or a continue; -1 when there is none.
    int wake_fd() const { return wake_pipe_[0]; }
    // Empties the wake pipe; what the signals said stays with the calls below.
    void drain_wakes();
    // Whether the size changed since the last call.
    bool take_resize();
    // The signal that came first of those that end the process by default (SIGHUP, SIGTERM,
    // SIGINT, SIGQUIT, SIGUSR1, SIGALRM and the others), or 0: the session is ending and the
    // editor is to save its texts and end by that signal.
    int hangup_signal() const { return *hangup_flag_; }
    // A stop (SIGTSTP) or a continue (SIGCONT) came and is not yet taken: one look at a flag.
    bool job_control_pending() const { return *stop_flag_ != 0 || *continued_flag_ != 0; }
    // Whether a stop (SIGTSTP) came since the last call.
    bool take_stop_request();
    // Whether the process was continued (SIGCONT) since the last call.
    bool take_continued();
    // Stops the process as SIGTSTP does by default and returns once it is continued; the
    // terminal is left as the caller gave it. False (nothing is done) when stops are not
    // for this process: SIGTSTP was ignored when it started.
    bool stop_process();
    // Drops what the terminal has received and the editor has not yet read.
    void discard_input();

    // The terminal's size, at most 255 by 255; 80 by 25 when it cannot be told.
    void window_size(uint8_t& columns, uint8_t& rows) const;

  private:
    int in_fd_, out_fd_;
    bool active_ = false;
    bool have_saved_ = false;
    termios saved_{};
    int wake_pipe_[2] = {-1, -1};
    // The flags the signal handlers set, looked at by every key poll.
    const volatile sig_atomic_t* hangup_flag_;
    const volatile sig_atomic_t* stop_flag_;
    const volatile sig_atomic_t* continued_flag_;
};

} // namespace jex
