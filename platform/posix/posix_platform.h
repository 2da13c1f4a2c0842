// The platform on a POSIX terminal.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/ibm_display.h"
#include "platform/posix/posix_files.h"

namespace jex {

class PosixPlatform : public Platform {
public:
    PosixPlatform();
    ~PosixPlatform() override;

    bool console_poll(uint8_t& byte) override;
    uint8_t console_read() override;
    bool wait_for_input(int timeout_ms) override;
    bool take_resize() override;
    void console_write(const uint8_t* bytes, size_t count) override;

    VideoMode get_video_mode() override;
    uint8_t* video_memory() override;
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

    int open_read(const std::string& name) override { return files_.open_read(name); }
    long read(int handle, uint8_t* bytes, size_t count) override {
        return files_.read(handle, bytes, count);
    }
    void close(int handle) override { files_.close(handle); }
    bool remove_file(const std::string& name) override { return files_.remove_file(name); }
    bool rename_file(const std::string& from, const std::string& to) override {
        return files_.rename_file(from, to);
    }
    FileStatus file_status(const std::string& name) override { return files_.file_status(name); }
    std::optional<std::vector<std::string>> list_directory(const std::string& dir) override {
        return files_.list_directory(dir);
    }
    int create_for_save(const std::string& name) override { return files_.create_for_save(name); }
    long write(int handle, const uint8_t* bytes, size_t count) override {
        return files_.write(handle, bytes, count);
    }
    bool commit_save(int handle, const std::string* backup) override {
        return files_.commit_save(handle, backup);
    }
    void abandon_save(int handle) override { files_.abandon_save(handle); }

    DateTime now() override;
    void pause(int milliseconds) override;

    bool open_printer() override;
    bool printer_write(const uint8_t* bytes, size_t count) override;
    bool close_printer() override;

    bool run_shell() override;

    [[noreturn]] void exit_process(int code) override;

private:
    PosixFiles files_;
    IbmDisplay display_;  // the IBM display's video memory and renderer
    // Terminal modes, key decoder and printer state follow.
};

}  // namespace jex
