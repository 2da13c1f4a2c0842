#include "platform/posix/terminal_renderer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/posix/cp437.h"

namespace jex {

namespace {

// A pen is what the terminal is told about a cell's look: two colours (IBM order, 0-15) and the
// bold and reverse attributes. A cell key is its character in the low byte and its pen above.
constexpr uint16_t kFgMask = 0x000F;
constexpr uint16_t kBgMask = 0x00F0;
constexpr uint16_t kBold = 0x0100;
constexpr uint16_t kReverse = 0x0200;
constexpr uint16_t kPenDefault = 0x0400; // after attributes-off: the terminal's own colours
constexpr uint16_t kPenUnknown = 0x0800;
constexpr uint32_t kUnknownCell = 0xFFFFFFFF;
constexpr uint8_t kBlankAttribute = 0x07;
// Gaps up to this many unchanged cells may be written over instead of moved across.
constexpr int kWriteThroughMax = 16;
constexpr size_t kMaxPendingScrolls = 16;
// Moved runs of rows looked for in one render.
constexpr int kShiftPasses = 3;
// Sizes are reported in 8 bits: a terminal that says 255 rows may have more.
constexpr int kMaxRows = 255;

bool is_blank(uint8_t ch) {
    return ch == 0x00 || ch == 0x20;
}

// A blank shows only its background (its foreground when reversed), so blanks that differ in
// anything else are the same cell.
uint32_t cell_key(uint8_t ch, uint16_t pen) {
    if (is_blank(ch)) {
        ch = 0x20;
        if ((pen & kReverse) == 0) pen = uint16_t(pen & ~(kFgMask | kBold));
    }
    return uint32_t(ch) | uint32_t(pen) << 8;
}

uint8_t key_char(uint32_t key) {
    return uint8_t(key & 0xFF);
}

std::string_view glyph(uint8_t ch) {
    return is_blank(ch) ? std::string_view(" ") : cp437_glyph(ch);
}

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

std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Keeps `candidate` in `best` when it is shorter.
void keep_shorter(std::string& best, std::string candidate, bool& found) {
    if (!found || candidate.size() < best.size()) best = std::move(candidate);
    found = true;
}

// An SGR sequence of numeric parameters only ("ESC [ 1;31 m"), which can be merged with the next.
bool is_plain_sgr(const std::string& s, size_t from) {
    if (s.size() < from + 3 || s[from] != '\x1b' || s[from + 1] != '[' || s.back() != 'm')
        return false;
    for (size_t i = from + 2; i + 1 < s.size(); ++i)
        if (!((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) return false;
    return true;
}

void write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, -1);
        } else {
            return; // the terminal is gone: nothing can be shown any more
        }
    }
}

} // namespace

void TerminalRenderer::start(TerminalCaps caps, int columns, int rows) {
    if (started_) stop();
    caps_ = std::move(caps);
    set_pens();
    wrap_disabled_ = caps_.auto_margin && !caps_.wrap_glitch && !caps_.wrap_off.empty();
    avoid_last_cell_ = caps_.auto_margin && !caps_.wrap_glitch && caps_.wrap_off.empty();
    started_ = true;
    resize(columns, rows);

    out_.clear();
    sgr_end_ = std::string::npos;
    out_ += caps_.enter_alternate;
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
    out_ += caps_.leave_alternate;
    write_out();
    started_ = false;
}

void TerminalRenderer::resize(int columns, int rows) {
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    const size_t cells = size_t(columns_) * size_t(rows_);
    shown_.assign(cells, kUnknownCell);
    wanted_.assign(cells, 0);
    wanted_pen_.assign(cells, 0);
    scrolls_.clear();
    full_repaint_ = true;
}

void TerminalRenderer::note_scroll(int top, int bottom, bool up, uint8_t attribute) {
    if (!started_ || full_repaint_ || top < 0 || bottom >= rows_ || top >= bottom) return;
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

void TerminalRenderer::render(const DisplayFrame& frame) {
    if (!started_) return;
    out_.clear();
    sgr_end_ = std::string::npos;
    build_wanted(frame);
    if (full_repaint_) {
        repaint_all();
    } else {
        apply_scrolls();
        for (int pass = 0; pass < kShiftPasses && detect_shift(); ++pass) {
        }
    }
    scrolls_.clear();
    for (int row = 0; row < rows_; ++row) update_row(row);
    place_cursor(frame);
    write_out();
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
    const int columns = std::min(frame.columns, columns_);
    size_t i = 0;
    for (int row = 0; row < rows_; ++row)
        for (int col = 0; col < columns_; ++col, ++i) {
            uint8_t ch = ' ', attribute = kBlankAttribute;
            if (row < frame.rows && col < columns) {
                const size_t offset = 2 * (size_t(row) * size_t(frame.columns) + size_t(col));
                ch = frame.cells[offset];
                attribute = frame.cells[offset + 1];
            }
            wanted_pen_[i] = pens_[attribute];
            wanted_[i] = cell_key(ch, wanted_pen_[i]);
        }
}

// Clears the screen in the most common blank, so that only the other cells are sent.
void TerminalRenderer::repaint_all() {
    std::vector<int> counts(kPenDefault, 0);
    uint16_t clear_pen = wanted_pen_.empty() ? 0 : wanted_pen_[0];
    int best = 0;
    for (size_t i = 0; i < wanted_.size(); ++i) {
        if (key_char(wanted_[i]) != ' ') continue;
        const uint16_t pen = uint16_t(wanted_[i] >> 8);
        if (++counts[pen] > best) {
            best = counts[pen];
            clear_pen = wanted_pen_[i];
        }
    }
    set_pen(erase_pen(clear_pen));
    out_ += caps_.clear;
    sgr_end_ = std::string::npos;
    cur_row_ = 0;
    cur_col_ = 0;
    std::fill(shown_.begin(), shown_.end(), erased_key(pen_));
    full_repaint_ = false;
}

int TerminalRenderer::apply_scrolls() {
    int applied = 0;
    for (const PendingScroll& scroll : scrolls_) {
        const int height = scroll.bottom - scroll.top + 1;
        const int n = std::abs(scroll.count);
        if (n >= height) continue; // every line of the region is new: nothing to keep

        // Cells that would be right after the scroll against those right now.
        const uint16_t fill_pen = scroll.fill_pen;
        const uint32_t fill = erased_key(erase_pen(fill_pen));
        long gain = 0;
        for (int row = scroll.top; row <= scroll.bottom; ++row) {
            const int source = scroll.count > 0 ? row + n : row - n;
            const bool moved = source >= scroll.top && source <= scroll.bottom;
            for (int col = 0; col < columns_; ++col) {
                const size_t i = size_t(row) * size_t(columns_) + size_t(col);
                const uint32_t after =
                    moved ? shown_[size_t(source) * size_t(columns_) + size_t(col)] : fill;
                gain += (after == wanted_[i] && after != kUnknownCell) ? 1 : 0;
                gain -= (shown_[i] == wanted_[i] && shown_[i] != kUnknownCell) ? 1 : 0;
            }
        }
        if (gain <= 0) continue;

        // The cheaper of the two ways, if it costs less than what it saves.
        const OutputMark before = mark();
        size_t best_cost = 0;
        int best = -1;
        for (int way = 0; way < 2; ++way) {
            if (send_scroll(scroll, way == 0) &&
                (best < 0 || out_.size() - before.size < best_cost)) {
                best_cost = out_.size() - before.size;
                best = way;
            }
            roll_back(before);
        }
        if (best < 0 || long(best_cost) >= gain) continue;
        send_scroll(scroll, best == 0);
        shift_shown(scroll, erased_key(pen_));
        ++applied;
    }
    return applied;
}

// Sends one region scroll, by setting a scroll region and indexing (or reverse indexing) at its
// edge, or else by deleting and inserting lines. False when the terminal cannot do it that way.
bool TerminalRenderer::send_scroll(const PendingScroll& scroll, bool by_region) {
    const bool up = scroll.count > 0;
    const int n = std::abs(scroll.count);
    const uint16_t fill_pen = scroll.fill_pen;
    auto fill_with = [&] { set_pen(erase_pen(fill_pen)); };
    auto lines = [&](const std::string& one, const std::string& many) {
        std::string s = one.empty() ? std::string() : repeat(one, n);
        const std::string m = expand_cap(many, n);
        if (s.empty() || (!m.empty() && m.size() < s.size())) s = m;
        return s;
    };

    if (by_region) {
        const std::string index = up ? lines(caps_.index, caps_.index_n)
                                     : lines(caps_.reverse_index, caps_.reverse_index_n);
        if (index.empty() || caps_.scroll_region.empty()) return false;
        out_ += expand_cap(caps_.scroll_region, scroll.top, scroll.bottom);
        cur_row_ = -1; // setting the region homes the cursor
        move_to(up ? scroll.bottom : scroll.top, 0);
        fill_with();
        out_ += index;
        sgr_end_ = std::string::npos;
        out_ += expand_cap(caps_.scroll_region, 0, rows_ - 1);
        cur_row_ = -1;
        return true;
    }

    // Deleting lines at the top of the region and inserting as many at its bottom (the other
    // way round for a scroll down) moves the lines below the region back where they were. A
    // region that ends at the bottom of the screen needs only the first half, unless the
    // terminal may be taller than the rows it could report.
    const std::string remove = lines(caps_.delete_line1, caps_.delete_line);
    const std::string insert = lines(caps_.insert_line1, caps_.insert_line);
    const bool to_screen_bottom = scroll.bottom == rows_ - 1 && rows_ < kMaxRows;
    if ((up ? remove : insert).empty() || (!to_screen_bottom && (up ? insert : remove).empty()))
        return false;
    if (up) {
        move_to(scroll.top, 0);
        fill_with();
        out_ += remove;
        if (!to_screen_bottom) {
            move_to(scroll.bottom - n + 1, 0);
            out_ += insert;
        }
    } else {
        if (!to_screen_bottom) {
            move_to(scroll.bottom - n + 1, 0);
            fill_with();
            out_ += remove;
        }
        move_to(scroll.top, 0);
        fill_with();
        out_ += insert;
    }
    sgr_end_ = std::string::npos;
    return true;
}

// Rows that the terminal shows elsewhere already (a line deleted or inserted, the text scrolled
// by a redraw): the commonest distance between a row to be drawn and an equal row on the
// terminal, over its longest run of rows, becomes a scroll of its own, if that pays.
bool TerminalRenderer::detect_shift() {
    const size_t width = size_t(columns_);
    const size_t rows = size_t(rows_);
    auto row_hash = [&](const std::vector<uint32_t>& cells, int row) {
        uint64_t h = 14695981039346656037ull; // FNV-1a
        for (size_t i = size_t(row) * width, end = i + width; i < end; ++i)
            h = (h ^ cells[i]) * 1099511628211ull;
        return h;
    };
    std::vector<uint64_t> shown_hash(rows, 0), wanted_hash(rows, 0);
    std::vector<std::pair<uint64_t, int>> shown_rows;
    std::vector<bool> worth(rows, false); // rows to be drawn that are not just blank
    for (int row = 0; row < rows_; ++row) {
        const size_t base = size_t(row) * width;
        shown_hash[size_t(row)] = row_hash(shown_, row);
        wanted_hash[size_t(row)] = row_hash(wanted_, row);
        const bool blank = std::all_of(wanted_.begin() + std::ptrdiff_t(base),
                                       wanted_.begin() + std::ptrdiff_t(base + width),
                                       [&](uint32_t key) { return key == wanted_[base]; }) &&
                           key_char(wanted_[base]) == ' ';
        worth[size_t(row)] = !blank && shown_hash[size_t(row)] != wanted_hash[size_t(row)];
        shown_rows.push_back({shown_hash[size_t(row)], row});
    }
    std::sort(shown_rows.begin(), shown_rows.end());

    std::vector<int> votes(2 * rows, 0); // by distance + rows_
    for (int row = 0; row < rows_; ++row) {
        if (!worth[size_t(row)]) continue;
        const auto match =
            std::equal_range(shown_rows.begin(), shown_rows.end(),
                             std::pair<uint64_t, int>{wanted_hash[size_t(row)], 0},
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = match.first; it != match.second; ++it)
            ++votes[size_t(it->second - row + rows_)];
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
        const bool fits =
            source >= 0 && source < rows_ && wanted_hash[size_t(row)] == shown_hash[size_t(source)];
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
    scroll.fill_pen = wanted_pen_[size_t(incoming) * width + width - 1];
    scrolls_.assign(1, scroll);
    return apply_scrolls() > 0;
}

void TerminalRenderer::shift_shown(const PendingScroll& scroll, uint32_t fill) {
    const int n = std::abs(scroll.count);
    const size_t width = size_t(columns_);
    auto row_at = [&](int row) { return shown_.begin() + std::ptrdiff_t(size_t(row) * width); };
    if (scroll.count > 0) {
        std::copy(row_at(scroll.top + n), row_at(scroll.bottom + 1), row_at(scroll.top));
        std::fill(row_at(scroll.bottom - n + 1), row_at(scroll.bottom + 1), fill);
    } else {
        std::copy_backward(row_at(scroll.top), row_at(scroll.bottom - n + 1),
                           row_at(scroll.bottom + 1));
        std::fill(row_at(scroll.top), row_at(scroll.top + n), fill);
    }
}

void TerminalRenderer::update_row(int row) {
    const size_t base = size_t(row) * size_t(columns_);
    // The trailing run of equal blanks, which erase to end of line can clear at once.
    const uint32_t last = wanted_[base + size_t(columns_) - 1];
    int trailing = columns_;
    if (key_char(last) == ' ' && !caps_.clear_eol.empty())
        while (trailing > 0 && wanted_[base + size_t(trailing) - 1] == last) --trailing;

    for (int col = 0; col < columns_; ++col) {
        const size_t i = base + size_t(col);
        if (shown_[i] == wanted_[i]) continue;
        if (col >= trailing) {
            const uint16_t pen = erased_key(pen_) == last ? pen_ : erase_pen(wanted_pen_[i]);
            if (erased_key(pen) == last && erase_is_cheaper(row, col)) {
                move_to(row, col);
                set_pen(pen);
                out_ += caps_.clear_eol;
                sgr_end_ = std::string::npos;
                std::fill(shown_.begin() + std::ptrdiff_t(i),
                          shown_.begin() + std::ptrdiff_t(base + size_t(columns_)), last);
                return;
            }
        }
        put_cell(row, col);
    }
}

// Whether erasing from `col` to the end of the row costs less than writing its changed cells.
bool TerminalRenderer::erase_is_cheaper(int row, int col) const {
    const size_t base = size_t(row) * size_t(columns_);
    size_t cost = 0;
    bool in_run = false;
    for (int c = col; c < columns_; ++c) {
        const bool changed = shown_[base + size_t(c)] != wanted_[base + size_t(c)];
        if (changed) cost += in_run ? 1 : (cost == 0 ? 1 : 4); // a new run costs a move
        in_run = changed;
    }
    return caps_.clear_eol.size() < cost;
}

void TerminalRenderer::put_cell(int row, int col) {
    const size_t i = size_t(row) * size_t(columns_) + size_t(col);
    const bool last_column = col == columns_ - 1;
    if (avoid_last_cell_ && last_column && row == rows_ - 1) {
        put_last_cell(row, col);
        return;
    }
    move_to(row, col);
    write_glyph(i);
    if (!last_column)
        cur_col_ = col + 1;
    else if (caps_.auto_margin && !caps_.wrap_glitch && !wrap_disabled_)
        cur_row_ = -1; // wrapped already (or not, on a wider terminal): unknown
    else
        cur_col_ = columns_; // stays at the margin until the next character or a CR
}

void TerminalRenderer::write_glyph(size_t i) {
    const uint8_t ch = key_char(wanted_[i]);
    if (cell_key(ch, pen_) != wanted_[i]) set_pen(wanted_pen_[i]);
    out_ += glyph(ch);
    shown_[i] = wanted_[i];
}

// The bottom-right cell of a terminal that wraps (and scrolls) as soon as it is written: the
// character goes into the cell before it and is pushed right by inserting a character there,
// which is then written as well.
void TerminalRenderer::put_last_cell(int row, int col) {
    const std::string insert =
        !caps_.insert_char1.empty() ? caps_.insert_char1 : expand_cap(caps_.insert_char, 1);
    if (col == 0 || insert.empty()) return; // it cannot be written safely: it stays as it is
    const size_t i = size_t(row) * size_t(columns_) + size_t(col);
    move_to(row, col - 1);
    write_glyph(i);
    cur_col_ = col;
    move_to(row, col - 1);
    out_ += insert;
    sgr_end_ = std::string::npos;
    write_glyph(i - 1);
    cur_col_ = col;
}

void TerminalRenderer::place_cursor(const DisplayFrame& frame) {
    bool restore_shape = false;
    const bool visible = frame.cursor_visible && frame.cursor_row >= 0 &&
                         frame.cursor_row < rows_ && frame.cursor_col >= 0 &&
                         frame.cursor_col < columns_;
    if (visible) {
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

// Moves the terminal's cursor by the shortest of: addressing it, relative moves (after a CR or
// not), column and row addressing, or writing over unchanged cells with the pen in force.
void TerminalRenderer::move_to(int row, int col) {
    if (cur_row_ == row && cur_col_ == col) return;
    std::string best = expand_cap(caps_.cursor_address, row, col);
    bool found = true;
    if (cur_row_ >= 0) {
        std::string s;
        if (cur_col_ < columns_ && vertical_move(cur_row_, row, false, s) &&
            horizontal_move(row, cur_col_, col, s))
            keep_shorter(best, std::move(s), found);
        s = caps_.carriage_return;
        if (vertical_move(cur_row_, row, true, s) && horizontal_move(row, 0, col, s))
            keep_shorter(best, std::move(s), found);
    }
    out_ += best;
    cur_row_ = row;
    cur_col_ = col;
}

bool TerminalRenderer::vertical_move(int from, int to, bool after_cr, std::string& out) const {
    if (from == to) return true;
    std::string best;
    bool found = false;
    const int n = std::abs(to - from);
    if (to < from) {
        if (!caps_.up1.empty()) keep_shorter(best, repeat(caps_.up1, n), found);
        if (!caps_.up.empty()) keep_shorter(best, expand_cap(caps_.up, n), found);
    } else {
        // A line feed may also return the carriage when the terminal translates it; after a CR
        // that makes no difference.
        if (!caps_.down1.empty() && (after_cr || caps_.down1.find('\n') == std::string::npos))
            keep_shorter(best, repeat(caps_.down1, n), found);
        if (!caps_.down.empty()) keep_shorter(best, expand_cap(caps_.down, n), found);
    }
    if (!caps_.row_address.empty()) keep_shorter(best, expand_cap(caps_.row_address, to), found);
    if (found) out += best;
    return found;
}

bool TerminalRenderer::horizontal_move(int row, int from, int to, std::string& out) const {
    if (from == to) return true;
    std::string best;
    bool found = false;
    const int n = std::abs(to - from);
    if (to > from) {
        if (!caps_.right1.empty()) keep_shorter(best, repeat(caps_.right1, n), found);
        if (!caps_.right.empty()) keep_shorter(best, expand_cap(caps_.right, n), found);
        if (n <= kWriteThroughMax) {
            // Writing the cells again moves the cursor just as well, if they look the same
            // with the pen in force.
            std::string through;
            const size_t base = size_t(row) * size_t(columns_);
            bool ok = true;
            for (int c = from; c < to && ok; ++c) {
                const uint32_t key = shown_[base + size_t(c)];
                ok = key != kUnknownCell && key == wanted_[base + size_t(c)] &&
                     cell_key(key_char(key), pen_) == key;
                if (ok) through += glyph(key_char(key));
            }
            if (ok) keep_shorter(best, std::move(through), found);
        }
    } else {
        if (!caps_.left1.empty()) keep_shorter(best, repeat(caps_.left1, n), found);
        if (!caps_.left.empty()) keep_shorter(best, expand_cap(caps_.left, n), found);
    }
    if (!caps_.column_address.empty())
        keep_shorter(best, expand_cap(caps_.column_address, to), found);
    if (found) out += best;
    return found;
}

void TerminalRenderer::set_pen(uint16_t pen) {
    if (pen_ == pen) return;
    const bool drops_attribute =
        pen_ < kPenDefault && (((pen_ & kBold) != 0 && (pen & kBold) == 0) ||
                               ((pen_ & kReverse) != 0 && (pen & kReverse) == 0));
    if (pen_ == kPenUnknown || drops_attribute) {
        append_sgr(caps_.attributes_off);
        pen_ = default_pen();
        if (pen_ == pen) return;
    }
    const bool from_default = pen_ == kPenDefault;
    if ((pen & kBold) != 0 && (from_default || (pen_ & kBold) == 0)) append_sgr(caps_.bold);
    if ((pen & kReverse) != 0 && (from_default || (pen_ & kReverse) == 0))
        append_sgr(caps_.reverse);
    if (colour_mode_ != ColourMode::mono) {
        if (from_default || (pen_ & kFgMask) != (pen & kFgMask))
            append_sgr(foreground_[pen & kFgMask]);
        if (from_default || (pen_ & kBgMask) != (pen & kBgMask))
            append_sgr(background_[(pen & kBgMask) >> 4]);
    }
    pen_ = pen;
}

// Appends an attribute sequence, merging it into the one just before ("ESC[1m" and "ESC[34m"
// become "ESC[1;34m").
void TerminalRenderer::append_sgr(const std::string& sgr) {
    if (sgr.empty()) return;
    if (sgr_end_ == out_.size() && is_plain_sgr(sgr, 0)) {
        out_.pop_back();                             // the 'm'
        if (out_.size() == sgr_params_) out_ += '0'; // an empty list means 0
        out_ += ';';
        const size_t params = sgr.size() - 3;
        out_.append(params == 0 ? std::string_view("0") : std::string_view(sgr).substr(2, params));
        out_ += 'm';
        sgr_end_ = out_.size();
        return;
    }
    const size_t start = out_.size();
    out_ += sgr;
    const size_t tail = sgr.rfind("\x1b[");
    if (tail != std::string::npos && is_plain_sgr(sgr, tail)) {
        sgr_end_ = out_.size();
        sgr_params_ = start + tail + 2;
    } else {
        sgr_end_ = std::string::npos;
    }
}

TerminalRenderer::OutputMark TerminalRenderer::mark() const {
    return {out_.size(), pen_, cur_row_, cur_col_, sgr_end_, sgr_params_};
}

void TerminalRenderer::roll_back(const OutputMark& m) {
    out_.resize(m.size);
    pen_ = m.pen;
    cur_row_ = m.row;
    cur_col_ = m.col;
    sgr_end_ = m.sgr_end;
    sgr_params_ = m.sgr_params;
}

void TerminalRenderer::write_out() {
    if (!out_.empty()) write_all(out_fd_, out_);
    out_.clear();
    sgr_end_ = std::string::npos;
}

} // namespace jex
