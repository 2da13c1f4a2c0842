// The renderer's cursor moves and attribute changes: the shortest sequences that get the
// terminal's cursor and pen where the next cell needs them.
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/renderer_cells.h"
#include "platform/posix/terminal_renderer.h"

namespace jex {

using namespace renderer;

namespace {

// Gaps up to this many unchanged cells may be written over instead of moved across.
constexpr int kWriteThroughMax = 16;

// An SGR sequence of numeric parameters only ("ESC [ 1;31 m"), which can be merged with the next.
bool is_plain_sgr(const std::string& s, size_t from) {
    if (s.size() < from + 3 || s[from] != '\x1b' || s[from + 1] != '[' || s.back() != 'm')
        return false;
    for (size_t i = from + 2; i + 1 < s.size(); ++i)
        if (!((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) return false;
    return true;
}

} // namespace

// A capability with its parameters filled in, remembered: moves are costed many times a render,
// and filling in a capability (tiparm) costs far more than looking it up.
const std::string& TerminalRenderer::expanded(const std::string& cap, int p1, int p2) const {
    const auto field =
        uint64_t(reinterpret_cast<const char*>(&cap) - reinterpret_cast<const char*>(&caps_));
    const uint64_t key = field << 40 | (uint64_t(p1) & 0xFFFFF) << 20 | (uint64_t(p2) & 0xFFFFF);
    // Fibonacci hashing: the top bits of the product mix every field of the key.
    RecentExpansion& recent = recent_[(key * 0x9E3779B97F4A7C15ull) >> 56];
    if (recent.key == key) return *recent.text;
    auto it = expansions_.find(key);
    if (it == expansions_.end()) it = expansions_.emplace(key, expand_cap(cap, p1, p2)).first;
    recent = {key, &it->second}; // the map's elements stay where they are
    return it->second;
}

// Keeps `candidate` in `best` when it is found and shorter (a capability that expanded to
// nothing does not count: it would not move the cursor). A way that is not possible, such as
// writing through cells that are not shown right, leaves the best found so far as it is.
void TerminalRenderer::consider(AxisMove& best, const AxisMove& candidate) const {
    if (!candidate.found || (candidate.text != nullptr && candidate.text->empty())) return;
    if (!best.found || candidate.cost < best.cost) best = candidate;
}

// Moves the terminal's cursor by the shortest of: addressing it, relative moves (after a CR or
// not), column and row addressing, or writing over unchanged cells with the pen in force. The
// ways are costed by their lengths first; only the shortest is written out.
void TerminalRenderer::move_to(int row, int col) {
    if (cur_row_ == row && cur_col_ == col) return;
    // One or two cells forward over cells the terminal shows right already (the blank between
    // two words, most often): writing them again in one byte each is as short as any move.
    if (cur_row_ == row && col > cur_col_ && col - cur_col_ <= 2 && cur_col_ < columns_) {
        // ASCII characters, as write_through and append_move would find and write them, taken
        // straight from the cells: this move comes at nearly every gap between two words.
        const size_t base = size_t(row) * size_t(columns_);
        char ascii[2];
        int n = 0;
        for (int c = cur_col_; c < col; ++c, ++n) {
            const uint32_t key = shown_[base + size_t(c)];
            const uint8_t ch = key_char(key);
            if (key == kUnknownCell || key != wanted_[base + size_t(c)] || ch < 0x20 ||
                ch >= 0x7F || cell_key(ch, pen_) != key)
                break;
            ascii[n] = char(ch);
        }
        if (n == col - cur_col_) {
            out_.append(ascii, size_t(n));
            cur_col_ = col;
            return;
        }
        const AxisMove through = write_through(row, cur_col_, col);
        if (through.found && through.cost == size_t(col - cur_col_)) {
            append_move(through);
            cur_col_ = col;
            return;
        }
    }
    const std::string& address = expanded(caps_.cursor_address, row, col);
    enum class Way : uint8_t { absolute, relative, after_cr } way = Way::absolute;
    size_t best = address.size();
    AxisMove down, across, down_after_cr, across_after_cr;
    // A way whose vertical part alone costs as much as the best so far cannot be shorter: its
    // horizontal part is not costed.
    if (cur_row_ >= 0) {
        bool down_costed = false;
        if (cur_col_ < columns_) {
            down = vertical_move(cur_row_, row, false);
            down_costed = true;
            if (down.found && down.cost < best) {
                across = horizontal_move(row, cur_col_, col, best - down.cost);
                if (across.found && down.cost + across.cost < best) {
                    best = down.cost + across.cost;
                    way = Way::relative;
                }
            }
        }
        // After a CR the vertical ways are the same, but for a line feed that also returns the
        // carriage, which only a move down by it can be.
        const bool same_after_cr = row <= cur_row_ || !down1_feeds_line_ || caps_.down1.empty();
        down_after_cr = down_costed && same_after_cr ? down : vertical_move(cur_row_, row, true);
        const size_t vertical = caps_.carriage_return.size() + down_after_cr.cost;
        if (down_after_cr.found && vertical < best) {
            across_after_cr = horizontal_move(row, 0, col, best - vertical);
            if (across_after_cr.found && vertical + across_after_cr.cost < best)
                way = Way::after_cr;
        }
    }
    switch (way) {
    case Way::absolute: out_ += address; break;
    case Way::relative:
        append_move(down);
        append_move(across);
        break;
    case Way::after_cr:
        out_ += caps_.carriage_return;
        append_move(down_after_cr);
        append_move(across_after_cr);
        break;
    }
    cur_row_ = row;
    cur_col_ = col;
}

TerminalRenderer::AxisMove TerminalRenderer::vertical_move(int from, int to, bool after_cr) const {
    AxisMove best;
    if (from == to) {
        best.found = true;
        return best;
    }
    const int n = std::abs(to - from);
    const std::string& one = to < from ? caps_.up1 : caps_.down1;
    const std::string& many = to < from ? caps_.up : caps_.down;
    // A line feed may also return the carriage when the terminal translates it; after a CR
    // that makes no difference.
    if (!one.empty() && (to < from || after_cr || !down1_feeds_line_))
        consider(best, {&one, n, one.size() * size_t(n), true});
    if (!many.empty()) {
        const std::string& s = expanded(many, n);
        consider(best, {&s, 1, s.size(), true});
    }
    if (!caps_.row_address.empty()) {
        const std::string& s = expanded(caps_.row_address, to);
        consider(best, {&s, 1, s.size(), true});
    }
    return best;
}

// `below`: only a move that costs less than that can be of use; writing cells through, which
// costs at least a byte a cell, is not costed where it cannot be.
TerminalRenderer::AxisMove TerminalRenderer::horizontal_move(int row, int from, int to,
                                                             size_t below) const {
    AxisMove best;
    if (from == to) {
        best.found = true;
        return best;
    }
    const int n = std::abs(to - from);
    const std::string& one = to > from ? caps_.right1 : caps_.left1;
    const std::string& many = to > from ? caps_.right : caps_.left;
    if (!one.empty()) consider(best, {&one, n, one.size() * size_t(n), true});
    if (!many.empty()) {
        const std::string& s = expanded(many, n);
        consider(best, {&s, 1, s.size(), true});
    }
    const size_t least = std::min(below, best.found ? best.cost : below);
    if (to > from && n <= kWriteThroughMax && size_t(n) < least)
        consider(best, write_through(row, from, to));
    if (!caps_.column_address.empty()) {
        const std::string& s = expanded(caps_.column_address, to);
        consider(best, {&s, 1, s.size(), true});
    }
    return best;
}

// Writing the cells from `from` to `to` again moves the cursor just as well, if they look the
// same with the pen in force. Not found where they do not.
TerminalRenderer::AxisMove TerminalRenderer::write_through(int row, int from, int to) const {
    const size_t base = size_t(row) * size_t(columns_);
    size_t length = 0;
    for (int c = from; c < to; ++c) {
        const uint32_t key = shown_[base + size_t(c)];
        if (key == kUnknownCell || key != wanted_[base + size_t(c)] ||
            cell_key(key_char(key), pen_) != key)
            return {};
        const uint8_t ch = key_char(key);
        length += ch >= 0x20 && ch < 0x7F ? 1 : glyph(ch).size(); // ASCII is one byte
    }
    return {nullptr, 0, length, true, row, from, to};
}

void TerminalRenderer::append_move(const AxisMove& move) {
    if (move.text == nullptr) {
        const size_t base = size_t(move.through_row) * size_t(columns_);
        for (int c = move.through_from; c < move.through_to;) {
            // Runs of ASCII characters (and blanks) go out in one append.
            char ascii[kWriteThroughMax];
            size_t n = 0;
            for (; c < move.through_to && n < sizeof ascii; ++c) {
                const uint8_t ch = key_char(shown_[base + size_t(c)]);
                if (ch < 0x20 || ch >= 0x7F) break;
                ascii[n++] = char(ch);
            }
            out_.append(ascii, n);
            if (n == 0) append_glyph(key_char(shown_[base + size_t(c++)]));
        }
        return;
    }
    for (int i = 0; i < move.times; ++i) out_ += *move.text;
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

} // namespace jex
