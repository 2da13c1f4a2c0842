// The console on standard input and output. From a terminal, keys are read raw, one at a time
// without echo, and file names as a line with the terminal's own line editing; the terminal's
// modes are restored when the console ends and on the signals that end the program. From a pipe
// or file, bytes are taken as they come.
#pragma once

#include <signal.h>
#include <termios.h>

#include <iterator>
#include <string>

#include "setup/console.h"

namespace jex::setup {

class TerminalConsole : public Console {
  public:
    TerminalConsole(int input_fd = 0, int output_fd = 1);
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    std::optional<std::string> read_line() override;
    void write(const uint8_t* bytes, size_t count) override;
    void flush();

  protected:
    int input_byte() override;

  private:
    int read_one(int timeout_ms); // a byte, kEndOfInput, or kTimedOut
    void drop_escape_sequence(int introducer);
    void take_typed_ahead();
    std::optional<bool> take_line_bytes(std::string bytes, std::string& line);

    static constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

    int in_;
    int out_;
    bool terminal_ = false;
    termios saved_{}; // the terminal's modes at start
    struct sigaction saved_actions_[std::size(kHandledSignals)]{};
    std::string typed_ahead_; // input read but not yet taken
    std::string pending_;     // output not yet sent
};

} // namespace jex::setup
