// Shows the cells of the emulated IBM display on the user's terminal. It keeps a picture of what
// the terminal shows and sends only the difference: the cheapest cursor moves it can find,
// colours set only where they change, erase-to-end-of-line for trailing blanks, and region
// scrolls for the BIOS scrolls it was told about and for rows it finds moved.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/output_buffer.h"
#include "platform/posix/row_store.h"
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
    // The parts of `cells` stored into since the last render (or take_in); only they can differ
    // from the frame as last taken in. Null: any cell may have changed.
    const VideoWrites* written = nullptr;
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
    // Takes in what changed in `frame` without sending anything yet, as the next render would
    // (before the frame's cells are scrolled, with the marks that go with them unscrolled).
    void take_in(const DisplayFrame& frame);
    // Brings the terminal up to date with `frame`, in one write.
    void render(const DisplayFrame& frame);

  private:
    enum class ColourMode : uint8_t { sixteen, eight, mono };
    struct PendingScroll {
        int top, bottom;
        int count;         // lines up, negative for down
        uint16_t fill_pen; // the pen of the lines that come in
    };
    struct DirtySpan {
        int16_t from = 0, to = 0;
    };
    static_assert(sizeof(DirtySpan) == 4, "four_spans_empty reads four spans as 16 bytes");
    // Whether the four spans from `spans` on are all {0, 0}, as most clean rows' are: one test
    // for four rows.
    static bool four_spans_empty(const DirtySpan* spans) {
        uint64_t four[2];
        std::memcpy(four, spans, sizeof four);
        return (four[0] | four[1]) == 0;
    }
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
    void take_in_row(const DisplayFrame& frame, int row, int from);
    void build_keys(int row, const uint8_t* __restrict cells, int from, int to, int inside);
    bool shift_possible() const;
    // The rows as shown by a signature of a few of their cells (equal rows have equal
    // signatures), made afresh for each search for moved rows: the rows as shown that may equal
    // a row as wanted are those in the chain from signature_heads_ through signature_next_ with
    // its signature.
    uint64_t row_signature(const uint32_t* keys) const;
    void index_shown_rows() const;
    int first_shown_like(uint64_t signature) const;
    int next_shown_like(int source, uint64_t signature) const;
    void repaint_all();
    void scroll_kept_frame(int top, int bottom, bool up, uint8_t attribute);
    int apply_scrolls(); // the number sent
    bool detect_shift(); // whether it sent one
    bool send_scroll(const PendingScroll& scroll, bool by_region);
    struct SentScroll;
    const SentScroll* kept_scroll(const PendingScroll& scroll, bool by_region) const;
    // send_scroll's bytes worked out: once for each scroll from each state (kept in
    // sent_scrolls_), so kept small rather than fast.
    [[gnu::cold]] bool work_out_scroll(const PendingScroll& scroll, bool by_region);
    void shift_shown(const PendingScroll& scroll, uint32_t fill);
    bool cursor_shown(const DisplayFrame& frame) const;
    bool row_dirty(int row) const { return dirty_[size_t(row)].from < dirty_[size_t(row)].to; }
    void mark_dirty(int row, int from, int to);
    static void widen(DirtySpan& span, int from, int to);
    void scroll_dirty_spans(int top, int bottom, bool up);
    void end_scrolled_dirty();
    void mark_rows_dirty(int top, int bottom); // whole rows top..bottom
    void narrow_dirty(int row);                // to the cells that still differ
    bool row_changed(int row) const {
        const DirtySpan span = dirty_[size_t(row)];
        if (span.from >= span.to) return false;
        const uint32_t* const wanted = wanted_.row(row);
        return !std::equal(wanted + span.from, wanted + span.to, shown_.row(row) + span.from);
    }
    void update_rows(const DisplayFrame& frame);
    void update_dirty_rows(const DisplayFrame& frame, const std::vector<int>& rows);
    struct RowUpdate;
    bool update_row(int row, RowUpdate* record = nullptr, const RowUpdate* follow = nullptr);
    bool erase_to_end(int row, int col, int to, int trailing);
    void update_rest(int row, int col, int to, int trailing);
    bool same_state(const OutputMark& m) const;
    const std::string& insert_one_cell() const { return insert_one_cell_; }
    int shift_column(int row, int from, int to) const;
    void insert_cell(int row, int col);
    void insert_shown_cell(int row, int col);
    int trailing_blanks(int row, int from, int to) const;
    static int next_changed(const uint32_t* shown, const uint32_t* wanted, int col, int to);
    bool erase_is_cheaper(int row, int col, int to) const;
    // Out of line: a copy in each caller would make the code every render runs larger.
    [[gnu::noinline]] void put_cell(int row, int col);
    int put_ascii_run(int row, int col, int end);
    uint16_t wanted_pen(int row, int col) const;
    void write_glyph(int row, int col);
    void append_glyph(uint8_t ch);
    void put_last_cell(int row, int col);
    void place_cursor(const DisplayFrame& frame);
    void move_to(int row, int col);
    // A move of the cursor as move_to would make it, and its length in bytes. after_cr: `beaten`
    // is the length of the best way before it, which its horizontal part was costed against.
    struct PlannedMove {
        enum Way : uint8_t { stay, forward, absolute, relative, after_cr } way = stay;
        size_t cost = 0;
        size_t beaten = 0;
    };
    PlannedMove plan_move(int from_row, int from_col, uint16_t pen, int row, int col) const {
        if (from_row == row && from_col == col) return {};
        return plan_moving(from_row, from_col, pen, row, col);
    }
    PlannedMove plan_moving(int from_row, int from_col, uint16_t pen, int row, int col) const {
        // A move that may write over cells (forward by up to kWriteThroughMax cells, from its
        // column or after a CR) depends on them and on the pen; any other only on its ends,
        // and is kept by them.
        const bool over_cells = (col > from_col && col - from_col <= kWriteThroughMax) ||
                                (col > 0 && col <= kWriteThroughMax);
        if (over_cells) return work_out_move(from_row, from_col, pen, row, col);
        const uint64_t key = uint64_t(uint16_t(from_row)) << 48 |
                             uint64_t(uint16_t(from_col)) << 32 | uint64_t(uint16_t(row)) << 16 |
                             uint16_t(col);
        KeptMove& kept = kept_moves_[(key * 0x9E3779B97F4A7C15ull) >> 58];
        if (kept.key != key) kept = {key, work_out_move(from_row, from_col, pen, row, col)};
        return kept.move;
    }
    PlannedMove work_out_move(int from_row, int from_col, uint16_t pen, int row, int col) const;
    // Gaps up to this many unchanged cells may be written over instead of moved across.
    static constexpr int kWriteThroughMax = 16;
    // plan_moving's moves that write over no cells, kept until the next resize: they depend on
    // nothing but their ends and the terminal's strings.
    struct KeptMove {
        uint64_t key = ~uint64_t(0); // the move's ends packed; all ones: none kept here
        PlannedMove move;
    };
    mutable KeptMove kept_moves_[64]; // by the top 6 bits of a hash of the key
    void append_planned_move(const PlannedMove& move, int row, int col) {
        if (move.way != PlannedMove::stay) append_moving(move, row, col);
    }
    void append_moving(const PlannedMove& move, int row, int col);
    // expand_cap of one of caps_' strings, remembered until the next start().
    const std::string& expanded(const std::string& cap, int p1, int p2 = 0) const;
    // One axis of a cursor move and its length: `text` written `count` times (repeat), `text`
    // expanded with `count` (expand), or the cells up to the target written again (through).
    struct AxisMove {
        enum Kind : uint8_t { none, stay, repeat, expand, through } kind = none; // none: no way
        const std::string* text = nullptr;
        int count = 0;
        size_t cost = 0;
        bool found() const { return kind != none; }
    };
    void learn_address_form();
    size_t address_length(int row, int col) const;
    void append_address(int row, int col);
    AxisMove vertical_move(int from, int to, bool after_cr) const;
    AxisMove horizontal_move(int row, int from, int to, size_t below) const;
    // Lengths of moves kept by count or target, for every count and target on the screen, made
    // by learn_move_costs at start and on a resize: the shorter counted move along each relative
    // direction, and row and column addressing; kNoCost where there is none.
    // Costing a move looks them up; only the move chosen is worked out (vertical_move,
    // horizontal_move), from them too.
    enum CostTable : uint8_t {
        cost_up,
        cost_down,
        cost_down_no_feed,
        cost_left,
        cost_right,
        cost_row,
        cost_column,
        kCostTables
    };
    static constexpr uint16_t kNoCost = 0x3FFF;
    std::vector<uint16_t> move_costs_; // [kCostTables][cost_stride_]
    size_t cost_stride_ = 0;
    void learn_move_costs();
    size_t move_cost(CostTable which, int n) const {
        return move_costs_[size_t(which) * cost_stride_ + size_t(n)];
    }
    AxisMove counted_move(CostTable direction, const std::string* one, const std::string& many,
                          int n) const;
    void consider_address(AxisMove& best, CostTable table, const std::string& cap, int to) const;
    size_t horizontal_cost(int row, int from, int to, size_t below, uint16_t pen) const;
    AxisMove write_through(int row, int from, int to, uint16_t pen) const;
    void append_move(const AxisMove& move, int row, int from, int to);
    void set_pen(uint16_t pen);
    size_t pen_change_length(uint16_t from, uint16_t to); // defined with pen_changes_
    size_t work_out_pen_change(uint16_t from, uint16_t to);
    void append_pen_change(uint16_t pen);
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
    // The cursor address when it is literal bytes and decimal parameters only (most
    // terminals'): it is written, and its length worked out, without expanding it. It is
    // `count` pieces of literal bytes (up to 8, in `bytes`), each followed by a parameter (the
    // row, 0, or the column, 1, counted from 0 or, incremented, from 1), and a last piece.
    struct AddressForm {
        bool plain = false;
        static constexpr int kMaxParams = 4;
        static constexpr size_t kMaxPiece = 8;
        struct Piece {
            uint64_t bytes = 0;
            uint8_t size = 0;
            uint8_t which = 0;
            uint8_t increment = 0;
        };
        Piece pieces[kMaxParams + 1];
        int count = 0;
        size_t literal = 0; // the bytes of every piece
    };
    static AddressForm parse_form(const std::string& cap);
    static size_t form_digits(const AddressForm& form, int which, int value);
    AddressForm address_form_;
    // With a plain cursor address, the digits of its row parameters by row, then of its column
    // parameters by column: its length is address_form_.literal and one of each. Made by
    // learn_address_form at start and on a resize; empty where the address is not plain.
    std::vector<uint8_t> address_digits_;
    // Where the address is the row's part then the column's (as most are): its bytes up to the
    // column's digits by row, and from them on by column. Made with address_digits_; empty
    // where the form is another.
    struct AddressPart {
        char bytes[24] = {};
        uint8_t size = 0;
    };
    std::vector<AddressPart> address_rows_, address_columns_;
    static size_t append_piece(char* text, size_t n, const AddressForm::Piece& piece);
    static size_t append_number(char* text, size_t n, unsigned value);
    // What set_pen appends to change the pen, by the pens before and after, where it does not
    // merge with an attribute sequence just before: the bytes, and where the parameters of the
    // attribute sequence they end with begin (kNoSgr: they end in none). A change costs the
    // same at every render, and most renders make the same few. Kept until the next start().
    static constexpr size_t kNoSgr = std::string::npos;
    struct PenChange {
        uint32_t pens = ~uint32_t(0); // before << 16 | after
        std::string text;
        size_t params = kNoSgr;
    };
    static constexpr size_t kPenChanges = 64;
    std::vector<PenChange> pen_changes_; // kPenChanges of them, made by start()
    PenChange& pen_change(uint32_t pens) {
        return pen_changes_[(pens * 0x9E3779B1u) >> 26]; // the top 6 bits
    }
    int columns_ = 0, rows_ = 0;
    ColourMode colour_mode_ = ColourMode::mono;
    uint16_t pens_[256] = {}; // attribute -> terminal pen
    uint32_t pen_keys_[256] =
        {}; // attribute -> the key of a character in its pen, less the character
    uint32_t blank_keys_[256] = {}; // attribute -> the key of a blank in its pen
    std::string foreground_[16];    // colour sequences by IBM colour
    std::string background_[16];
    std::string insert_one_cell_;   // inserting one blank cell at the cursor; empty if it cannot
    bool down1_feeds_line_ = false; // the one-line down move is a line feed
    bool wrap_disabled_ = false;    // auto-margin switched off while running
    bool avoid_last_cell_ = false;  // writing the bottom-right cell would scroll the screen

    RowStore<uint32_t> shown_; // what the terminal shows, as cell keys
    // By row, the columns [from, to) outside which the terminal shows the row as it should:
    // only they are compared and updated. Empty (from == to) where the whole row is right.
    std::vector<DirtySpan> dirty_;
    // The spans once the terminal is scrolled by the scrolls noted since the last render (all of
    // rows scrolled_top_..scrolled_bottom_, scrolled_count_ lines up, negative for down); valid
    // until the render sends them or where the notes were of other regions.
    std::vector<DirtySpan> scrolled_dirty_;
    bool scrolled_dirty_valid_ = false;
    int scrolled_top_ = 0, scrolled_bottom_ = 0, scrolled_count_ = 0;
    RowStore<uint32_t> wanted_; // what it should show
    // The frame's cells as wanted_ was last built from them (empty: build it all again), and
    // that frame's size: rows whose cells are unchanged keep their wanted_ keys, and a wanted
    // cell's pen is its attribute's here (wanted_pen).
    RowStore<uint8_t> frame_cells_;
    int frame_columns_ = 0, frame_rows_ = 0;
    bool full_repaint_ = true;
    std::vector<PendingScroll> scrolls_;
    // Kept between renders so that a render allocates nothing: update_rows' rows, shift_possible's
    // votes, and update_dirty_rows' rows as shown and its first way's bytes and row updates.
    std::vector<int> update_list_;
    // A row's update in update_dirty_rows' first way: the output before it, after its first
    // changed cell (`checkpoint`, with the column the update goes on from; -1: none) and at its
    // end; and what
    // it found in the row's cells: the first changed cell (-1: the row is right), where a cell
    // is inserted (-1: nowhere) and where its trailing blanks begin. From the state after the
    // first cell on, the rest of a row's update depends on nothing else.
    struct RowUpdate {
        OutputMark entry{}, checkpoint{}, exit{};
        int checkpoint_col = -1;
        int first_col = -1, insert_at = -1, trailing = 0;
        DirtySpan span{};                // the row's dirty span before the first way
        const uint32_t* saved = nullptr; // its cells in that span as shown then
    };
    bool replay_first_cell(int row, const RowUpdate& first);
    std::vector<RowUpdate> row_updates_; // update_dirty_rows' first way, by row
    struct CursorState {
        int row, col;
        uint16_t pen;
    };
    // A row's update worked out once for both ways (plan_rows): where a cell is inserted (-1:
    // nowhere), the first changed cell, its key, character and glyph's length and its pen, the
    // span and trailing blanks its update looked at, its bytes after the first cell (in rests_)
    // and the state they leave; pen_follows: the first cell is blank and the only one, and the
    // pen after it is the one in force where the blank looks right in it. And its first move in
    // each way, as costed, and in the first way the state it began in, its length and the state
    // it left.
    struct RowPlan {
        int row = 0, insert_at = -1, first_col = 0, to = 0, trailing = 0;
        uint32_t key = 0;
        uint8_t ch = 0, glyph_size = 0;
        bool pen_follows = false;
        uint16_t pen = 0;
        size_t rest_at = 0, rest_size = 0;
        int exit_row = 0, exit_col = 0;
        uint16_t exit_pen = 0;
        PlannedMove move_in_order, move_saved;
        CursorState entry_in_order{}, exit_in_order{};
        size_t length_in_order = 0;
    };
    bool plan_rows(const std::vector<int>& rows);
    size_t planned_row_length(const RowPlan& plan, CursorState& from, PlannedMove& move);
    void write_planned_row(const RowPlan& plan, const PlannedMove& move);
    void write_planned_ways(const DisplayFrame& frame);
    std::vector<RowPlan> row_plans_; // plan_rows', by row of update_dirty_rows
    OutputBuffer rests_;
    mutable std::vector<int> shift_votes_;     // shift_possible's
    mutable std::vector<int> dirty_list_;      // shift_possible's rows marked dirty
    mutable std::vector<uint64_t> signatures_; // index_shown_rows': by row as shown
    mutable std::vector<int> signature_heads_, signature_next_;
    static constexpr int kSignatureColumns = 8;
    mutable int signature_columns_[kSignatureColumns] = {}; // set by index_shown_rows
    // The index was made by the shift_possible that detect_shift follows (shown_ has not changed
    // since); detect_shift takes it and clears this.
    mutable bool shown_indexed_ = false;
    std::vector<uint32_t> shown_before_, shown_in_order_;
    std::vector<uint8_t> redone_; // by row of update_dirty_rows: worked out again the second way
    std::string in_order_;
    // The last scroll sent each way (by region, by lines), from the state it began in: the same
    // scroll from the same cursor and pen (with no attribute sequence before it to merge with)
    // comes out the same, as it does after every key that moves the text a line. Its moves go
    // to column 0, which cost the same whatever the cells show. Forgotten at start and resize.
    struct SentScroll {
        bool known = false, sent = false;
        int top = 0, bottom = 0, count = 0;
        uint16_t fill_pen = 0;
        int from_row = 0, from_col = 0;
        uint16_t from_pen = 0;
        int row = 0, col = 0;
        uint16_t pen = 0;
        std::string bytes;
    };
    SentScroll sent_scrolls_[2];

    // The terminal's state as sent so far.
    uint16_t pen_ = 0;
    int cur_row_ = -1, cur_col_ = 0; // row -1: unknown; col == columns_: waiting to wrap
    int cursor_visible_ = -1;        // -1 unknown
    CursorShape shape_sent_ = CursorShape::terminal_default;

    OutputBuffer out_;
    size_t sgr_end_ = std::string::npos; // out_ ends with an SGR sequence that can take more
    size_t sgr_params_ = 0;              // where that sequence's parameters begin
};

// The length of what set_pen appends to change the pen from `from` to `to` where no attribute
// sequence ends the output: kept in pen_changes_ once worked out.
inline size_t TerminalRenderer::pen_change_length(uint16_t from, uint16_t to) {
    if (from == to) return 0;
    const uint32_t pens = uint32_t(from) << 16 | to;
    const PenChange& known = pen_change(pens);
    return known.pens == pens ? known.text.size() : work_out_pen_change(from, to);
}

} // namespace jex
