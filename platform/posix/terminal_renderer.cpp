// The renderer's frame: taking over and giving back the terminal, the picture of what it shows,
// and each render's row updates, cells and cursor.
#include "platform/posix/terminal_renderer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/posix/renderer_cells.h"
#include "platform/posix/write_all.h"

namespace jex {

using namespace renderer;

namespace {

// Restoring the cursor with this (DECRC) restores its colours and attributes as well.
constexpr std::string_view kDecRestoreCursor = "\0338"; // ESC 8
// Moved runs of rows looked for in one render.
constexpr int kShiftPasses = 3;
// Rows marked dirty up to which shift_possible tries every row as shown for each.
constexpr int kFewVoters = 4;

// IBM colour order (bit 0 blue, bit 2 red) to ANSI order (bit 0 red, bit 2 blue).
int ansi_colour(int c) {
    return (c & 8) | (c & 1) << 2 | (c & 2) | (c & 4) >> 2;
}

// How light a colour looks, for terminals without colours: black, dim, light.
int lightness(int c) {
    if (c == 0) return 0;
    if (c == 7 || c > 8) return 2;
    return 1;
}

// Rows of `n` two-byte cells that differ somewhere: the first cell that differs, and one past
// the last. Compared four cells at a time.
uint64_t four_cells(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool same_cell(const uint8_t* a, const uint8_t* b, int col) {
    return a[2 * col] == b[2 * col] && a[2 * col + 1] == b[2 * col + 1];
}

int first_difference(const uint8_t* a, const uint8_t* b, int n) {
    int col = 0;
    while (col + 4 <= n && four_cells(a + 2 * col) == four_cells(b + 2 * col)) col += 4;
    while (same_cell(a, b, col)) ++col;
    return col;
}

int end_of_difference(const uint8_t* a, const uint8_t* b, int n) {
    int end = n;
    while (end >= 4 && four_cells(a + 2 * (end - 4)) == four_cells(b + 2 * (end - 4))) end -= 4;
    while (same_cell(a, b, end - 1)) --end;
    return end;
}

// The cells of a run that are in the pen in force (bit k: cell k) and those shown right, of
// `n` cells (up to 32), with the characters of the keys put in `bytes`; run_masks_16 does 16.
// `shift` and `blank` are put_ascii_run's.
struct RunMasks {
    uint32_t in_pen;
    uint32_t right;
};

RunMasks run_masks(const uint32_t* wanted, const uint32_t* shown, int n, uint32_t shift,
                   uint32_t blank, char* bytes) {
    RunMasks masks{0, 0};
    for (int k = 0; k < n; ++k) {
        const uint32_t key = wanted[k];
        if (int32_t(key + shift) < int32_t(0x80000000u + 0x5Fu) || key == blank)
            masks.in_pen |= 1u << k;
        if (shown[k] == key) masks.right |= 1u << k;
        bytes[k] = char(key & 0xFF);
    }
    return masks;
}

[[gnu::always_inline]] inline RunMasks run_masks_16(const uint32_t* wanted, const uint32_t* shown,
                                                    uint32_t shift, uint32_t blank, char* bytes) {
#if defined(__SSE2__)
    const __m128i shifts = _mm_set1_epi32(int32_t(shift));
    const __m128i tops = _mm_set1_epi32(int32_t(0x80000000u + 0x5Fu));
    const __m128i blanks = _mm_set1_epi32(int32_t(blank));
    const __m128i low_bytes = _mm_set1_epi32(0xFF);
    __m128i in_pen[4], right[4], chars[4];
    for (int i = 0; i < 4; ++i) {
        const __m128i keys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wanted + 4 * i));
        const __m128i shown_keys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shown + 4 * i));
        in_pen[i] = _mm_or_si128(_mm_cmplt_epi32(_mm_add_epi32(keys, shifts), tops),
                                 _mm_cmpeq_epi32(keys, blanks));
        right[i] = _mm_cmpeq_epi32(keys, shown_keys);
        chars[i] = _mm_and_si128(keys, low_bytes);
    }
    // Each cell's all-ones or zero, narrowed to a byte, then to a bit.
    auto bits = [](const __m128i* v) {
        return uint32_t(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]))));
    };
    const __m128i narrowed =
        _mm_packus_epi16(_mm_packs_epi32(chars[0], chars[1]), _mm_packs_epi32(chars[2], chars[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), narrowed);
    return {bits(in_pen), bits(right)};
#else
    return run_masks(wanted, shown, 16, shift, blank, bytes);
#endif
}

// The keys of cells from..to-1 as if each were in `attribute`, whose keys of a character and of
// a blank are `pen_key` and `blank_key`: true if each is in it. Eight cells at a time, the last
// eight overlapping those before; false, with nothing built, where there are fewer than eight or
// the processor has not the vector operations (build_keys takes them one by one then).
bool keys_in_one_attribute(const uint8_t* cells, int from, int to, uint32_t pen_key,
                           uint32_t blank_key, unsigned attribute, uint32_t* keys) {
#if defined(__SSE2__)
    if (to - from >= 8) {
        const __m128i attributes = _mm_set1_epi16(int16_t(attribute << 8));
        const __m128i high_bytes = _mm_set1_epi16(int16_t(0xFF00));
        const __m128i low_bytes = _mm_set1_epi16(0x00FF);
        const __m128i but_space_bit = _mm_set1_epi16(0x00DF); // 00h and 20h are blank
        const __m128i pens = _mm_set1_epi32(int32_t(pen_key));
        const __m128i blanks = _mm_set1_epi32(int32_t(blank_key));
        const __m128i zero = _mm_setzero_si128();
        __m128i others = zero;
        auto eight = [&](int col) {
            const __m128i words =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 2 * col));
            others =
                _mm_or_si128(others, _mm_xor_si128(_mm_and_si128(words, high_bytes), attributes));
            const __m128i chars = _mm_and_si128(words, low_bytes);
            const __m128i blank = _mm_cmpeq_epi16(_mm_and_si128(words, but_space_bit), zero);
            auto four = [&](__m128i four_chars, __m128i four_blank) {
                return _mm_or_si128(_mm_andnot_si128(four_blank, _mm_or_si128(four_chars, pens)),
                                    _mm_and_si128(four_blank, blanks));
            };
            __m128i* const to_keys = reinterpret_cast<__m128i*>(keys + col);
            _mm_storeu_si128(
                to_keys, four(_mm_unpacklo_epi16(chars, zero), _mm_unpacklo_epi16(blank, blank)));
            _mm_storeu_si128(to_keys + 1, four(_mm_unpackhi_epi16(chars, zero),
                                               _mm_unpackhi_epi16(blank, blank)));
        };
        for (int col = from; col + 8 <= to; col += 8) eight(col);
        if ((to - from) % 8 != 0) eight(to - 8);
        return _mm_movemask_epi8(_mm_cmpeq_epi8(others, zero)) == 0xFFFF;
    }
#else
    (void)cells, (void)from, (void)to, (void)pen_key, (void)blank_key, (void)attribute, (void)keys;
#endif
    return false;
}

} // namespace

void TerminalRenderer::start(TerminalCaps caps, int columns, int rows) {
    if (started_) stop();
    caps_ = std::move(caps);
    expansions_.clear();
    std::fill(std::begin(recent_), std::end(recent_), RecentExpansion{});
    pen_changes_.assign(kPenChanges, PenChange{});
    set_pens();
    down1_feeds_line_ = caps_.down1.find('\n') != std::string::npos;
    // ich1, or ich with a count of one; empty when the terminal cannot insert a cell.
    insert_one_cell_ =
        !caps_.insert_char1.empty() ? caps_.insert_char1 : expanded(caps_.insert_char, 1);
    wrap_disabled_ = caps_.auto_margin && !caps_.wrap_glitch && !caps_.wrap_off.empty();
    avoid_last_cell_ = caps_.auto_margin && !caps_.wrap_glitch && caps_.wrap_off.empty();
    started_ = true;
    resize(columns, rows);

    out_.clear();
    sgr_end_ = std::string::npos;
    out_ += caps_.enter_alternate;
    out_ += caps_.paste_on;
    out_ += caps_.keypad_on;
    if (wrap_disabled_) out_ += caps_.wrap_off;
    out_ += caps_.attributes_off;
    out_ += caps_.clear;
    pen_ = default_pen();
    cur_row_ = 0;
    cur_col_ = 0;
    cursor_visible_ = -1;
    shape_sent_ = CursorShape::terminal_default;
    write_out();
}

void TerminalRenderer::stop() {
    if (!started_) return;
    out_.clear();
    out_ += caps_.attributes_off;
    out_ += caps_.clear;
    out_ += caps_.cursor_normal;
    if (shape_sent_ != CursorShape::terminal_default)
        out_ += caps_.cursor_style_reset.empty() ? expand_cap(caps_.cursor_style, 0)
                                                 : caps_.cursor_style_reset;
    if (wrap_disabled_) out_ += caps_.wrap_on;
    out_ += caps_.keypad_off;
    out_ += caps_.paste_off;
    out_ += caps_.leave_alternate;
    write_out();
    started_ = false;
}

void TerminalRenderer::resize(int columns, int rows) {
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    shown_.assign(rows_, size_t(columns_), kUnknownCell);
    dirty_.assign(size_t(rows_), DirtySpan{0, int16_t(columns_)});
    dirty_list_.assign(size_t(rows_), 0);
    wanted_.assign(rows_, size_t(columns_), 0);
    frame_cells_.clear();
    scrolls_.clear();
    for (SentScroll& sent : sent_scrolls_) sent.known = false;
    for (KeptMove& kept : kept_moves_) kept = {};
    end_scrolled_dirty();
    full_repaint_ = true;
    if (!started_) return;
    learn_address_form();
    learn_move_costs();
}

void TerminalRenderer::render(const DisplayFrame& frame) {
    if (!started_) return;
    out_.clear();
    sgr_end_ = std::string::npos;
    build_wanted(frame);
    if (full_repaint_) {
        repaint_all();
    } else {
        apply_scrolls();
        end_scrolled_dirty();
        // A shift needs at least two rows to vote for it.
        for (int pass = 0; pass < kShiftPasses && shift_possible() && detect_shift(); ++pass) {
        }
    }
    scrolls_.clear();
    end_scrolled_dirty();
    update_rows(frame);
    place_cursor(frame);
    write_out();
}

void TerminalRenderer::take_in(const DisplayFrame& frame) {
    if (started_) build_wanted(frame);
}

bool TerminalRenderer::cursor_shown(const DisplayFrame& frame) const {
    return frame.cursor_visible && frame.cursor_row >= 0 && frame.cursor_row < rows_ &&
           frame.cursor_col >= 0 && frame.cursor_col < columns_;
}

void TerminalRenderer::end_scrolled_dirty() {
    scrolled_dirty_valid_ = false;
    scrolled_count_ = 0;
}

void TerminalRenderer::mark_dirty(int row, int from, int to) {
    if (scrolled_dirty_valid_) widen(scrolled_dirty_[size_t(row)], from, to);
    widen(dirty_[size_t(row)], from, to);
}

void TerminalRenderer::widen(DirtySpan& span, int from, int to) {
    if (span.from >= span.to) {
        span = {int16_t(from), int16_t(to)};
        return;
    }
    span.from = int16_t(std::min<int>(span.from, from));
    span.to = int16_t(std::max<int>(span.to, to));
}

void TerminalRenderer::mark_rows_dirty(int top, int bottom) {
    for (int row = top; row <= bottom; ++row) dirty_[size_t(row)] = {0, int16_t(columns_)};
}

void TerminalRenderer::narrow_dirty(int row) {
    DirtySpan& span = dirty_[size_t(row)];
    const uint32_t* const shown = shown_.row(row);
    const uint32_t* const wanted = wanted_.row(row);
    int to = span.to;
    const int from = span.from < to ? next_changed(shown, wanted, span.from, to) : to;
    if (from >= to) {
        span = {};
        return;
    }
    while (shown[to - 1] == wanted[to - 1]) --to; // the cell at `from` differs
    span = {int16_t(from), int16_t(to)};
}

// Brings every row up to date and the cursor where the frame wants it. In row order, with the
// cursor placed after the rows; or, where that comes out shorter, the cursor's row first, the
// cursor placed there and saved (sc), the other rows, and the cursor restored (rc): a change
// far from the cursor, such as the status line after every key, then needs no move back and,
// where restoring the cursor restores the colours, no colour change back either. Only rows
// marked dirty can differ from what the terminal shows.
void TerminalRenderer::update_rows(const DisplayFrame& frame) {
    // Rows that may differ and do (a row that does not is left as it is).
    std::vector<int>& rows = update_list_;
    rows.clear();
    for (int row = 0; row < rows_; ++row) {
        // Four rows at a time where their spans are all empty ({0, 0}, as narrow_dirty leaves
        // them), as most are.
        if (row + 4 <= rows_ && four_spans_empty(dirty_.data() + row)) {
            row += 3;
            continue;
        }
        if (!row_dirty(row)) continue;
        narrow_dirty(row);
        if (row_dirty(row)) rows.push_back(row);
    }
    update_dirty_rows(frame, rows);
    for (const int row : rows) {
        if (row_dirty(row))
            narrow_dirty(row);
        else
            dirty_[size_t(row)] = {}; // as narrow_dirty leaves it (a planned row is left so)
    }
}

void TerminalRenderer::update_dirty_rows(const DisplayFrame& frame, const std::vector<int>& rows) {
    const int cursor_row = cursor_shown(frame) ? frame.cursor_row : -1;
    bool others = false;
    // Every row in `rows` differs from what the terminal shows (update_rows' list).
    for (const int row : rows) others = others || row != cursor_row;
    if (cursor_row < 0 || !others || caps_.cursor_save.empty() || caps_.cursor_restore.empty()) {
        for (const int row : rows) update_row(row);
        return;
    }
    // Where an attribute sequence ends the output, a row's first pen change could merge with
    // it: the planned rows do not take that into account.
    if (sgr_end_ != out_.size() && plan_rows(rows)) {
        write_planned_ways(frame);
        return;
    }
    // The cells of each row's dirty span as shown before the first way (outside it the row is
    // shown as wanted), and the span: what the second way starts from where it works a row out
    // again. The rows the first way left, where the second way worked them out again, to go
    // back to them if the first is shorter.
    const size_t width = size_t(columns_);
    const size_t row_bytes = width * sizeof(uint32_t);
    auto shown_row = [&](size_t k) { return shown_.row(rows[k]); };
    shown_before_.resize(rows.size() * width);
    uint32_t* saved = shown_before_.data();
    redone_.assign(rows.size(), 0);

    const OutputMark start = mark();
    std::vector<RowUpdate>& updates = row_updates_;
    updates.assign(rows.size(), RowUpdate{});
    for (size_t k = 0; k < rows.size(); ++k) {
        RowUpdate& update = updates[k];
        update.span = dirty_[size_t(rows[k])];
        update.saved = saved;
        saved = std::copy(shown_row(k) + update.span.from, shown_row(k) + update.span.to, saved);
        update.entry = mark();
        update_row(rows[k], &update);
        update.exit = mark();
    }
    move_to(frame.cursor_row, frame.cursor_col);
    const OutputMark in_order_end = mark();
    std::string& in_order = in_order_;
    in_order.assign(out_, start.size);
    roll_back(start);

    // A row whose update begins in the state it began in in the first way, or reaches the state
    // it had after its first cell there, goes on as it did there: the rest of its bytes and its
    // cells are taken from the first way. (Not from the beginning where an attribute sequence
    // just before could take in the row's first one: that would change bytes before the row's.)
    // A row that does neither is worked out again from its cells and span as they were before.
    auto update_as_before = [&](size_t k) {
        const RowUpdate& first = updates[k];
        const bool same_start = first.entry.sgr_end != first.entry.size &&
                                sgr_end_ != out_.size() && cur_row_ == first.entry.row &&
                                cur_col_ == first.entry.col && pen_ == first.entry.pen;
        if (!same_start && !replay_first_cell(rows[k], first)) {
            uint32_t* const cells = shown_row(k);
            const uint32_t* const wanted = wanted_.row(rows[k]);
            shown_in_order_.resize(rows.size() * width);
            std::memcpy(shown_in_order_.data() + k * width, cells, row_bytes);
            const DirtySpan span = first.span;
            std::copy(first.saved, first.saved + (span.to - span.from), cells + span.from);
            std::copy(wanted + span.to, wanted + width, cells + span.to);
            dirty_[size_t(rows[k])] = span;
            redone_[k] = 1;
            if (!update_row(rows[k], nullptr, &first)) return;
            std::memcpy(cells, shown_in_order_.data() + k * width, row_bytes);
        }
        const OutputMark& from = same_start ? first.entry : first.checkpoint;
        const size_t at = out_.size();
        out_.append(in_order, from.size - start.size, first.exit.size - from.size);
        cur_row_ = first.exit.row;
        cur_col_ = first.exit.col;
        pen_ = first.exit.pen;
        const bool ends_in_sgr = first.exit.sgr_end == first.exit.size;
        sgr_end_ = ends_in_sgr ? out_.size() : std::string::npos;
        if (ends_in_sgr) sgr_params_ = at + first.exit.sgr_params - from.size;
    };
    const size_t cursor_k = size_t(std::find(rows.begin(), rows.end(), cursor_row) - rows.begin());
    if (cursor_k < rows.size()) update_as_before(cursor_k);
    move_to(frame.cursor_row, frame.cursor_col);
    const uint16_t saved_pen = pen_;
    out_ += caps_.cursor_save;
    for (size_t k = 0; k < rows.size(); ++k)
        if (k != cursor_k) update_as_before(k);
    out_ += caps_.cursor_restore;
    sgr_end_ = std::string::npos;
    cur_row_ = frame.cursor_row;
    cur_col_ = frame.cursor_col;
    // The DEC sequence restores the colours and attributes with the cursor; others may not.
    pen_ = caps_.cursor_restore == kDecRestoreCursor ? saved_pen : kPenUnknown;
    if (out_.size() - start.size < in_order.size()) return;

    roll_back(start);
    out_ += in_order;
    roll_back(in_order_end);
    for (size_t k = 0; k < rows.size(); ++k)
        if (redone_[k] != 0)
            std::memcpy(shown_row(k), shown_in_order_.data() + k * width, row_bytes);
}

// The second way's update of a row the first way updated (`first`), up to and with its first
// changed cell, from the state in force: as update_row would write it, without its cells, which
// are those the first way left (the cells before the first changed one as they were, that one
// as wanted). True if it ends in the state the first way had there, from which the rest goes
// as it went; false, with nothing written, where it does not or where the first cell could be
// written otherwise from another state (by an erase, or as the bottom-right cell).
bool TerminalRenderer::replay_first_cell(int row, const RowUpdate& first) {
    const int col = first.first_col;
    if (col < 0 || first.checkpoint_col != col || col >= first.trailing) return false;
    if (avoid_last_cell_ && col == columns_ - 1 && row == rows_ - 1) return false;
    const OutputMark before = mark();
    if (first.insert_at >= 0) {
        move_to(row, first.insert_at);
        out_ += insert_one_cell();
    }
    put_cell(row, col);
    if (same_state(first.checkpoint)) return true;
    roll_back(before);
    return false;
}

// The rows' updates worked out once, where each one's bytes after its first changed cell are
// the same from whatever state it begins in: that cell is not blank, so that the pen after it is
// its own (or it is the only changed cell, so that nothing follows it), it is not in trailing
// blanks an erase could take (which depends on the pen in force), and it is not the
// bottom-right cell written by insertion. Each row's first move, its pen change and its first
// cell are what depend on the state; the rest (with its cells) is kept in rests_. False, with
// nothing changed, where a row does not qualify.
bool TerminalRenderer::plan_rows(const std::vector<int>& rows) {
    std::vector<RowPlan>& plans = row_plans_;
    plans.resize(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        RowPlan& plan = plans[k];
        const int row = rows[k];
        const uint32_t* const shown = shown_.row(row);
        const uint32_t* const wanted = wanted_.row(row);
        const int from = dirty_[size_t(row)].from;
        plan.row = row;
        plan.to = dirty_[size_t(row)].to;
        plan.insert_at = shift_column(row, from, plan.to);
        if (plan.insert_at >= 0) {
            plan.first_col = plan.insert_at; // the cell inserted there differs
            plan.to = plan.insert_at + 1;    // and the cells after it are shown right
        } else {
            plan.first_col = next_changed(shown, wanted, from, plan.to);
        }
        plan.trailing = trailing_blanks(row, from, plan.to);
        const int col = plan.first_col;
        if (col >= plan.to || col >= plan.trailing ||
            (avoid_last_cell_ && col == columns_ - 1 && row == rows_ - 1))
            return false;
        plan.pen_follows = key_char(wanted[col]) == ' ';
        if (plan.pen_follows && plan.insert_at < 0 &&
            next_changed(shown, wanted, col + 1, plan.to) < plan.to)
            return false;
    }
    // The rests are written into rests_ in place of the output, from the states after the
    // rows' first cells; the terminal's state is as it was after them.
    const OutputMark state = mark();
    rests_.clear();
    out_.swap(rests_);
    for (RowPlan& plan : plans) {
        const int row = plan.row, col = plan.first_col;
        if (plan.insert_at >= 0) insert_shown_cell(row, plan.insert_at);
        const uint32_t key = wanted_.row(row)[col];
        plan.key = key;
        plan.ch = key_char(plan.key);
        plan.glyph_size = uint8_t(plan.ch > 0x20 && plan.ch < 0x7F ? 1 : glyph(plan.ch).size());
        plan.pen = wanted_pen(row, col);
        // As put_cell leaves the cell and the state.
        shown_.row(row)[col] = key;
        pen_ = plan.pen;
        sgr_end_ = std::string::npos;
        cur_row_ = row;
        if (col < columns_ - 1)
            cur_col_ = col + 1;
        else if (caps_.auto_margin && !caps_.wrap_glitch && !wrap_disabled_)
            cur_row_ = -1;
        else
            cur_col_ = columns_;
        plan.rest_at = out_.size();
        if (col + 1 < plan.to) update_rest(row, col, plan.to, plan.trailing);
        plan.rest_size = out_.size() - plan.rest_at;
        plan.exit_row = cur_row_;
        plan.exit_col = cur_col_;
        plan.exit_pen = pen_;
    }
    out_.swap(rests_);
    pen_ = state.pen;
    cur_row_ = state.row;
    cur_col_ = state.col;
    sgr_end_ = state.sgr_end;
    sgr_params_ = state.sgr_params;
    return true;
}

// The bytes of a planned row's update from the state `from`, which it leaves as the row ends.
// The row's first move is kept in `move`.
inline size_t TerminalRenderer::planned_row_length(const RowPlan& plan, CursorState& from,
                                                   PlannedMove& move) {
    const int target = plan.insert_at >= 0 ? plan.insert_at : plan.first_col;
    move = plan_move(from.row, from.col, from.pen, plan.row, target);
    size_t length = move.cost + plan.glyph_size + plan.rest_size;
    if (plan.insert_at >= 0) length += insert_one_cell().size();
    // As write_glyph changes the pen: where the cell does not look as wanted in the pen in force.
    const bool keeps_pen = cell_key(plan.ch, from.pen) == plan.key;
    if (!keeps_pen) length += pen_change_length(from.pen, plan.pen);
    const uint16_t pen_after = keeps_pen ? from.pen : plan.pen;
    from = {plan.exit_row, plan.exit_col, plan.pen_follows ? pen_after : plan.exit_pen};
    return length;
}

// Writes a planned row's update from the terminal's state, with its first move as planned
// from there.
void TerminalRenderer::write_planned_row(const RowPlan& plan, const PlannedMove& move) {
    const int target = plan.insert_at >= 0 ? plan.insert_at : plan.first_col;
    append_planned_move(move, plan.row, target);
    if (plan.insert_at >= 0) out_ += insert_one_cell();
    if (cell_key(plan.ch, pen_) != plan.key) set_pen(plan.pen);
    append_glyph(plan.ch);
    out_.append(rests_, plan.rest_at, plan.rest_size);
    cur_row_ = plan.exit_row;
    cur_col_ = plan.exit_col;
    if (!plan.pen_follows) pen_ = plan.exit_pen;
    sgr_end_ = std::string::npos;
    // Every cell that differed is written now, but for a bottom-right cell that could not be.
    if (!avoid_last_cell_ || plan.row != rows_ - 1) dirty_[size_t(plan.row)] = {};
}

// update_dirty_rows' two ways with the rows planned (plan_rows): both are costed from the
// planned lengths and only the shorter is written, with the moves planned for it.
void TerminalRenderer::write_planned_ways(const DisplayFrame& frame) {
    std::vector<RowPlan>& plans = row_plans_;
    const CursorState start{cur_row_, cur_col_, pen_};
    CursorState state = start;
    size_t in_order = 0;
    for (RowPlan& plan : plans) {
        plan.entry_in_order = state;
        plan.length_in_order = planned_row_length(plan, state, plan.move_in_order);
        plan.exit_in_order = state;
        in_order += plan.length_in_order;
    }
    const CursorState last_from = state;
    const PlannedMove last_move =
        plan_move(state.row, state.col, state.pen, frame.cursor_row, frame.cursor_col);
    in_order += last_move.cost;

    size_t cursor_k = plans.size();
    for (size_t k = 0; k < plans.size(); ++k)
        if (plans[k].row == frame.cursor_row) cursor_k = k;
    state = start;
    size_t saved = caps_.cursor_save.size() + caps_.cursor_restore.size();
    // A row that begins as it began in the first way goes as it went there.
    auto second_way_row = [&](RowPlan& plan) {
        const CursorState& entry = plan.entry_in_order;
        if (state.row != entry.row || state.col != entry.col || state.pen != entry.pen)
            return planned_row_length(plan, state, plan.move_saved);
        plan.move_saved = plan.move_in_order;
        state = plan.exit_in_order;
        return plan.length_in_order;
    };
    if (cursor_k < plans.size()) saved += second_way_row(plans[cursor_k]);
    // From the cursor's row, often the last, the move to the cursor is the first way's last.
    const bool as_last =
        state.row == last_from.row && state.col == last_from.col && state.pen == last_from.pen;
    const PlannedMove to_cursor =
        as_last ? last_move
                : plan_move(state.row, state.col, state.pen, frame.cursor_row, frame.cursor_col);
    saved += to_cursor.cost;
    state.row = frame.cursor_row;
    state.col = frame.cursor_col;
    // Costed only as long as it can come out shorter.
    for (size_t k = 0; k < plans.size() && saved < in_order; ++k)
        if (k != cursor_k) saved += second_way_row(plans[k]);

    if (saved >= in_order) {
        for (const RowPlan& plan : plans) write_planned_row(plan, plan.move_in_order);
        append_planned_move(last_move, frame.cursor_row, frame.cursor_col);
        return;
    }
    if (cursor_k < plans.size()) write_planned_row(plans[cursor_k], plans[cursor_k].move_saved);
    append_planned_move(to_cursor, frame.cursor_row, frame.cursor_col);
    const uint16_t saved_pen = pen_;
    out_ += caps_.cursor_save;
    for (size_t k = 0; k < plans.size(); ++k)
        if (k != cursor_k) write_planned_row(plans[k], plans[k].move_saved);
    out_ += caps_.cursor_restore;
    sgr_end_ = std::string::npos;
    cur_row_ = frame.cursor_row;
    cur_col_ = frame.cursor_col;
    // The DEC sequence restores the colours and attributes with the cursor; others may not.
    pen_ = caps_.cursor_restore == kDecRestoreCursor ? saved_pen : kPenUnknown;
}

void TerminalRenderer::set_pens() {
    const bool has_fg = !caps_.foreground.empty() || !caps_.foreground_ibm.empty();
    const bool has_bg = !caps_.background.empty() || !caps_.background_ibm.empty();
    if (has_fg && has_bg && caps_.colors >= 16)
        colour_mode_ = ColourMode::sixteen;
    else if (has_fg && has_bg && caps_.colors >= 8)
        colour_mode_ = ColourMode::eight;
    else
        colour_mode_ = ColourMode::mono;

    for (int c = 0; c < 16; ++c) {
        // setaf/setab count in ANSI order, setf/setb in the IBM order itself.
        foreground_[c] = !caps_.foreground.empty() ? expand_cap(caps_.foreground, ansi_colour(c))
                                                   : expand_cap(caps_.foreground_ibm, c);
        background_[c] = !caps_.background.empty() ? expand_cap(caps_.background, ansi_colour(c))
                                                   : expand_cap(caps_.background_ibm, c);
    }

    const uint16_t bold = caps_.bold.empty() ? 0 : kBold;
    for (int a = 0; a < 256; ++a) {
        const int fg = a & 0x0F;
        const int bg = a >> 4; // bit 7 gives the bright backgrounds, not blinking
        uint16_t pen = 0;
        switch (colour_mode_) {
        case ColourMode::sixteen: pen = uint16_t(fg | bg << 4); break;
        case ColourMode::eight:
            pen = uint16_t((fg & 7) | (bg & 7) << 4 | ((fg & 8) != 0 ? bold : 0));
            break;
        case ColourMode::mono:
            if (lightness(bg) > lightness(fg) && !caps_.reverse.empty())
                pen = kReverse;
            else if ((fg & 8) != 0)
                pen = bold;
            break;
        }
        pens_[a] = pen;
        pen_keys_[a] = uint32_t(pen) << 8;
        blank_keys_[a] = cell_key(' ', pen);
    }
}

uint16_t TerminalRenderer::default_pen() const {
    // Without colours the terminal's own look is the normal pen.
    return colour_mode_ == ColourMode::mono ? 0 : kPenDefault;
}

// What a cell shows after an erase (clear, erase to end of line, a scrolled-in line) made with
// `pen` current. Terminals differ in whether erased cells take the reverse attribute, so an
// erase in reverse gives an unknown cell.
uint32_t TerminalRenderer::erased_key(uint16_t pen) const {
    if (pen >= kPenDefault || (pen & kReverse) != 0) return kUnknownCell;
    if (colour_mode_ == ColourMode::mono) return cell_key(' ', 0);
    if (!caps_.back_color_erase) return kUnknownCell;
    return cell_key(' ', uint16_t(pen & (kFgMask | kBgMask)));
}

// The pen to erase with for blanks in `wanted`: that pen itself where erasing gives the current
// background; without that, the pen in force (what an erase leaves is unknown anyway); on a
// terminal without colours, a pen that is not reversed.
uint16_t TerminalRenderer::erase_pen(uint16_t wanted) const {
    if (colour_mode_ != ColourMode::mono && caps_.back_color_erase) return wanted;
    if (colour_mode_ != ColourMode::mono) return pen_ == kPenUnknown ? wanted : pen_;
    if (pen_ < kPenDefault && (pen_ & kReverse) == 0) return pen_;
    return (wanted & kReverse) == 0 ? wanted : 0;
}

void TerminalRenderer::build_wanted(const DisplayFrame& frame) {
    const size_t frame_bytes = 2 * size_t(frame.columns) * size_t(frame.rows);
    // Most renders follow a key that changed a row or two: rows whose cells are as they were
    // at the last render keep their keys, and only changed rows are copied for the next one.
    const bool same_shape = frame_cells_.size() == frame_bytes && frame_columns_ == frame.columns &&
                            frame_rows_ == frame.rows;
    const size_t row_bytes = 2 * size_t(frame.columns);
    if (!same_shape) frame_cells_.assign(frame.cells, frame.rows, row_bytes);
    frame_columns_ = frame.columns;
    frame_rows_ = frame.rows;
    const int frame_rows = std::min(frame.rows, rows_);
    if (same_shape && frame.written != nullptr && frame.rows <= 256) {
        // Only the rows with bytes marked as written can differ from the kept frame, and only
        // from their first marked byte on.
        constexpr size_t piece = VideoWrites::kBytes;
        const VideoWrites& marks = *frame.written;
        const size_t pieces = (frame_bytes + piece - 1) / piece;
        int row = -1;
        for (size_t at = marks.next_marked(0, pieces); at < pieces;) {
            row = std::max(row + 1, int(at * piece / row_bytes));
            if (row >= frame_rows) break;
            const size_t row_start = size_t(row) * row_bytes;
            const int from = at * piece > row_start ? int((at * piece - row_start) / 2) : 0;
            take_in_row(frame, row, from);
            at = marks.next_marked((row_start + row_bytes) / piece, pieces);
        }
        return;
    }
    // Rows are compared a few at a time first (about 1 KB), then one by one where they
    // differ: a compare costs less over more bytes.
    const int chunk_rows = std::max(1, int(1024 / std::max<size_t>(row_bytes, 1)));
    for (int row = 0; row < rows_; ++row) {
        if (row < frame.rows) {
            if (!same_shape) {
                const uint8_t* cells = frame.cells + size_t(row) * row_bytes;
                mark_dirty(row, 0, columns_);
                build_keys(row, cells, 0, columns_, std::min(frame.columns, columns_));
                continue;
            }
            if (chunk_rows > 1 && row % chunk_rows == 0) {
                const int rows = std::min(chunk_rows, frame.rows - row);
                const size_t at = size_t(row) * row_bytes;
                if (frame_cells_.in_one_run(row, rows) &&
                    std::memcmp(frame.cells + at, frame_cells_.row(row),
                                row_bytes * size_t(rows)) == 0) {
                    row += rows - 1;
                    continue;
                }
            }
            take_in_row(frame, row, 0);
        } else if (!same_shape) {
            mark_dirty(row, 0, columns_);
            std::fill_n(wanted_.row(row), columns_, cell_key(' ', pens_[kBlankAttribute]));
        }
    }
}

// Takes in a row of a frame of the kept frame's shape whose cells before `from` are as kept: the
// cells from the first to the last that changed are copied for the next time, their keys built
// and the terminal's row marked as possibly differing there.
void TerminalRenderer::take_in_row(const DisplayFrame& frame, int row, int from) {
    const int columns = std::min(frame.columns, columns_);
    const size_t row_bytes = 2 * size_t(frame.columns);
    const uint8_t* cells = frame.cells + size_t(row) * row_bytes;
    uint8_t* const kept = frame_cells_.row(row);
    const size_t skip = 2 * size_t(from);
    if (std::memcmp(cells + skip, kept + skip, row_bytes - skip) == 0) return;
    const int first = from + first_difference(cells + skip, kept + skip, frame.columns - from);
    const int last = from + end_of_difference(cells + skip, kept + skip, frame.columns - from);
    // A cell typed into a line: the cells after it are those before, one further right, and so
    // are their keys; only the new cell's is built.
    const bool inserted =
        last - first > 2 && last <= columns &&
        std::memcmp(cells + 2 * (first + 1), kept + 2 * first, 2 * size_t(last - first - 1)) == 0;
    std::memcpy(kept + 2 * first, cells + 2 * first, 2 * size_t(last - first));
    int to = std::min(last, columns);
    if (first >= to) return; // changed beyond the terminal's width only
    if (inserted) {
        uint32_t* const keys = wanted_.row(row);
        const size_t moved = size_t(last - first - 1);
        std::memmove(keys + first + 1, keys + first, moved * sizeof *keys);
        to = first + 1;
        mark_dirty(row, first, last);
    }
    mark_dirty(row, first, to);
    build_keys(row, cells, first, to, columns);
}

// The keys of the row's cells from..to-1 as wanted, from the frame's cells of the row (blanks from
// `inside` on, beyond the frame's width).
void TerminalRenderer::build_keys(int row, const uint8_t* __restrict cells, int from, int to,
                                  int inside) {
    uint32_t* __restrict const keys = wanted_.row(row);
    inside = std::min(to, inside);
    // Most rows are in one attribute (text, the status line): the keys are built as if every
    // cell had the first one's attribute, and built one by one below if one has another (or if
    // they could not be built so).
    if (from < inside) {
        const unsigned attribute = cells[2 * from + 1];
        if (keys_in_one_attribute(cells, from, inside, pen_keys_[attribute], blank_keys_[attribute],
                                  attribute, keys))
            from = inside;
    }
    for (int col = from; col < inside; ++col) {
        const uint8_t ch = cells[2 * col];
        const uint8_t attribute = cells[2 * col + 1];
        keys[col] = is_blank(ch) ? blank_keys_[attribute] : (ch | pen_keys_[attribute]);
    }
    for (int col = std::max(from, inside); col < to; ++col)
        keys[col] = blank_keys_[kBlankAttribute];
}

// Whether detect_shift can find a shift: it needs two rows to be drawn (changed and not just
// blank) that the terminal already shows at one same distance. Checked row by row, which is
// cheap when few rows changed, as after most keys.
bool TerminalRenderer::shift_possible() const {
    const size_t width = size_t(columns_);
    // The rows that may vote are those marked dirty: two votes at one distance come from two
    // of them.
    shown_indexed_ = false;
    int* const dirty = dirty_list_.data(); // rows_ of them, made by resize()
    int dirty_rows = 0;
    for (int row = 0; row < rows_; ++row)
        if (row_dirty(row)) dirty[dirty_rows++] = row;
    if (dirty_rows < 2) return false;
    const int last_dirty = dirty[dirty_rows - 1];
    std::vector<int>& votes = shift_votes_; // by distance + rows_
    votes.assign(2 * size_t(rows_), 0);
    // Where many rows vote, the rows as shown are found through their signatures; where few
    // do, by trying every row.
    const bool indexed = dirty_rows > kFewVoters;
    if (indexed) index_shown_rows();
    shown_indexed_ = indexed;
    bool any_vote = false;
    for (int k = 0; k < dirty_rows; ++k) {
        const int row = dirty[k];
        // Only rows to be drawn that are not just blank vote.
        if (!row_changed(row)) continue;
        const uint32_t* wanted = wanted_.row(row);
        const bool blank =
            key_char(*wanted) == ' ' &&
            std::all_of(wanted, wanted + width, [&](uint32_t key) { return key == *wanted; });
        if (blank) continue;
        // With no vote yet, the last row that may vote cannot make two at one distance.
        if (!any_vote && row == last_dirty) return false;
        const uint32_t* wanted_end = wanted + width;
        // The first and last cells where the row differs from what is shown there tell most
        // other rows apart before the whole rows are compared.
        const size_t probe = size_t(dirty_[size_t(row)].from);
        const size_t last = size_t(dirty_[size_t(row)].to) - 1;
        const uint32_t at_probe = wanted[probe];
        const uint32_t at_last = wanted[last];
        auto vote = [&](int source) {
            const uint32_t* shown = shown_.row(source);
            if (source == row || shown[probe] != at_probe || shown[last] != at_last ||
                !std::equal(wanted, wanted_end, shown))
                return false;
            any_vote = true;
            return ++votes[size_t(source - row + rows_)] >= 2;
        };
        if (indexed) {
            const uint64_t signature = row_signature(wanted);
            for (int source = first_shown_like(signature); source >= 0;
                 source = next_shown_like(source, signature))
                if (vote(source)) return true;
        } else {
            // A vote counts only with another dirty row's at the same distance, which must keep
            // that row's source on the screen too: only sources at such distances are tried.
            const int lowest_other = k == 0 ? dirty[1] : dirty[0];
            const int highest_other = k == dirty_rows - 1 ? dirty[k - 1] : last_dirty;
            const int last_source = std::min(rows_ - 1, row + rows_ - 1 - lowest_other);
            for (int source = std::max(0, row - highest_other); source <= last_source; ++source)
                if (vote(source)) return true;
        }
    }
    return false;
}

// Clears the screen in the most common blank, so that only the other cells are sent.
void TerminalRenderer::repaint_all() {
    std::vector<int> counts(kPenDefault, 0);
    uint16_t clear_pen = wanted_.empty() ? 0 : wanted_pen(0, 0);
    int best = 0;
    for (int row = 0; row < wanted_.rows(); ++row) {
        const uint32_t* const wanted = wanted_.row(row);
        for (int col = 0; col < columns_; ++col) {
            if (key_char(wanted[col]) != ' ') continue;
            const uint16_t pen = uint16_t(wanted[col] >> 8);
            if (++counts[pen] > best) {
                best = counts[pen];
                clear_pen = wanted_pen(row, col);
            }
        }
    }
    set_pen(erase_pen(clear_pen));
    out_ += caps_.clear;
    sgr_end_ = std::string::npos;
    cur_row_ = 0;
    cur_col_ = 0;
    shown_.fill(erased_key(pen_));
    mark_rows_dirty(0, rows_ - 1);
    full_repaint_ = false;
}

// Whether the terminal's state as sent so far is that of `m`, as far as what follows depends on
// it: the cursor, the pen, and an attribute sequence at the end that could take in the next.
inline bool TerminalRenderer::same_state(const OutputMark& m) const {
    const bool open_sgr = sgr_end_ == out_.size();
    return cur_row_ == m.row && cur_col_ == m.col && pen_ == m.pen &&
           open_sgr == (m.sgr_end == m.size) &&
           (!open_sgr || out_.size() - sgr_params_ == m.size - m.sgr_params);
}

// The first cell from `col` on, before `to`, that `shown` does not show as `wanted`; `to` if
// none. Two cells are compared at a time.
int TerminalRenderer::next_changed(const uint32_t* shown, const uint32_t* wanted, int col, int to) {
    for (; col + 2 <= to; col += 2) {
        uint64_t a, b;
        std::memcpy(&a, shown + col, sizeof a);
        std::memcpy(&b, wanted + col, sizeof b);
        if (a != b) break;
    }
    while (col < to && shown[col] == wanted[col]) ++col;
    return col;
}

// The run of equal blanks that ends the row as wanted, which erase to end of line can clear at
// once: where it begins, or `from` if it begins before (only from there on does it matter), or
// `to` if it begins after the last cell before `to` (the cells that differ end there: that it
// begins after them is all that matters).
int TerminalRenderer::trailing_blanks(int row, int from, int to) const {
    const uint32_t* wanted = wanted_.row(row);
    const uint32_t last = wanted[columns_ - 1];
    int trailing = columns_;
    if (key_char(last) != ' ' || caps_.clear_eol.empty()) return trailing;
    if (wanted[to - 1] != last) return to;
    // Two cells at a time, then one.
    const uint64_t two = uint64_t(last) << 32 | last;
    for (; trailing - 2 >= from; trailing -= 2) {
        uint64_t pair;
        std::memcpy(&pair, wanted + trailing - 2, sizeof pair);
        if (pair != two) break;
    }
    while (trailing > from && wanted[trailing - 1] == last) --trailing;
    return trailing;
}

// Updates a row that differs from what the terminal shows. `record`: notes what the update found
// and the state after its first changed cell. `follow`: an update of the row from the same cells as
// `follow`'s, which takes what it found from there, and stops after the first changed cell (true)
// if the state is the one `follow` noted: the rest would come out as it did then.
bool TerminalRenderer::update_row(int row, RowUpdate* record, const RowUpdate* follow) {
    if (follow != nullptr && follow->first_col < 0) return false;
    const int from = dirty_[size_t(row)].from;
    int to = dirty_[size_t(row)].to;
    const int insert_at = follow != nullptr ? follow->insert_at : shift_column(row, from, to);
    if (insert_at >= 0) {
        insert_cell(row, insert_at);
        to = insert_at + 1; // the cells after the inserted one are shown right (shift_column)
    }
    const int trailing = follow != nullptr ? follow->trailing : trailing_blanks(row, from, to);
    const int col = follow != nullptr ? follow->first_col
                                      : next_changed(shown_.row(row), wanted_.row(row), from, to);
    if (record != nullptr) {
        record->first_col = col;
        record->insert_at = insert_at;
        record->trailing = trailing;
    }
    if (col >= to || erase_to_end(row, col, to, trailing)) return false;
    put_cell(row, col);
    if (record != nullptr) {
        record->checkpoint = mark();
        record->checkpoint_col = col;
    }
    if (follow != nullptr && follow->checkpoint_col == col && same_state(follow->checkpoint))
        return true;
    update_rest(row, col, to, trailing);
    return false;
}

// Where cell `col` of a row being updated is in the trailing blanks (from `trailing` on) and
// erasing to the end of the row costs less than writing its changed cells (those before `to`),
// erases it, true. The pen to erase with is the one in force where that erases to the blank
// wanted.
bool TerminalRenderer::erase_to_end(int row, int col, int to, int trailing) {
    if (col < trailing) return false;
    const uint32_t last = wanted_.row(row)[columns_ - 1];
    const uint16_t pen = erased_key(pen_) == last ? pen_ : erase_pen(wanted_pen(row, col));
    if (erased_key(pen) != last || !erase_is_cheaper(row, col, to)) return false;
    move_to(row, col);
    set_pen(pen);
    out_ += caps_.clear_eol;
    sgr_end_ = std::string::npos;
    std::fill(shown_.row(row) + col, shown_.row(row) + columns_, last);
    return true;
}

// The rest of a row's update once its cell `col` is written: the changed cells after it, before
// `to`, with the trailing blanks from `trailing` on (trailing_blanks).
void TerminalRenderer::update_rest(int row, int col, int to, int trailing) {
    const uint32_t* const shown = shown_.row(row);
    const uint32_t* const wanted = wanted_.row(row);
    const int run_end = std::min(to, trailing);
    for (;;) {
        if (cur_row_ == row && cur_col_ == col + 1 && col + 1 < run_end)
            col = put_ascii_run(row, col + 1, run_end) - 1;
        col = next_changed(shown, wanted, col + 1, to);
        if (col >= to || erase_to_end(row, col, to, trailing)) return;
        put_cell(row, col);
    }
}

// The changed cells from `col` on that are printable ASCII or blank in the pen in force, before
// `end` and the last column: written as put_cell would write them, one byte each with no move
// and no pen change, with the cursor right before them. One or two cells between them that are
// shown right go out as well, as move_to would write them through. Returns the column after
// them.
int TerminalRenderer::put_ascii_run(int row, int col, int end) {
    const uint32_t* wanted = wanted_.row(row);
    uint32_t* shown = shown_.row(row);
    end = std::min(end, columns_ - 1);
    // A cell in the pen in force: a printable character in it, or a blank that looks as a
    // blank in it does (a blank's key has its character a space and its pen as a blank shows).
    const uint32_t blank = cell_key(' ', pen_);
    // (Its pen is the one in force and its character printable where the key less the pen's
    // bits is 20h-7Eh: moved to the bottom of the signed range, below its bottom + 5Fh.)
    const uint32_t shift = 0x80000000u - (uint32_t(pen_) << 8) - 0x20u;
    // The run ends at the first cell not in the pen, or at the first of three cells in a row
    // that are shown right (one or two go out with the changed cell after them), where cells
    // from the first not in the pen or from `end` on count as shown right. Found 16 cells at a
    // time from their masks, bit k of `window` the cell `at` - 2 + k: the two cells before
    // `at` come from the 16 before.
    int after = col;
    uint64_t before = 0;  // the two cells before `at` shown right (none are before `col`)
    char bytes[16 + 256]; // bytes[16 + k]: the character of cell `col` + k (up to 255 columns)
    for (int at = col;; at += 16) {
        const int n = std::min(16, end - at);
        RunMasks masks;
        if (n == 16) {
            masks = run_masks_16(wanted + at, shown + at, shift, blank, bytes + 16 + (at - col));
        } else if (end >= 16) {
            // The 16 cells that end at `end`: the first 16 - n of them are known already.
            const int from = end - 16;
            masks =
                run_masks_16(wanted + from, shown + from, shift, blank, bytes + 16 + (from - col));
            masks.in_pen >>= 16 - n;
            masks.right >>= 16 - n;
        } else {
            masks = run_masks(wanted + at, shown + at, n, shift, blank, bytes + 16 + (at - col));
        }
        const uint32_t cells = n == 16 ? 0xFFFFu : (1u << n) - 1;
        const uint32_t stops = ~masks.in_pen & cells;
        const uint32_t inside = stops != 0 ? (stops & (0u - stops)) - 1 : cells;
        const bool last = inside != 0xFFFFu || at + 16 >= end;
        const uint32_t right = (masks.right & inside) | (last ? ~inside : 0u);
        const uint64_t window = before | uint64_t(right) << 2;
        // The first of three shown right among the 16 cells from `at` - 2 on (the 19 up to
        // the end where these are the last, so that the run surely ends among them).
        const uint64_t threes = window & window >> 1 & window >> 2 & (last ? 0x7FFFFu : 0xFFFFu);
        if (threes != 0) {
            after = at - 2 + std::countr_zero(threes);
            break;
        }
        before = window >> 16 & 3;
    }
    if (after == col) return col;
    out_.append(bytes + 16, size_t(after - col));
    std::copy(wanted + col, wanted + after, shown + col);
    cur_col_ = after;
    return after;
}

// A character typed into a line moves the rest of the row right by one cell: the terminal
// inserts a cell there (ich1) instead of being sent the whole rest of the row again. Done when
// every cell after the first changed one is wanted as the cell before it is shown, and enough
// of them differ to pay for the sequence; the inserted cell is then written as any other.
// Returns the column to insert at, or -1.
int TerminalRenderer::shift_column(int row, int from, int to) const {
    constexpr int kWorthFrom = 4; // changed cells behind the first that make it pay
    // The changed cells are those before `to`: the row is shown as wanted from there on.
    if (insert_one_cell().empty() || to - from - 1 < kWorthFrom) return -1;
    const uint32_t* shown = shown_.row(row);
    const uint32_t* wanted = wanted_.row(row);
    int first = from; // the cells before it are shown right
    while (first < to && shown[first] == wanted[first]) ++first;
    if (to - first - 1 < kWorthFrom) return -1;
    // A wanted cell is never unknown, so cells found equal are known ones.
    if (!std::equal(wanted + first + 1, wanted + columns_, shown + first)) return -1;
    int changed = 0;
    for (int col = first + 1; col < to && changed < kWorthFrom; ++col)
        if (shown[col] != wanted[col]) ++changed;
    return changed < kWorthFrom ? -1 : first;
}

void TerminalRenderer::insert_cell(int row, int col) {
    move_to(row, col);
    out_ += insert_one_cell();
    insert_shown_cell(row, col);
}

// The cells as shown once a cell is inserted at `col`, the column shift_column found in the
// row's dirty span: the span holds it already, and the cells after it are shown right.
void TerminalRenderer::insert_shown_cell(int row, int col) {
    uint32_t* shown = shown_.row(row);
    std::memmove(shown + col + 1, shown + col, sizeof *shown * size_t(columns_ - 1 - col));
    shown[col] = kUnknownCell; // a blank in whatever colours the terminal took
}

// Whether erasing from `col` to the end of the row costs less than writing its changed cells.
bool TerminalRenderer::erase_is_cheaper(int row, int col, int to) const {
    const uint32_t* shown = shown_.row(row);
    const uint32_t* wanted = wanted_.row(row);
    size_t cost = 0;
    bool in_run = false;
    for (int c = col; c < to; ++c) { // no cell from `to` on differs
        const bool changed = shown[c] != wanted[c];
        if (changed) cost += in_run ? 1 : (cost == 0 ? 1 : 4); // a new run costs a move
        in_run = changed;
    }
    return caps_.clear_eol.size() < cost;
}

void TerminalRenderer::put_cell(int row, int col) {
    const bool last_column = col == columns_ - 1;
    if (avoid_last_cell_ && last_column && row == rows_ - 1) {
        put_last_cell(row, col);
        return;
    }
    move_to(row, col);
    write_glyph(row, col);
    if (!last_column)
        cur_col_ = col + 1;
    else if (caps_.auto_margin && !caps_.wrap_glitch && !wrap_disabled_)
        cur_row_ = -1; // wrapped already (or not, on a wider terminal): unknown
    else
        cur_col_ = columns_; // stays at the margin until the next character or a CR
}

// The pen of a cell as wanted: its attribute's in the frame as last taken in, the blank
// attribute's beyond the frame.
uint16_t TerminalRenderer::wanted_pen(int row, int col) const {
    if (frame_cells_.empty() || row >= frame_rows_ || col >= std::min(frame_columns_, columns_))
        return pens_[kBlankAttribute];
    return pens_[frame_cells_.row(row)[2 * size_t(col) + 1]];
}

inline void TerminalRenderer::write_glyph(int row, int col) {
    const uint32_t key = wanted_.row(row)[col];
    const uint8_t ch = key_char(key);
    if (cell_key(ch, pen_) != key) set_pen(wanted_pen(row, col));
    append_glyph(ch);
    shown_.row(row)[col] = key;
}

// Printable ASCII is its own glyph in code page 437 and in UTF-8: one byte, no table.
void TerminalRenderer::append_glyph(uint8_t ch) {
    if (ch > 0x20 && ch < 0x7F)
        out_ += char(ch);
    else
        out_ += glyph(ch);
}

// The bottom-right cell of a terminal that wraps (and scrolls) as soon as it is written: the
// character goes into the cell before it and is pushed right by inserting a character there,
// which is then written as well.
void TerminalRenderer::put_last_cell(int row, int col) {
    const std::string& insert = insert_one_cell();
    if (col == 0 || insert.empty()) return; // it cannot be written safely: it stays as it is
    move_to(row, col - 1);
    write_glyph(row, col);
    cur_col_ = col;
    move_to(row, col - 1);
    out_ += insert;
    sgr_end_ = std::string::npos;
    write_glyph(row, col - 1);
    cur_col_ = col;
}

void TerminalRenderer::place_cursor(const DisplayFrame& frame) {
    bool restore_shape = false;
    if (cursor_shown(frame)) {
        move_to(frame.cursor_row, frame.cursor_col);
        if (cursor_visible_ != 1) {
            out_ += caps_.cursor_normal;
            restore_shape = true; // the normal cursor may have its own shape or blinking
        }
        cursor_visible_ = 1;
    } else {
        if (cursor_visible_ != 0) out_ += caps_.cursor_invisible;
        cursor_visible_ = 0;
    }
    const bool shape_differs = frame.cursor_shape != shape_sent_ ||
                               (restore_shape && shape_sent_ != CursorShape::terminal_default);
    if (shape_differs && !caps_.cursor_style.empty()) {
        switch (frame.cursor_shape) {
        case CursorShape::terminal_default:
            out_ += caps_.cursor_style_reset.empty() ? expand_cap(caps_.cursor_style, 0)
                                                     : caps_.cursor_style_reset;
            break;
        case CursorShape::underline: out_ += expand_cap(caps_.cursor_style, 3); break;
        case CursorShape::block: out_ += expand_cap(caps_.cursor_style, 1); break;
        }
        shape_sent_ = frame.cursor_shape;
    }
}

void TerminalRenderer::write_out() {
    if (!out_.empty()) write_all(out_fd_, out_.data(), out_.size(), true);
    out_.clear();
    sgr_end_ = std::string::npos;
}

} // namespace jex
