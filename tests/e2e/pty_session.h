// Runs a real program (build/jex, build/jexsetup) in a pseudo-terminal of a given size, in a
// temporary directory of its own, with a terminal emulator reading what it shows. Keys are sent
// as a user types them; the screen is read back by row, by cell and by cursor position.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "config/settings_block.h"

namespace jex::e2e {

constexpr int kDefaultTimeoutMs = 10000;

// Keys as an xterm sends them.
namespace keys {
inline const std::string up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D";
inline const std::string home = "\x1b[H", end = "\x1b[F";
inline const std::string page_up = "\x1b[5~", page_down = "\x1b[6~";
inline const std::string insert = "\x1b[2~", del = "\x1b[3~";
inline const std::string ctrl_left = "\x1b[1;5D", ctrl_right = "\x1b[1;5C";
inline const std::string ctrl_home = "\x1b[1;5H", ctrl_end = "\x1b[1;5F";
inline const std::string f1 = "\x1bOP", f10 = "\x1b[21~";
inline const std::string backspace = "\x7f", enter = "\r", escape = "\x1b";
} // namespace keys

// A control key: ctrl('K') is ^K.
inline std::string ctrl(char letter) {
    return std::string(1, char(letter & 0x1F));
}

struct Colour {
    bool is_default = true; // the terminal's default foreground or background
    int index = -1;         // palette index when the program chose one, else -1
    uint8_t red = 0, green = 0, blue = 0;
};

struct Cell {
    // The character as UTF-8: " " for an empty cell, "" for the right half of a wide one.
    std::string text;
    uint32_t code_point = ' ';
    bool bold = false, reverse = false, underline = false, blink = false;
    Colour foreground, background;
};

struct Position {
    int row = 0, col = 0;
};

struct ExitStatus {
    bool ended = false;  // false: still running when the wait timed out
    bool exited = false; // ended by exit(): `code` holds its code
    int code = -1;
    int signal = 0; // the signal that ended it
};

// The two display devices the end-to-end tests run on.
struct Device {
    const char* name;
    bool ibm;
};
inline constexpr Device kDevices[] = {{"IBM display", true}, {"terminal", false}};
inline void PrintTo(const Device& device, std::ostream* os) {
    *os << device.name;
}
// The name a test parameterised by the device gets: IbmDisplay or Terminal.
inline std::string device_name(const testing::TestParamInfo<Device>& info) {
    return info.param.ibm ? "IbmDisplay" : "Terminal";
}

class PtySession {
  public:
    explicit PtySession(int columns = 80, int rows = 25);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // The temporary directory: the program's current directory, removed at the end.
    const std::string& directory() const { return directory_; }
    std::string path(const std::string& name) const { return directory_ + "/" + name; }
    void write_file(const std::string& name, const std::string& bytes) const;
    std::string read_file(const std::string& name) const;
    bool file_exists(const std::string& name) const;
    // A copy of build/jex in the directory whose settings block `change` has altered; returns
    // its path, to be given to start().
    std::string patched_jex(const std::function<void(SettingsImage&)>& change,
                            const std::string& name = "jex") const;

    // Before start(): environment for the program (it gets TERM=xterm-256color and
    // LC_ALL=C.UTF-8 besides the test's own), and text the terminal already shows.
    void set_env(const std::string& name, const std::string& value) { env_[name] = value; }
    void show_before_start(const std::string& text);

    void start(const std::string& binary, const std::vector<std::string>& args = {});
    void start_jex(const std::vector<std::string>& args = {}) { start(JEX_BINARY, args); }
    void start_jexsetup(const std::vector<std::string>& args = {}) { start(JEXSETUP_BINARY, args); }
    // JEX on the IBM display as shipped, or on the terminal device (a copy with ibm_pc No).
    void start_jex_on(bool ibm, const std::vector<std::string>& args = {}) {
        if (ibm)
            start_jex(args);
        else
            start(patched_jex([](SettingsImage& image) { image.config.ibm_pc = kNo; }), args);
    }

    // Keys as a user types them: a lone ESC is written by itself, and whatever follows an ESC
    // is written at least 100 ms later, so that it is never read as Alt with that key.
    void type(const std::string& keys);
    // Alt with a letter: ESC and the letter in one write.
    void alt(char letter) { send(std::string("\x1b") + letter); }
    // One write, as a terminal sends the sequence of a key (see `keys`).
    void send(const std::string& bytes);
    // Text pasted into the terminal, in one write: between the bracketed-paste markers when
    // the program has switched that mode on, as plain bytes when not.
    void paste(const std::string& text);

    // The screen as the terminal emulator shows it.
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    std::string row(int r) const; // as UTF-8, trailing blanks removed
    Cell cell(int r, int c) const;
    Position cursor() const;
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alternate_screen_; }
    // The program has switched bracketed paste on (and not off again).
    bool bracketed_paste() const { return bracketed_paste_; }
    int bells() const { return bells_; }
    std::string screen() const; // every row, for failure messages

    // Reads the program's output until `condition` holds; false on time-out.
    bool wait_until(const std::function<bool()>& condition, int timeout_ms = kDefaultTimeoutMs);
    bool wait_for_text(const std::string& text, int timeout_ms = kDefaultTimeoutMs);
    bool wait_for_row(int r, const std::string& text, int timeout_ms = kDefaultTimeoutMs);
    // Reads output until the program has sent nothing for `quiet_ms`.
    void wait_quiet(int quiet_ms = 200, int timeout_ms = kDefaultTimeoutMs);

    // The process.
    bool running();
    // The process group that has the terminal's foreground (a job a shell started in it); -1
    // when it cannot be told.
    pid_t foreground_group() const;
    void send_signal(int sig);
    ExitStatus wait_exit(int timeout_ms = kDefaultTimeoutMs);
    // The terminal changes its size (the program gets SIGWINCH).
    void resize(int columns, int rows);

    // The state letter of any process as /proc tells it (T: stopped, Z: ended but not reaped),
    // or 0 when there is no such process.
    static char process_state(pid_t pid);
    // Waits until process `pid` has ended (reaped or not); false on time-out.
    static bool wait_process_end(pid_t pid, int timeout_ms = kDefaultTimeoutMs);

    // The terminal's mode as it was before the program started, and as it is now.
    const termios& mode_before() const { return mode_before_; }
    termios mode() const;
    static bool same_mode(const termios& a, const termios& b);

  private:
    // Feeds the emulator with what the program wrote within `timeout_ms`; false if nothing.
    bool pump(int timeout_ms);
    void write_all(const std::string& bytes);
    void check_exit();
    static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
    static int on_bell(void* user);
    static void on_output(const char* bytes, size_t len, void* user);
    // Follows the program's bracketed-paste switches in what it wrote.
    void note_paste_mode(const char* bytes, size_t len);

    int columns_, rows_;
    std::string directory_;
    std::map<std::string, std::string> env_;
    int master_ = -1;
    int slave_ = -1; // kept open so that the terminal's mode stays readable after the end
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    termios mode_before_{};
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    bool cursor_visible_ = true;
    bool alternate_screen_ = false;
    bool bracketed_paste_ = false;
    std::string output_tail_; // the last bytes the program wrote, for a switch cut in two
    int bells_ = 0;
    std::string replies_;            // the emulator's answers, still to be sent
    int64_t escape_sent_ms_ = -1000; // when a lone ESC was last written
};

// ^KQ answered Y: JEX ends with exit status 0 and leaves the terminal's mode as it found it.
void expect_quit_cleanly(PtySession& s);
// Sends `sig`: JEX ends by it, with the terminal's mode and screen given back.
void expect_ended_by_signal(PtySession& s, int sig);

} // namespace jex::e2e
