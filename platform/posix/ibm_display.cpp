#include "platform/posix/ibm_display.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/posix/renderer_cells.h"
#include "platform/posix/terminal_caps.h"

namespace jex {

namespace {

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kRowsWith8x8Font = 43;
constexpr uint8_t kNoClearBit = 0x80;  // set mode: keep the video memory
constexpr uint8_t kNoCursorBit = 0x20; // cursor type: start line with this bit shows no cursor

// Blank cells over bytes `from` to `to` (both even).
void fill_blank(uint8_t* video, size_t from, size_t to) {
    if (to > from) renderer::fill_cells(video + from, to - from, kBlank, renderer::kBlankAttribute);
}

} // namespace

IbmDisplay::VideoSegment::VideoSegment() {
    void* p = ::mmap(nullptr, kVideoMemorySize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    bytes = static_cast<uint8_t*>(p);
}

IbmDisplay::VideoSegment::~VideoSegment() {
    ::munmap(bytes, kVideoMemorySize);
}

IbmDisplay::IbmDisplay(int out_fd) : out_fd_(out_fd), renderer_(out_fd) {
    cover_shown_cells();
}

void IbmDisplay::cover_shown_cells() {
    const size_t shown = 2 * size_t(rows()) * size_t(columns_);
    if (shown <= blank_to_) return;
    fill_blank(video_.bytes, blank_to_, shown);
    writes_.mark_bytes(blank_to_, shown - blank_to_);
    blank_to_ = shown;
}

void IbmDisplay::set_size(uint8_t columns, uint8_t rows) {
    columns_ = std::max<uint8_t>(columns, 1);
    terminal_rows_ = std::max<uint8_t>(rows, 1);
    if (terminal_rows_ < kRowsWith8x8Font) font_8x8_ = false;
    cover_shown_cells();
}

void IbmDisplay::start(uint8_t columns, uint8_t rows) {
    set_size(columns, rows);
    renderer_.start(load_terminal_caps(out_fd_), columns_, terminal_rows_);
}

void IbmDisplay::stop() {
    renderer_.stop();
}

void IbmDisplay::resize(uint8_t columns, uint8_t rows) {
    set_size(columns, rows);
    renderer_.resize(columns_, terminal_rows_);
}

// The rows shown: the terminal's, or 43 with the 8x8 font; never more than the 64 KB segment
// holds at the current width, so that every cell the editor addresses is in video memory.
uint8_t IbmDisplay::rows() const {
    const size_t fit = kVideoMemorySize / (2 * size_t(columns_));
    const size_t wanted = font_8x8_ ? kRowsWith8x8Font : terminal_rows_;
    return uint8_t(std::min(wanted, fit));
}

VideoMode IbmDisplay::get_video_mode() const {
    return VideoMode{mode_, columns_, rows()};
}

uint8_t* IbmDisplay::video_memory() {
    return video_.bytes;
}

void IbmDisplay::set_cursor_position(uint8_t row, uint8_t col) {
    cursor_row_ = row;
    cursor_col_ = col;
}

void IbmDisplay::scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                           uint8_t attribute) {
    scroll(top, left, bottom, right, attribute, true);
}

void IbmDisplay::scroll_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                             uint8_t attribute) {
    scroll(top, left, bottom, right, attribute, false);
}

// One line of the rectangle moves up (or down); the line that comes free is blank in
// `attribute`. Like the BIOS, a rectangle reaching past the screen is cut at its edge.
void IbmDisplay::scroll(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute,
                        bool up) {
    const int last_row = rows() - 1;
    const int last_col = columns_ - 1;
    const int r0 = top, r1 = std::min<int>(bottom, last_row);
    const int c0 = left, c1 = std::min<int>(right, last_col);
    if (r0 > r1 || c0 > c1) return;
    // The renderer scrolls its copy of the frame with the rows of a whole-width scroll: it takes
    // in what was stored before the rows move (where the marks say). Any other rectangle is
    // marked as stored into.
    const bool whole_rows = c0 == 0 && c1 == last_col;
    if (whole_rows) {
        renderer_.take_in(frame());
        writes_.clear();
    } else {
        writes_.mark_bytes(2 * size_t(r0) * columns_, 2 * size_t(r1 - r0 + 1) * columns_);
    }
    const size_t width = 2 * size_t(c1 - c0 + 1);
    auto cell = [&](int row) { return video_.bytes + 2 * (size_t(row) * columns_ + size_t(c0)); };
    if (whole_rows) { // whole rows lie one after the other: one move
        const size_t rows_moved = width * size_t(r1 - r0);
        if (up)
            std::memmove(cell(r0), cell(r0 + 1), rows_moved);
        else
            std::memmove(cell(r0 + 1), cell(r0), rows_moved);
    } else if (up) {
        for (int row = r0; row < r1; ++row) std::memmove(cell(row), cell(row + 1), width);
    } else {
        for (int row = r1; row > r0; --row) std::memmove(cell(row), cell(row - 1), width);
    }
    renderer::fill_cells(cell(up ? r1 : r0), width, kBlank, attribute);
    if (whole_rows) renderer_.note_scroll(r0, r1, up, attribute);
}

// A mode set leaves the 8x8 font, so the rows are the terminal's again; the cursor goes home
// with the terminal's own shape. Bit 7 keeps the video memory, otherwise it is cleared.
void IbmDisplay::set_video_mode(uint8_t mode) {
    mode_ = uint8_t(mode & ~kNoClearBit);
    font_8x8_ = false;
    if ((mode & kNoClearBit) == 0) {
        fill_blank(video_.bytes, 0, blank_to_);
        writes_.mark_bytes(0, blank_to_);
    }
    cursor_row_ = 0;
    cursor_col_ = 0;
    cursor_disabled_ = false;
    cursor_shape_ = CursorShape::terminal_default;
}

// The scan lines the cursor covers choose its shape: a few lines are an underline, more a
// block. Start lines past the end line wrap round the cell, which looks like a block too.
void IbmDisplay::set_cursor_type(uint8_t start_line, uint8_t end_line) {
    cursor_disabled_ = (start_line & kNoCursorBit) != 0;
    const int start = start_line & 0x1F;
    const int end = end_line & 0x1F;
    cursor_shape_ =
        (start > end || end - start + 1 >= 4) ? CursorShape::block : CursorShape::underline;
}

bool IbmDisplay::load_8x8_font() {
    if (terminal_rows_ < kRowsWith8x8Font) return false;
    font_8x8_ = true;
    cover_shown_cells();
    return true;
}

void IbmDisplay::flush() {
    renderer_.render(frame());
    writes_.clear();
}

DisplayFrame IbmDisplay::frame() {
    const uint8_t shown_rows = rows();
    DisplayFrame frame;
    frame.cells = video_.bytes;
    frame.columns = columns_;
    frame.rows = shown_rows;
    frame.cursor_row = cursor_row_;
    frame.cursor_col = cursor_col_;
    // A cursor set below the screen (as the editor hides it) is not shown.
    frame.cursor_visible = !cursor_disabled_ && cursor_row_ < shown_rows && cursor_col_ < columns_;
    frame.cursor_shape = cursor_shape_;
    frame.written = &writes_;
    return frame;
}

} // namespace jex
