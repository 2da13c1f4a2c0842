// The emulated IBM display: a video memory of character and attribute cells with the video BIOS
// services, and a renderer that shows it on the user's terminal, sending only what changed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "platform/posix/terminal_renderer.h"

namespace jex {

class IbmDisplay {
  public:
    // `out_fd`: where terminal bytes go (standard output).
    explicit IbmDisplay(int out_fd);

    // Takes over the terminal (alternate screen, terminfo set-up) with its current size, and
    // gives it back cleared and as it was before.
    void start(uint8_t columns, uint8_t rows);
    void stop();
    // The capabilities of the terminal taken over by start().
    const TerminalCaps& terminal_caps() const { return renderer_.caps(); }
    // The terminal has a new size: the video mode reports it, everything is repainted.
    void resize(uint8_t columns, uint8_t rows);

    VideoMode get_video_mode() const;
    uint8_t* video_memory();
    // Where stores into the video memory are marked; flush() shows only the marked parts and
    // the adapter's own changes (scrolls, mode sets, resizes).
    VideoWrites* video_writes() { return &writes_; }
    void set_cursor_position(uint8_t row, uint8_t col);
    void scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute);
    void scroll_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute);
    void set_video_mode(uint8_t mode);
    void set_cursor_type(uint8_t start_line, uint8_t end_line);
    bool load_8x8_font();
    // Sends the difference between the video memory and what the terminal shows.
    void flush();

  private:
    uint8_t rows() const;
    void scroll(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute,
                bool up);
    void set_size(uint8_t columns, uint8_t rows);
    DisplayFrame frame();

    // Stores blanks from blank_to_ up to the end of the cells shown, so that every cell the
    // editor addresses holds what the video memory holds.
    void cover_shown_cells();

    // The 64 KB segment, mapped as fresh zero pages. Only the part the display has shown is
    // stored (blank_to_ bytes from the start); beyond it every cell is blank but not yet stored,
    // so the pages no screen reaches take no memory. The editor addresses only the cells of the
    // video mode (get_video_mode).
    struct VideoSegment {
        VideoSegment();
        ~VideoSegment();
        VideoSegment(const VideoSegment&) = delete;
        VideoSegment& operator=(const VideoSegment&) = delete;
        uint8_t* bytes;
    };

    int out_fd_;
    VideoSegment video_;
    size_t blank_to_ = 0;
    // The stores since the last flush (or scroll, which takes them in before it moves the rows).
    VideoWrites writes_;
    uint8_t mode_ = 3;
    uint8_t columns_ = 80;
    uint8_t terminal_rows_ = 25;
    bool font_8x8_ = false; // 43 rows
    uint8_t cursor_row_ = 0, cursor_col_ = 0;
    bool cursor_disabled_ = false; // cursor type with its "no cursor" bit
    CursorShape cursor_shape_ = CursorShape::terminal_default;
    TerminalRenderer renderer_;
};

} // namespace jex
