#include "platform/posix/posix_platform.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/posix/shell.h"
#include "platform/posix/terminal_caps.h"

namespace jex {

namespace {

// What a signal exit sends while the IBM display has the terminal, to give the user's screen
// back without the display's help: CAN ends any escape sequence cut off halfway, then normal
// attributes, the normal cursor, keypad and wrap as usual, bracketed paste off, the screen
// cleared and the alternate screen left.
std::string screen_exit_bytes(const TerminalCaps& caps) {
    return "\x18" + caps.attributes_off + caps.cursor_normal + caps.cursor_style_reset +
           caps.keypad_off + caps.wrap_on + caps.paste_off + caps.clear + caps.leave_alternate;
}

} // namespace

PosixPlatform::PosixPlatform()
    : in_fd_(STDIN_FILENO), out_fd_(STDOUT_FILENO), display_(out_fd_), terminal_(in_fd_, out_fd_),
      read_buffer_(std::make_unique_for_overwrite<uint8_t[]>(kTerminalReadSize)) {}

PosixPlatform::~PosixPlatform() {
    leave_editor_mode();
}

VideoMode PosixPlatform::get_video_mode() {
    return display_.get_video_mode();
}
uint8_t* PosixPlatform::video_memory() {
    return display_.video_memory();
}
VideoWrites* PosixPlatform::video_writes() {
    return display_.video_writes();
}
void PosixPlatform::set_cursor_position(uint8_t row, uint8_t col) {
    display_.set_cursor_position(row, col);
}
void PosixPlatform::scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                              uint8_t attribute) {
    display_.scroll_up(top, left, bottom, right, attribute);
}
void PosixPlatform::scroll_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                                uint8_t attribute) {
    display_.scroll_down(top, left, bottom, right, attribute);
}
void PosixPlatform::set_video_mode(uint8_t mode) {
    display_.set_video_mode(mode);
}
void PosixPlatform::set_cursor_type(uint8_t start_line, uint8_t end_line) {
    display_.set_cursor_type(start_line, end_line);
}
bool PosixPlatform::load_8x8_font() {
    return display_.load_8x8_font();
}
void PosixPlatform::flush_display() {
    flush_console();
    if (ibm_active_) display_.flush();
}

void PosixPlatform::enter_editor_mode(bool ibm_display) {
    if (editor_mode_) return;
    terminal_.enter();
    terminal_.take_resize(); // the size is read now; older changes do not count
    if (ibm_display) {
        uint8_t columns = 0, rows = 0;
        terminal_.window_size(columns, rows);
        display_.start(columns, rows);
        ibm_active_ = true;
        terminal_.set_exit_bytes(screen_exit_bytes(display_.terminal_caps()));
    }
    editor_mode_ = true;
}

void PosixPlatform::leave_editor_mode() {
    flush_console();
    if (!editor_mode_) return;
    if (ibm_active_) {
        terminal_.set_exit_bytes({});
        display_.stop();
        ibm_active_ = false;
        write_out(held_console_text_.data(), held_console_text_.size());
        held_console_text_.clear();
    }
    terminal_.leave();
    editor_mode_ = false;
}

bool PosixPlatform::run_shell() {
    const bool was_editing = editor_mode_;
    const bool ibm = ibm_active_;
    uint8_t columns = 0, rows = 0;
    terminal_.window_size(columns, rows);
    leave_editor_mode();
    const bool started = run_user_shell(&terminal_);
    // A stop while the shell ran was answered by the wait for it; a session that ended while
    // it ran ends the editor without taking the terminal again.
    terminal_.take_continued();
    if (was_editing && terminal_.hangup_signal() == 0) {
        enter_editor_mode(ibm);
        // A size changed while the shell ran counts as a resize the editor has to take in.
        uint8_t now_columns = 0, now_rows = 0;
        terminal_.window_size(now_columns, now_rows);
        if (now_columns != columns || now_rows != rows) resize_pending_ = true;
    }
    return started;
}

bool PosixPlatform::obey_job_control() {
    if (!terminal_.job_control_pending()) return false;
    if (terminal_.take_stop_request()) {
        terminal_.take_continued();
        stop_for_job_control();
    } else if (terminal_.take_continued()) {
        take_terminal_again();
    }
    return true;
}

void PosixPlatform::stop_for_job_control() {
    const bool was_editing = editor_mode_;
    const bool ibm = ibm_active_;
    leave_editor_mode();
    terminal_.stop_process();
    // A session that ended during the stop is not shown again: the editor saves and ends.
    if (was_editing && terminal_.hangup_signal() == 0) resume_editing(ibm);
}

void PosixPlatform::take_terminal_again() {
    if (!editor_mode_) return;
    const bool ibm = ibm_active_;
    // Raw mode first: in the background this waits, stopped by the system, until JEX has the
    // terminal, so that nothing is sent to it before. Then the terminal is given up and taken
    // again the one way it always is.
    terminal_.enter_again();
    leave_editor_mode();
    resume_editing(ibm);
}

void PosixPlatform::resume_editing(bool ibm) {
    enter_editor_mode(ibm);
    // Keys typed while another program had the terminal were that program's.
    terminal_.discard_input();
    resize_pending_ = true;
    // A continue that came meanwhile (the wait for the terminal in the background) is answered.
    terminal_.take_continued();
}

void PosixPlatform::exit_process(int code) {
    leave_editor_mode();
    // The user's mode, also when a program the shell ran left the terminal in another.
    terminal_.restore_user_mode();
    flush_console();
    std::fflush(nullptr);
    // Told to end by a signal, the process ends by it, as it would have without the editor's
    // handler: whoever sent it sees that it was obeyed.
    if (const int sig = terminal_.hangup_signal()) {
        signal(sig, SIG_DFL);
        raise(sig);
    }
    std::exit(code);
}

} // namespace jex
