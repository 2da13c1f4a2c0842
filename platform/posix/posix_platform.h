// The platform on a POSIX terminal.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/ibm_display.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/posix_file_services.h"
#include "platform/posix/terminal_mode.h"

namespace jex {

class PosixPlatform : public PosixFileServices {
  public:
    PosixPlatform();
    ~PosixPlatform() override;

    bool console_poll(uint8_t& byte) override;
    uint8_t console_read() override;
    long read_paste(uint8_t* bytes, size_t count) override;
    bool wait_for_input(int timeout_ms) override;
    bool take_resize() override;
    bool take_hangup() override;
    void console_write(const uint8_t* bytes, size_t count) override;

    VideoMode get_video_mode() override;
    uint8_t* video_memory() override;
    VideoWrites* video_writes() override;
    void set_cursor_position(uint8_t row, uint8_t col) override;
    void scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                   uint8_t attribute) override;
    void scroll_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                     uint8_t attribute) override;
    void set_video_mode(uint8_t mode) override;
    void set_cursor_type(uint8_t start_line, uint8_t end_line) override;
    bool load_8x8_font() override;
    void flush_display() override;

    void enter_editor_mode(bool ibm_display) override;
    void leave_editor_mode() override;

    TextMemory allocate_text(uint32_t wanted) override;

    DateTime now() override;
    void pause(int milliseconds) override;

    bool open_printer() override;
    long printer_write(const uint8_t* bytes, size_t count) override;
    int printer_drain() override;
    bool close_printer() override;
    // The printer's time-out: how long the printer may take no bytes, and how long closing waits
    // for a printer command to end, before the printer counts as failed (or is left to finish).
    void set_printer_timeout(int milliseconds) { printer_timeout_ms_ = milliseconds; }

    bool run_shell() override;

    [[noreturn]] void exit_process(int code) override;

  private:
    // Reads what the terminal has sent, when the decoder needs more, and settles it.
    void read_input();
    // One read of what the terminal has sent, fed to the decoder (the terminal has bytes or
    // has gone).
    void read_terminal();
    // Settles an ESC or a begun sequence whose time is up.
    void settle_keys();
    // Reads what is left of a paste and drops it.
    void drop_paste();
    // The terminal was found to have nothing more a moment ago (see read_input).
    bool terminal_seen_empty() const;
    // The terminal is gone: no key can come, and the editor is told to end (take_hangup).
    void input_lost() { input_lost_ = true; }
    // Takes a size change of the terminal (SIGWINCH) into account; true when there was one.
    bool notice_resize();
    // Answers a stop (SIGTSTP) or a continue (SIGCONT) that came; true when it did, and the
    // editor then has everything to redraw (a resize is pending).
    bool obey_job_control();
    // Gives the terminal back as JEX found it, stops, and takes the terminal again when the
    // process is continued.
    void stop_for_job_control();
    // Raw mode and the display once more: the process was continued after a stop that gave it
    // no warning (SIGSTOP), and whoever had the terminal meanwhile may have changed it.
    void take_terminal_again();
    // The terminal taken at its present size, what was typed before thrown away, and the
    // editor told to redraw everything.
    void resume_editing(bool ibm);
    void write_out(const uint8_t* bytes, size_t count);
    // console_poll when there may be a key: the terminal read and the keys decoded. Not inlined
    // into console_poll, which then stays short.
    [[gnu::noinline]] bool poll_terminal(uint8_t& byte);
    // console_write when the bytes do not simply join the terminal device's output.
    void write_console_slowly(const uint8_t* bytes, size_t count);
    // Sends the console output collected since the last time (the terminal device's screen).
    void flush_console();

    int in_fd_;          // the keyboard: standard input
    int out_fd_;         // the screen: standard output
    IbmDisplay display_; // the IBM display's video memory and renderer
    TerminalMode terminal_;
    KeyDecoder keys_;
    // One read of the terminal: large, for pastes (a megabyte in few reads). Left
    // uninitialised, so that only the part that reads have filled takes memory.
    static constexpr size_t kTerminalReadSize = 65536;
    std::unique_ptr<uint8_t[]> read_buffer_;
    bool editor_mode_ = false;
    bool ibm_active_ = false; // the IBM display has the terminal
    bool resize_pending_ = false;
    bool input_lost_ = false;     // the keyboard's input ended or failed
    int64_t empty_since_ns_ = -1; // when the terminal was last found empty; -1: not known
    // Console text written while the IBM display has the terminal (the shell's message): it
    // belongs on the user's own screen and is shown there once the display gives it back.
    std::vector<uint8_t> held_console_text_;
    // Console output on the way to the terminal: collected while the editor works and sent in
    // one write when it is about to wait (for a key, a pause, a shell) or leaves, so that a
    // redraw costs one system call instead of one per character. A fixed block, allocated at
    // the first write and filled from its start: console_out_used_ bytes of it wait.
    std::unique_ptr<uint8_t[]> console_out_;
    size_t console_out_used_ = 0;
    // The printer (printer.cpp): JEX_PRINTER names a file or device that the bytes are appended
    // to, or "|command", a command line run by /bin/sh -c that reads them on its standard input.
    bool open_printer_file(const char* path);
    bool start_printer_command(const char* command);
    void reap_lingering_printers();
    enum class PrinterWait { ready, editor_called, timed_out };
    // Waits at most `timeout_ms` for `fd` (-1: none) to be ready for `events`, reading the
    // keyboard meanwhile: editor_called as soon as the session is ending, a stop or continue
    // came, or (when `keys_call`) a key is there.
    PrinterWait wait_watching_keyboard(int fd, short events, int timeout_ms, bool keys_call);
    enum class CommandEnd { succeeded, failed, running };
    // Waits for the printer command, which has read every byte, to end: at most the time-out,
    // and no longer than until the session ends or a stop comes; it is then left to finish.
    CommandEnd wait_printer_command();
    int printer_fd_ = -1;
    pid_t printer_pid_ = -1; // the printer command's process (group), while it runs
    bool printer_failed_ = false;
    // A write returned with bytes the printer had not taken: the editor was called meanwhile.
    bool printer_owed_ = false;
    // When the printer last took bytes (or was opened): its time-out counts from there.
    int64_t printer_progress_ms_ = 0;
    int printer_timeout_ms_ = 15000;
    struct sigaction saved_sigpipe_ {};
    // Commands that had every byte but were still at work when their printer was closed.
    std::vector<pid_t> lingering_printers_;
};

} // namespace jex
