// The renderer's scrolls: the BIOS scrolls it is told about and the moved rows it finds, sent as
// scrolls of a region of the terminal where that costs less than drawing the rows again.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/renderer_cells.h"
#include "platform/posix/terminal_renderer.h"

namespace jex {

using namespace renderer;

namespace {

constexpr size_t kMaxPendingScrolls = 16;

// How many of `n` cells are the same in `a` and `b`; how many of `cells` are `key`. (Loops the
// compiler makes vector compares of.)
int equal_cells(const uint32_t* a, const uint32_t* b, int n) {
    int equal = 0;
    for (int i = 0; i < n; ++i) equal += a[i] == b[i] ? 1 : 0;
    return equal;
}

int cells_equal_to(uint32_t key, const uint32_t* cells, int n) {
    int equal = 0;
    for (int i = 0; i < n; ++i) equal += cells[i] == key ? 1 : 0;
    return equal;
}

// How many of a row's `n` cells as wanted are right now (as `now` shows them) and would be after
// a scroll (`after(i)` for cell i: a row's cell, or the blank the scroll fills with), in one pass
// over the row for both.
struct RightCells {
    int now;
    int after;
};

template <typename After>
RightCells right_now_and_after(const uint32_t* wanted, const uint32_t* now, int n, After after) {
    int right_now = 0, right_after = 0;
    for (int i = 0; i < n; ++i) {
        right_now += wanted[i] == now[i] ? 1 : 0;
        right_after += wanted[i] == after(i) ? 1 : 0;
    }
    return {right_now, right_after};
}

// Sizes are reported in 8 bits: a terminal that says 255 rows may have more.
constexpr int kMaxRows = 255;

} // namespace

// The cells at a few columns (signature_columns_) mixed: the first ones (indentation and the
// first word tell most lines apart) and some further on.
uint64_t TerminalRenderer::row_signature(const uint32_t* keys) const {
    uint64_t signature = 0;
    for (const int col : signature_columns_)
        signature = (signature << 11 | signature >> 53) ^ keys[col];
    signature *= 0x9E3779B97F4A7C15u; // spreads the cells over the bits that pick a chain
    return signature ^ signature >> 32;
}

void TerminalRenderer::index_shown_rows() const {
    const int last = columns_ - 1;
    const int columns[kSignatureColumns] = {0, 2, 4, 7, 11, 16, columns_ / 2, last};
    for (int k = 0; k < kSignatureColumns; ++k) signature_columns_[k] = std::min(columns[k], last);
    size_t heads = 16;
    while (heads < 2 * size_t(rows_)) heads *= 2;
    signature_heads_.assign(heads, -1);
    signatures_.resize(size_t(rows_));
    signature_next_.resize(size_t(rows_));
    for (int row = rows_ - 1; row >= 0; --row) {
        const uint64_t signature = row_signature(shown_.row(row));
        int& head = signature_heads_[size_t(signature) & (heads - 1)];
        signatures_[size_t(row)] = signature;
        signature_next_[size_t(row)] = head;
        head = row;
    }
}

// The rows as shown (in row order) that may equal a row as wanted with `signature`: the first,
// then the next after `source`; -1 after the last.
int TerminalRenderer::first_shown_like(uint64_t signature) const {
    int source = signature_heads_[size_t(signature) & (signature_heads_.size() - 1)];
    while (source >= 0 && signatures_[size_t(source)] != signature)
        source = signature_next_[size_t(source)];
    return source;
}

int TerminalRenderer::next_shown_like(int source, uint64_t signature) const {
    source = signature_next_[size_t(source)];
    while (source >= 0 && signatures_[size_t(source)] != signature)
        source = signature_next_[size_t(source)];
    return source;
}

void TerminalRenderer::note_scroll(int top, int bottom, bool up, uint8_t attribute) {
    if (!started_ || top < 0 || bottom >= rows_ || top >= bottom) return;
    scroll_dirty_spans(top, bottom, up);
    scroll_kept_frame(top, bottom, up, attribute);
    if (full_repaint_) return;
    const int step = up ? 1 : -1;
    if (!scrolls_.empty()) {
        PendingScroll& last = scrolls_.back();
        if (last.top == top && last.bottom == bottom && last.fill_pen == pens_[attribute]) {
            last.count += step;
            if (last.count == 0) scrolls_.pop_back();
            return;
        }
    }
    // Too many different scrolls before one render: the rest are simply redrawn.
    if (scrolls_.size() < kMaxPendingScrolls)
        scrolls_.push_back({top, bottom, step, pens_[attribute]});
}

// The dirty spans as they will be once the terminal is scrolled as the frame was (by every
// scroll of one region since the last render): each row's span moves with its cells, and the
// lines that come in may differ anywhere. Scrolling the kept frame marks the whole region dirty;
// the scroll that puts the terminal in step again puts these spans in its place.
void TerminalRenderer::scroll_dirty_spans(int top, int bottom, bool up) {
    const bool kept = !frame_cells_.empty() && bottom < frame_rows_;
    if (!scrolled_dirty_valid_ && scrolled_count_ == 0 && kept) {
        scrolled_dirty_ = dirty_;
        scrolled_dirty_valid_ = true;
        scrolled_top_ = top;
        scrolled_bottom_ = bottom;
    }
    if (!kept || top != scrolled_top_ || bottom != scrolled_bottom_) scrolled_dirty_valid_ = false;
    scrolled_count_ += up ? 1 : -1;
    if (!scrolled_dirty_valid_) return;
    const auto first = scrolled_dirty_.begin() + top;
    const auto last = scrolled_dirty_.begin() + bottom + 1;
    if (up) {
        std::copy(first + 1, last, first);
        scrolled_dirty_[size_t(bottom)] = {0, int16_t(columns_)};
    } else {
        std::copy_backward(first, last - 1, last);
        scrolled_dirty_[size_t(top)] = {0, int16_t(columns_)};
    }
}

// The frame as last taken in, and the cells wanted from it, scrolled as the frame itself was: the
// next render then takes in only the line that came in and what else changed, not every row
// the scroll moved.
void TerminalRenderer::scroll_kept_frame(int top, int bottom, bool up, uint8_t attribute) {
    if (frame_cells_.empty() || bottom >= frame_rows_) return;
    const int incoming = up ? bottom : top;
    frame_cells_.scroll(top, bottom, up ? 1 : -1);
    fill_cells(frame_cells_.row(incoming), frame_cells_.width(), ' ', attribute);
    // As build_wanted takes the blank line in: the frame's cells, and blanks beyond them.
    wanted_.scroll(top, bottom, up ? 1 : -1);
    uint32_t* keys = wanted_.row(incoming);
    const size_t inside = size_t(std::min(frame_columns_, columns_));
    std::fill(keys, keys + inside, blank_keys_[attribute]);
    std::fill(keys + inside, keys + size_t(columns_), blank_keys_[kBlankAttribute]);
    mark_rows_dirty(top, bottom);
}

int TerminalRenderer::apply_scrolls() {
    int applied = 0;
    for (const PendingScroll& scroll : scrolls_) {
        const int height = scroll.bottom - scroll.top + 1;
        const int n = std::abs(scroll.count);
        if (n >= height) continue; // every line of the region is new: nothing to keep

        // Cells that would be right after the scroll against those right now: the scroll pays
        // if the gain, those after less those now, is more than it costs. A wanted cell is never
        // unknown: cells found equal to it are known ones.
        const uint16_t fill_pen = scroll.fill_pen;
        const uint32_t fill = erased_key(erase_pen(fill_pen));
        const size_t width = size_t(columns_);
        // The scroll the BIOS scrolls were noted as: their spans tell where the rows it moves
        // can differ once it is made.
        const bool noted = scrolled_dirty_valid_ && scrolls_.size() == 1 &&
                           scroll.top == scrolled_top_ && scroll.bottom == scrolled_bottom_ &&
                           scroll.count == scrolled_count_;
        // The rows the scroll moves (from `shift` rows further on), then the lines that come in.
        const bool up = scroll.count > 0;
        const int shift = up ? n : -n;
        const int first_moved = up ? scroll.top : scroll.top + n;
        const int last_moved = up ? scroll.bottom - n : scroll.bottom;
        const int first_in = up ? scroll.bottom - n + 1 : scroll.top;
        long right_after = 0;
        // Without the noted spans every row is compared whole, after and now in one pass; with
        // them, only within them (outside a span a row is right after the scroll, and rows
        // found equal as a whole count every cell), and the cells right now are counted below.
        long right_now = -1;
        if (!noted) {
            right_now = 0;
            for (int row = scroll.top; row <= scroll.bottom; ++row) {
                const uint32_t* wanted = wanted_.row(row);
                const uint32_t* now = shown_.row(row);
                const bool moved = row >= first_moved && row <= last_moved;
                const uint32_t* const source = moved ? shown_.row(row + shift) : nullptr;
                const RightCells right =
                    moved
                        ? right_now_and_after(wanted, now, columns_,
                                              [source](int i) { return source[i]; })
                        : right_now_and_after(wanted, now, columns_, [fill](int) { return fill; });
                right_now += right.now;
                right_after += right.after;
            }
        } else {
            for (int row = first_moved; row <= last_moved; ++row) {
                // Four rows at a time where the noted spans are all empty ({0, 0}), as most are.
                if (row + 3 <= last_moved && four_spans_empty(scrolled_dirty_.data() + row)) {
                    right_after += 4 * long(width);
                    row += 3;
                    continue;
                }
                const DirtySpan span = scrolled_dirty_[size_t(row)];
                if (span.from >= span.to) {
                    right_after += long(width);
                    continue;
                }
                const uint32_t* wanted = wanted_.row(row);
                const uint32_t* after = shown_.row(row + shift);
                if (std::equal(wanted + span.from, wanted + span.to, after + span.from))
                    right_after += long(width);
                else
                    right_after +=
                        long(width) - (span.to - span.from) +
                        equal_cells(after + span.from, wanted + span.from, span.to - span.from);
            }
            for (int row = first_in; row < first_in + n; ++row)
                right_after += cells_equal_to(fill, wanted_.row(row), int(width));
        }

        // The cheaper of the two ways, if it costs less than what it saves: each is costed by
        // the bytes kept from the last time it was sent from this state, or else tried and
        // taken back; the one chosen is sent again (from send_scroll's kept bytes).
        size_t best_cost = 0;
        int best = -1; // 0: by region, 1: by lines
        for (const bool by_region : {true, false}) {
            size_t cost = 0;
            bool sent = false;
            if (const SentScroll* kept = kept_scroll(scroll, by_region)) {
                sent = kept->sent;
                cost = kept->bytes.size();
            } else {
                const OutputMark before = mark();
                sent = send_scroll(scroll, by_region);
                cost = out_.size() - before.size;
                roll_back(before);
            }
            if (sent && (best < 0 || cost < best_cost)) {
                best_cost = cost;
                best = by_region ? 0 : 1;
            }
        }
        if (best < 0) continue;
        if (right_now >= 0) {
            if (right_after - right_now <= long(best_cost)) continue;
        } else {
            // The cells right now are the rows' cells less those that differ (only within a
            // row's dirty span), so the gain is `right_after` - height * width + (the cells that
            // differ now), and those are counted only until they are enough.
            const long needed = long(height) * long(width) - right_after + long(best_cost);
            long differing = 0;
            for (int row = scroll.top; row <= scroll.bottom && differing <= needed; ++row) {
                const DirtySpan span = dirty_[size_t(row)];
                if (span.from >= span.to) continue;
                differing += (span.to - span.from) - equal_cells(shown_.row(row) + span.from,
                                                                 wanted_.row(row) + span.from,
                                                                 span.to - span.from);
            }
            if (differing <= needed) continue;
        }
        send_scroll(scroll, best == 0);
        shift_shown(scroll, erased_key(pen_));
        // The noted scrolls, sent as one: the rows' spans are those they moved with. Other rows
        // may differ anywhere now.
        if (noted)
            std::copy(scrolled_dirty_.begin() + scroll.top,
                      scrolled_dirty_.begin() + scroll.bottom + 1, dirty_.begin() + scroll.top);
        else
            mark_rows_dirty(scroll.top, scroll.bottom);
        ++applied;
    }
    return applied;
}

// Sends one region scroll, by setting a scroll region and indexing (or reverse indexing) at its
// edge, or else by deleting and inserting lines. False when the terminal cannot do it that way.
bool TerminalRenderer::send_scroll(const PendingScroll& scroll, bool by_region) {
    if (const SentScroll* kept = kept_scroll(scroll, by_region)) {
        if (!kept->sent) return false;
        out_ += kept->bytes;
        cur_row_ = kept->row;
        cur_col_ = kept->col;
        pen_ = kept->pen;
        sgr_end_ = std::string::npos;
        return true;
    }
    SentScroll& last = sent_scrolls_[by_region ? 0 : 1];
    const bool open_sgr = sgr_end_ == out_.size();
    const size_t start = out_.size();
    const int from_row = cur_row_, from_col = cur_col_;
    const uint16_t from_pen = pen_;
    const bool sent = work_out_scroll(scroll, by_region);
    if (open_sgr) return sent;
    last.known = true;
    last.sent = sent;
    last.top = scroll.top;
    last.bottom = scroll.bottom;
    last.count = scroll.count;
    last.fill_pen = scroll.fill_pen;
    last.from_row = from_row;
    last.from_col = from_col;
    last.from_pen = from_pen;
    last.row = cur_row_;
    last.col = cur_col_;
    last.pen = pen_;
    last.bytes.assign(out_, start);
    return sent;
}

// The scroll kept from the last time it was sent that way, where it is sent from the same
// state now (with no attribute sequence before it to merge with); null where it is not.
const TerminalRenderer::SentScroll* TerminalRenderer::kept_scroll(const PendingScroll& scroll,
                                                                  bool by_region) const {
    const SentScroll& last = sent_scrolls_[by_region ? 0 : 1];
    const bool same = last.known && sgr_end_ != out_.size() && last.top == scroll.top &&
                      last.bottom == scroll.bottom && last.count == scroll.count &&
                      last.fill_pen == scroll.fill_pen && last.from_row == cur_row_ &&
                      last.from_col == cur_col_ && last.from_pen == pen_;
    return same ? &last : nullptr;
}

bool TerminalRenderer::work_out_scroll(const PendingScroll& scroll, bool by_region) {
    const bool up = scroll.count > 0;
    const int n = std::abs(scroll.count);
    const uint16_t fill_pen = scroll.fill_pen;
    auto fill_with = [&] { set_pen(erase_pen(fill_pen)); };
    // `n` lines: `one` written n times or `many` expanded with n, whichever is shorter; `text`
    // null where neither can.
    struct Lines {
        const std::string* text = nullptr;
        int times = 0; // 0: `text` is the expansion
    };
    auto lines = [&](const std::string& one, const std::string& many) {
        Lines s;
        if (!one.empty()) s = {&one, n};
        const std::string& m = expanded(many, n);
        if (s.text == nullptr || (!m.empty() && m.size() < one.size() * size_t(n))) s = {&m, 0};
        if (s.text->empty()) s.text = nullptr;
        return s;
    };
    auto append_lines = [&](const Lines& s) {
        if (s.times == 0) out_ += *s.text;
        for (int i = 0; i < s.times; ++i) out_ += *s.text;
    };

    if (by_region) {
        const Lines index = up ? lines(caps_.index, caps_.index_n)
                               : lines(caps_.reverse_index, caps_.reverse_index_n);
        if (index.text == nullptr || caps_.scroll_region.empty()) return false;
        out_ += expanded(caps_.scroll_region, scroll.top, scroll.bottom);
        cur_row_ = -1; // setting the region homes the cursor
        move_to(up ? scroll.bottom : scroll.top, 0);
        fill_with();
        append_lines(index);
        sgr_end_ = std::string::npos;
        out_ += expanded(caps_.scroll_region, 0, rows_ - 1);
        cur_row_ = -1;
        return true;
    }

    // Deleting lines at the top of the region and inserting as many at its bottom (the other
    // way round for a scroll down) moves the lines below the region back where they were. A
    // region that ends at the bottom of the screen needs only the first half, unless the
    // terminal may be taller than the rows it could report.
    const Lines remove = lines(caps_.delete_line1, caps_.delete_line);
    const Lines insert = lines(caps_.insert_line1, caps_.insert_line);
    const bool to_screen_bottom = scroll.bottom == rows_ - 1 && rows_ < kMaxRows;
    if ((up ? remove : insert).text == nullptr ||
        (!to_screen_bottom && (up ? insert : remove).text == nullptr))
        return false;
    if (up) {
        move_to(scroll.top, 0);
        fill_with();
        append_lines(remove);
        if (!to_screen_bottom) {
            move_to(scroll.bottom - n + 1, 0);
            append_lines(insert);
        }
    } else {
        if (!to_screen_bottom) {
            move_to(scroll.bottom - n + 1, 0);
            fill_with();
            append_lines(remove);
        }
        move_to(scroll.top, 0);
        fill_with();
        append_lines(insert);
    }
    sgr_end_ = std::string::npos;
    return true;
}

// Rows that the terminal shows elsewhere already (a line deleted or inserted, the text scrolled
// by a redraw): the commonest distance between a row to be drawn and an equal row on the
// terminal, over its longest run of rows, becomes a scroll of its own, if that pays. Rows are
// compared cell by cell (a cell first), not by hashes.
bool TerminalRenderer::detect_shift() {
    const size_t width = size_t(columns_);
    const size_t rows = size_t(rows_);
    // Whether row `row` as wanted is row `source` as shown: one cell first (where the row
    // differs from what is shown there, if it does), which tells most rows apart, then all.
    auto probe_of = [&](int row) {
        return row_dirty(row) ? size_t(dirty_[size_t(row)].from) : size_t(0);
    };
    auto same_row_at = [&](int row, size_t probe, int source) {
        const uint32_t* wanted = wanted_.row(row);
        const uint32_t* shown = shown_.row(source);
        return wanted[probe] == shown[probe] && std::equal(wanted, wanted + width, shown);
    };
    auto same_row = [&](int row, int source) { return same_row_at(row, probe_of(row), source); };
    std::vector<int>& votes = shift_votes_; // by distance + rows_
    votes.assign(2 * rows, 0);
    if (!shown_indexed_) index_shown_rows();
    shown_indexed_ = false;
    for (int row = 0; row < rows_; ++row) {
        // Only rows to be drawn that are not just blank vote.
        const uint32_t* wanted = wanted_.row(row);
        const bool blank =
            key_char(*wanted) == ' ' &&
            std::all_of(wanted, wanted + width, [&](uint32_t key) { return key == *wanted; });
        if (blank || !row_changed(row)) continue;
        const size_t probe = probe_of(row);
        const uint64_t signature = row_signature(wanted);
        for (int source = first_shown_like(signature); source >= 0;
             source = next_shown_like(source, signature))
            if (source != row && same_row_at(row, probe, source))
                ++votes[size_t(source - row + rows_)];
    }
    int distance = 0;
    for (int d = 1; d < rows_; ++d)
        for (const int candidate : {d, -d})
            if (votes[size_t(candidate + rows_)] >
                (distance == 0 ? 1 : votes[size_t(distance + rows_)]))
                distance = candidate;
    if (distance == 0) return false;

    // The longest run of rows that the shift puts right.
    int best_start = 0, best_length = 0;
    for (int row = 0, length = 0; row < rows_; ++row) {
        const int source = row + distance;
        const bool fits = source >= 0 && source < rows_ && same_row(row, source);
        length = fits ? length + 1 : 0;
        if (length > best_length) {
            best_length = length;
            best_start = row - length + 1;
        }
    }
    if (best_length < 2) return false;
    const int end = best_start + best_length - 1;
    PendingScroll scroll{};
    scroll.count = distance;
    scroll.top = distance > 0 ? best_start : best_start + distance;
    scroll.bottom = distance > 0 ? end + distance : end;
    // The lines that come in are blank in the pen of the first row to be drawn there.
    const int incoming = distance > 0 ? scroll.bottom : scroll.top;
    scroll.fill_pen = wanted_pen(incoming, columns_ - 1);
    scrolls_.assign(1, scroll);
    return apply_scrolls() > 0;
}

void TerminalRenderer::shift_shown(const PendingScroll& scroll, uint32_t fill) {
    const int n = std::abs(scroll.count);
    shown_.scroll(scroll.top, scroll.bottom, scroll.count);
    const int first_in = scroll.count > 0 ? scroll.bottom - n + 1 : scroll.top;
    shown_.fill_rows(first_in, n, fill);
}

} // namespace jex
