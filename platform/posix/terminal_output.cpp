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
    auto it = expansions_.find(key);
    if (it == expansions_.end()) it = expansions_.emplace(key, expand_cap(cap, p1, p2)).first;
    return it->second;
}

// Moves the terminal's cursor by the shortest of: addressing it, relative moves (after a CR or
// not), column and row addressing, or writing over unchanged cells with the pen in force.
void TerminalRenderer::move_to(int row, int col) {
    if (cur_row_ == row && cur_col_ == col) return;
    std::string best = expanded(caps_.cursor_address, row, col);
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
        if (!caps_.up.empty()) keep_shorter(best, expanded(caps_.up, n), found);
    } else {
        // A line feed may also return the carriage when the terminal translates it; after a CR
        // that makes no difference.
        if (!caps_.down1.empty() && (after_cr || caps_.down1.find('\n') == std::string::npos))
            keep_shorter(best, repeat(caps_.down1, n), found);
        if (!caps_.down.empty()) keep_shorter(best, expanded(caps_.down, n), found);
    }
    if (!caps_.row_address.empty()) keep_shorter(best, expanded(caps_.row_address, to), found);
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
        if (!caps_.right.empty()) keep_shorter(best, expanded(caps_.right, n), found);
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
        if (!caps_.left.empty()) keep_shorter(best, expanded(caps_.left, n), found);
    }
    if (!caps_.column_address.empty())
        keep_shorter(best, expanded(caps_.column_address, to), found);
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

} // namespace jex
