// Shows the cells of the emulated IBM display on the user's terminal. It keeps a picture of what
// the terminal shows and sends only the difference: the cheapest cursor moves it can find,
// colours set only where they change, erase-to-end-of-line for trailing blanks, and region
// scrolls for the BIOS scrolls it was told about and for rows it finds moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/posix/terminal_caps.h"

namespace jex {

enum class CursorShape : uint8_t { terminal_default, underline, block };

// What the adapter shows: `rows` rows of `columns` cells (character, attribute) at `cells`, and
// the hardware cursor. Terminal rows and columns outside them are shown blank.
struct DisplayFrame {
    const uint8_t* cells;
    int columns;
    int rows;
    int cursor_row, cursor_col;
    bool cursor_visible;
    CursorShape cursor_shape;
};

class TerminalRenderer {
  public:
    explicit TerminalRenderer(int out_fd) : out_fd_(out_fd) {}
    ~TerminalRenderer() { stop(); }
    TerminalRenderer(const TerminalRenderer&) = delete;
    TerminalRenderer& operator=(const TerminalRenderer&) = delete;

    // Takes over a terminal of `columns` x `rows` cells: alternate screen, bracketed paste,
    // keypad mode, cleared.
    void start(TerminalCaps caps, int columns, int rows);
    // Clears the screen and gives the terminal back as it was.
    void stop();
    bool started() const { return started_; }
    const TerminalCaps& caps() const { return caps_; }
    // The terminal has a new size; the next render repaints everything.
    void resize(int columns, int rows);
    // Rows top..bottom (full width) were scrolled one line up or down, the new line blank in
    // `attribute`: a hint that the next render may show by scrolling the terminal. (Rows that
    // moved without a hint are found as well, at some cost.)
    void note_scroll(int top, int bottom, bool up, uint8_t attribute);
    // Brings the terminal up to date with `frame`, in one write.
    void render(const DisplayFrame& frame);

  private:
    enum class ColourMode : uint8_t { sixteen, eight, mono };
    struct PendingScroll {
        int top, bottom;
        int count;         // lines up, negative for down
        uint16_t fill_pen; // the pen of the lines that come in
    };
    struct OutputMark {
        size_t size;
        uint16_t pen;
        int row, col;
        size_t sgr_end, sgr_params;
    };

    void set_pens();
    uint32_t erased_key(uint16_t pen) const;
    uint16_t erase_pen(uint16_t wanted) const;
    uint16_t default_pen() const;
    void build_wanted(const DisplayFrame& frame);
    bool shift_possible() const;
    void repaint_all();
    void scroll_kept_frame(int top, int bottom, bool up, uint8_t attribute);
    int apply_scrolls(); // the number sent
    bool detect_shift(); // whether it sent one
    bool send_scroll(const PendingScroll& scroll, bool by_region);
    void shift_shown(const PendingScroll& scroll, uint32_t fill);
    bool cursor_shown(const DisplayFrame& frame) const;
    bool row_dirty(int row) const { return dirty_[size_t(row)].from < dirty_[size_t(row)].to; }
    void mark_dirty(int row, int from, int to);
    void mark_rows_dirty(int top, int bottom); // whole rows top..bottom
    void narrow_dirty(int row);                // to the cells that still differ
    bool row_changed(int row) const;
    void update_rows(const DisplayFrame& frame);
    void update_dirty_rows(const DisplayFrame& frame, const std::vector<int>& rows);
    void update_row(int row);
    const std::string& insert_one_cell() const { return insert_one_cell_; }
    void insert_if_shifted(int row, int from);
    bool erase_is_cheaper(int row, int col, int to) const;
    void put_cell(int row, int col);
    int put_ascii_run(int row, int col, int end);
    void write_glyph(size_t i);
    void append_glyph(uint8_t ch);
    void put_last_cell(int row, int col);
    void place_cursor(const DisplayFrame& frame);
    void move_to(int row, int col);
    // expand_cap of one of caps_' strings, remembered until the next start().
    const std::string& expanded(const std::string& cap, int p1, int p2 = 0) const;
    // One axis of a cursor move: `text` written `times` times, or (text null) the cells of
    // `through_row` from `through_from` to `through_to` written again; `cost` its length.
    struct AxisMove {
        const std::string* text = nullptr;
        int times = 0;
        size_t cost = 0;
        bool found = false;
        int through_row = 0, through_from = 0, through_to = 0;
    };
    void consider(AxisMove& best, const AxisMove& candidate) const;
    AxisMove vertical_move(int from, int to, bool after_cr) const;
    AxisMove horizontal_move(int row, int from, int to, size_t below) const;
    AxisMove write_through(int row, int from, int to) const;
    void append_move(const AxisMove& move);
    void set_pen(uint16_t pen);
    void append_sgr(const std::string& sgr);
    OutputMark mark() const;
    void roll_back(const OutputMark& m);
    void write_out();

    int out_fd_;
    bool started_ = false;
    TerminalCaps caps_;
    mutable std::unordered_map<uint64_t, std::string> expansions_; // see expanded()
    // The expansions looked up last, by a hash of their keys: most moves of a render use a few.
    struct RecentExpansion {
        uint64_t key = ~uint64_t(0);
        const std::string* text = nullptr;
    };
    static constexpr size_t kRecentExpansions = 256; // the 8 bits expanded() hashes a key to
    mutable RecentExpansion recent_[kRecentExpansions];
    int columns_ = 0, rows_ = 0;
    ColourMode colour_mode_ = ColourMode::mono;
    uint16_t pens_[256] = {};    // attribute -> terminal pen
    std::string foreground_[16]; // colour sequences by IBM colour
    std::string background_[16];
    std::string insert_one_cell_;   // inserting one blank cell at the cursor; empty if it cannot
    bool down1_feeds_line_ = false; // the one-line down move is a line feed
    bool wrap_disabled_ = false;    // auto-margin switched off while running
    bool avoid_last_cell_ = false;  // writing the bottom-right cell would scroll the screen

    std::vector<uint32_t> shown_; // what the terminal shows, as cell keys
    // By row, the columns [from, to) outside which the terminal shows the row as it should:
    // only they are compared and updated. Empty (from == to) where the whole row is right.
    struct DirtySpan {
        int16_t from = 0, to = 0;
    };
    std::vector<DirtySpan> dirty_;
    std::vector<uint32_t> wanted_; // what it should show
    std::vector<uint16_t> wanted_pen_;
    // The frame's cells as wanted_ was last built from them (empty: build it all again), and
    // that frame's size: rows whose cells are unchanged keep their wanted_ keys.
    std::vector<uint8_t> frame_cells_;
    int frame_columns_ = 0, frame_rows_ = 0;
    bool full_repaint_ = true;
    std::vector<PendingScroll> scrolls_;
    // Kept between renders so that a render allocates nothing: update_rows' rows, shift_possible's
    // votes, and update_dirty_rows' rows as shown and its first way's bytes and row updates.
    std::vector<int> update_list_;
    struct RowUpdate {
        OutputMark entry, exit; // the output before and after a row's update
    };
    std::vector<RowUpdate> row_updates_;   // update_dirty_rows' first way, by row
    mutable std::vector<int> shift_votes_; // shift_possible's
    std::vector<uint32_t> shown_before_, shown_in_order_;
    std::string in_order_;

    // The terminal's state as sent so far.
    uint16_t pen_ = 0;
    int cur_row_ = -1, cur_col_ = 0; // row -1: unknown; col == columns_: waiting to wrap
    int cursor_visible_ = -1;        // -1 unknown
    CursorShape shape_sent_ = CursorShape::terminal_default;

    std::string out_;
    size_t sgr_end_ = std::string::npos; // out_ ends with an SGR sequence that can take more
    size_t sgr_params_ = 0;              // where that sequence's parameters begin
};

} // namespace jex
