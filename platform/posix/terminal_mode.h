// The terminal's mode while JEX runs: raw input and output, and the way back to the mode the
// user had on every way out, the signals that end a terminal program included.
#pragma once

#include <termios.h>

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
    // translation either way. Installs the signal handlers that give the terminal back, and
    // (the first time) those that note a hangup.
    void enter();
    // The user's mode back; the signal handlers removed, but for the hangup handlers, which
    // stay until the end.
    void leave();
    bool active() const { return active_; }

    // What a signal exit sends before it restores the mode: the bytes that give the screen
    // back (leave the alternate screen). Empty: nothing is sent.
    void set_exit_bytes(const std::string& bytes);

    // Readable once the terminal's size has changed (SIGWINCH) or a hangup signal came; -1
    // when there is none.
    int resize_fd() const { return resize_pipe_[0]; }
    // Whether the size changed since the last call.
    bool take_resize();
    // The hangup signal (SIGHUP or SIGTERM) that came first, or 0: the session is ending and
    // the editor is to save its texts and end.
    int hangup_signal() const;

    // The terminal's size, at most 255 by 255; 80 by 25 when it cannot be told.
    void window_size(uint8_t& columns, uint8_t& rows) const;

  private:
    int in_fd_, out_fd_;
    bool active_ = false;
    bool have_saved_ = false;
    termios saved_{};
    int resize_pipe_[2] = {-1, -1};
};

} // namespace jex
