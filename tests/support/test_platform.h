// The test platform: scripted keys, its own video memory, captured terminal and printer bytes,
// a settable clock and memory limit, and real files in a temporary directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_file_services.h"
#include "tests/support/fault_plan.h"

namespace jex {
struct Editor;
}

namespace jex::test {

// Thrown when the editor waits for a key after the script has run out.
struct ScriptFinished {};
// Thrown by exit_process.
struct ProcessExited {
    int code;
};

// A script entry: a DOS byte, or an empty poll (nothing typed yet at that moment), or a paste
// (the next of `pastes`: 00h and kPasteScanCode, then its bytes through read_paste).
constexpr int kEmptyPoll = -1;
constexpr int kPasteEntry = -2;
constexpr int kPasteScanEntry = -3; // the scan code after a paste's 00h
// A script entry: the user rests until the editor waits for a key. Polls find nothing; a wait
// with a time limit runs out (when `rests_outlast_timeouts`), a wait without one ends with the
// next key. A rest lasts at most kRestPolls polls, so that a command that polls without ever
// waiting (a looping macro program) does not hold it for ever.
constexpr int kRest = -4;
constexpr int kRestPolls = 256;

class TestPlatform : public PosixFileServices {
  public:
    TestPlatform(uint8_t columns = 80, uint8_t rows = 25);
    ~TestPlatform() override;

    // Keys as KeyCodes: an extended key (80h and above) is sent as 00h and its scan code.
    void type(const std::string& keys);
    void type_key(uint8_t key_code);
    void type_empty_poll() { script.push_back(kEmptyPoll); }
    // Text pasted into the terminal at this point of the script.
    void paste(const std::string& text);
    void type_rest() { script.push_back(kRest); }

    std::deque<int> script;
    std::deque<std::string> pastes; // the texts of the pastes in the script, in order
    // The paste announced last, while it is not read to its end: the keys behind it wait.
    bool paste_open = false;
    std::string open_paste;
    size_t paste_read = 0;         // bytes of open_paste read so far
    size_t paste_piece = SIZE_MAX; // most bytes one read_paste gives
    int pastes_dropped = 0;        // pastes still unread when the editor waited
    // Called when the editor waits with the script used up: a test may type the keys a user
    // would type at that moment (the answer to a question on the screen).
    std::function<void()> when_waiting;
    int idle_waits_allowed = 0; // empty waits tolerated before ScriptFinished
    int idle_waits = 0;
    // Called at the start of every wait for input, with its time limit (-1 for none).
    std::function<void(int timeout_ms)> on_wait;
    bool rests_outlast_timeouts = true;
    int rest_polls = 0; // polls met by the rest at the front of the script
    // While set, polls find nothing and take nothing from the script (a test drawing with the
    // editor's own routines, which poll the keyboard on the terminal).
    bool keys_held = false;
    std::vector<uint8_t> keys_read; // every DOS byte read, for a test to look at and clear

    std::vector<uint8_t> terminal; // every byte sent to the console
    std::vector<uint8_t> video;    // kVideoMemorySize bytes
    // The stores into `video` marked since it was last shown (flush_display, wait_for_input).
    // Showing it checks the marks as the adapter relies on them: a byte that changed since the
    // last show outside every mark fails the test (the adapter would never show it).
    VideoWrites video_marks;
    std::vector<uint8_t> video_shown; // `video` as last shown, moved by the adapter's scrolls
    int unmarked_video_writes = 0;    // shows that found changed bytes outside the marks
    bool video_marks_checked = true;  // off: the marks are only cleared (for benchmarks)
    VideoMode mode{3, 80, 25};
    uint8_t terminal_rows = 25;
    uint8_t cursor_row = 0, cursor_col = 0;
    uint8_t cursor_start = 0, cursor_end = 0;
    int flushes = 0;
    bool editor_mode = false;
    bool resized = false;
    bool hangup = false;     // a signal that ends the session came, or the terminal went away
    int hangup_at_poll = -1; // the console poll (counted from 1) at which hangup comes
    int polls = 0;
    int keys_taken = 0;
    // The editor whose text buffers are checked at every console poll, so after every key
    // (EditorRun sets it): a broken invariant fails the test, saying which, and ends the run.
    const Editor* checked_editor = nullptr;

    uint32_t memory_limit = 65536; // largest text block offered
    int allocations_left = 1000;   // further blocks offered at all

    DateTime clock{2026, 12, 22, 2, 14, 30, 5, 0};
    int paused_ms = 0;

    bool printer_available = true;
    bool printer_open = false;
    bool printer_fails_writes = false;
    // Writes that the printer takes nothing of, each returning as a real one does when a key
    // is typed meanwhile; after them, writes fail or go through as printer_fails_writes says.
    int printer_stalled_writes = 0;
    // Looks at a printer command that has not read everything yet, each returning as when a
    // key is typed meanwhile.
    int printer_stalled_drains = 0;
    std::vector<uint8_t> printed;

    int shells_run = 0;
    bool shell_starts = true;
    std::function<void()> during_shell; // what happens while the shell runs
    int editor_mode_entries = 0;        // calls of enter_editor_mode

    std::string directory; // the temporary directory, the current one while the test runs

    // The character and attribute of a cell, and a row's characters as text.
    uint8_t char_at(int row, int col) const;
    uint8_t attr_at(int row, int col) const;
    std::string row_text(int row) const;

    bool console_poll(uint8_t& byte) override;
    uint8_t console_read() override;
    long read_paste(uint8_t* bytes, size_t count) override;
    bool wait_for_input(int timeout_ms) override;
    bool take_resize() override;
    bool take_hangup() override { return hangup; }
    void console_write(const uint8_t* bytes, size_t count) override;
    VideoMode get_video_mode() override { return mode; }
    uint8_t* video_memory() override { return video.data(); }
    VideoWrites* video_writes() override { return &video_marks; }
    void set_cursor_position(uint8_t row, uint8_t col) override;
    void scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                   uint8_t attribute) override;
    void scroll_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                     uint8_t attribute) override;
    // Setting a text mode gives back the terminal's own height (the way out of 43 rows).
    void set_video_mode(uint8_t m) override {
        mode.mode = uint8_t(m & 0x7F);
        mode.rows = terminal_rows;
    }
    void set_cursor_type(uint8_t start_line, uint8_t end_line) override;
    bool load_8x8_font() override;
    void flush_display() override {
        ++flushes;
        show_video();
    }
    // Checks the marks against what changed since the last show, then takes `video` as shown.
    void show_video();
    void enter_editor_mode(bool) override {
        editor_mode = true;
        ++editor_mode_entries;
    }
    void leave_editor_mode() override { editor_mode = false; }
    TextMemory allocate_text(uint32_t wanted) override;

    // A file of this name cannot be opened for reading, as one without read permission would
    // be (root, who may run the tests, reads any file).
    std::string unreadable_file;
    int open_read(const std::string& name) override {
        return name == unreadable_file ? -1 : files_.open_read(name);
    }

    // The file services of PosixFiles, with the faults of the plan.
    int create_for_save(const std::string& name) override {
        return faults.fail_create ? -1 : files_.create_for_save(name);
    }
    int create_exclusive(const std::string& name) override {
        return faults.fail_create || faults.refuses_new_file(name) ? -1
                                                                   : files_.create_exclusive(name);
    }
    // The home and temporary directories of the emergency save: "home" and "tmp" in the
    // temporary directory (not made; a test makes those it wants).
    std::vector<std::string> emergency_places;
    std::vector<std::string> emergency_directories() override { return emergency_places; }

    FaultPlan faults; // met by the file services' system calls

    DateTime now() override { return clock; }
    void pause(int milliseconds) override { paused_ms += milliseconds; }
    bool open_printer() override;
    long printer_write(const uint8_t* bytes, size_t count) override;
    int printer_drain() override;
    bool close_printer() override;
    bool run_shell() override;
    [[noreturn]] void exit_process(int code) override;

    // Files in the temporary directory.
    void write_file(const std::string& name, const std::string& bytes);
    std::string read_file(const std::string& name) const;
    bool file_exists(const std::string& name) const;

  private:
    void scroll_row(int to, int from, uint8_t left, uint8_t right, uint8_t attribute);
    void scroll_rows_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                        uint8_t attribute);
    void scroll_rows_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                          uint8_t attribute);
    void check_buffers() const;

    std::string previous_directory_;
};

} // namespace jex::test
