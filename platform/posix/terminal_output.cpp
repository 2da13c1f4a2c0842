// The renderer's cursor moves and attribute changes: the shortest sequences that get the
// terminal's cursor and pen where the next cell needs them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/renderer_cells.h"
#include "platform/posix/terminal_renderer.h"

namespace jex {

using namespace renderer;

namespace {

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

namespace {

int digits(unsigned value) {
    if (value < 10) return 1;
    if (value < 100) return 2;
    int n = 3;
    for (value /= 1000; value > 0; value /= 10) ++n;
    return n;
}

} // namespace

// Reads a capability as expand_cap fills it in: literal bytes, "%%", "%i" once, and "%p1%d" or
// "%p2%d"; any other form is not plain (it is left to expand_cap).
TerminalRenderer::AddressForm TerminalRenderer::parse_form(const std::string& cap) {
    AddressForm form;
    std::string piece;
    auto end_piece = [&](AddressForm::Piece& p) {
        if (piece.size() > AddressForm::kMaxPiece) return false;
        std::memcpy(&p.bytes, piece.data(), piece.size());
        p.size = uint8_t(piece.size());
        form.literal += piece.size();
        piece.clear();
        return true;
    };
    auto literal = [&](char c) { piece += c; };
    auto number = [&](int which, int increment) {
        if (form.count >= AddressForm::kMaxParams) return false;
        AddressForm::Piece& p = form.pieces[form.count++];
        if (!end_piece(p)) return false;
        p.which = uint8_t(which);
        p.increment = uint8_t(increment);
        return true;
    };
    form.plain = !cap.empty() && read_plain_codes(cap, literal, number) &&
                 end_piece(form.pieces[form.count]);
    return form;
}

// The digits a plain form's parameter `which` (0 or 1) takes when it is `value`.
size_t TerminalRenderer::form_digits(const AddressForm& form, int which, int value) {
    size_t length = 0;
    for (int k = 0; k < form.count; ++k)
        if (form.pieces[k].which == which)
            length += size_t(digits(unsigned(value) + form.pieces[k].increment));
    return length;
}

// The cursor address's form, checked against expand_cap at the corners of the screen, and the
// digits its row and its column take, by row and column.
void TerminalRenderer::learn_address_form() {
    const std::string& cap = caps_.cursor_address;
    address_form_ = parse_form(cap);
    address_digits_.clear();
    address_rows_.clear();
    address_columns_.clear();
    if (!address_form_.plain) return;
    for (const int row : {0, 9, rows_ - 1}) {
        for (const int col : {0, 99, columns_ - 1}) {
            const size_t at = out_.size();
            append_address(row, col);
            const bool same = std::string_view(out_).substr(at) == expand_cap(cap, row, col);
            out_.resize(at);
            if (!same) {
                address_form_.plain = false;
                return;
            }
        }
    }
    address_digits_.resize(size_t(rows_) + size_t(columns_));
    for (int row = 0; row < rows_; ++row)
        address_digits_[size_t(row)] = uint8_t(form_digits(address_form_, 0, row));
    for (int col = 0; col < columns_; ++col)
        address_digits_[size_t(rows_ + col)] = uint8_t(form_digits(address_form_, 1, col));
    // The row first and the column second, once each (most terminals): the bytes up to the
    // column by row, and from there by column.
    const AddressForm& form = address_form_;
    if (form.count != 2 || form.pieces[0].which != 0 || form.pieces[1].which != 1) return;
    address_rows_.resize(size_t(rows_));
    for (int row = 0; row < rows_; ++row) {
        AddressPart& part = address_rows_[size_t(row)];
        size_t n = append_piece(part.bytes, 0, form.pieces[0]);
        n = append_number(part.bytes, n, unsigned(row) + form.pieces[0].increment);
        part.size = uint8_t(append_piece(part.bytes, n, form.pieces[1]));
    }
    address_columns_.resize(size_t(columns_));
    for (int col = 0; col < columns_; ++col) {
        AddressPart& part = address_columns_[size_t(col)];
        const size_t n = append_number(part.bytes, 0, unsigned(col) + form.pieces[1].increment);
        part.size = uint8_t(append_piece(part.bytes, n, form.pieces[2]));
    }
}

inline size_t TerminalRenderer::address_length(int row, int col) const {
    if (!address_digits_.empty() && unsigned(row) < unsigned(rows_) &&
        unsigned(col) < unsigned(columns_))
        return address_form_.literal + address_digits_[size_t(row)] +
               address_digits_[size_t(rows_ + col)];
    return expanded(caps_.cursor_address, row, col).size();
}

// Fills move_costs_ for every count and target on the screen: lengths worked out from the
// capability's plain form where it has one (checked against expand_cap), else expanded.
void TerminalRenderer::learn_move_costs() {
    const int limit = std::max(rows_, columns_) + 1;
    cost_stride_ = size_t(limit);
    move_costs_.assign(size_t(kCostTables) * cost_stride_, kNoCost);
    auto table = [&](CostTable which) { return move_costs_.data() + which * cost_stride_; };
    auto store = [](size_t length) { return uint16_t(std::min<size_t>(length, kNoCost)); };
    // `cap` expanded with each parameter: its length, or kNoCost where it is empty or expands
    // to nothing.
    auto fill_lengths = [&](CostTable which, const std::string& cap) {
        if (cap.empty()) return;
        const AddressForm form = parse_form(cap);
        auto length = [&](int n) {
            return form.literal + form_digits(form, 0, n) + form_digits(form, 1, 0);
        };
        bool plain = form.plain;
        for (const int n : {0, 1, 9, 10, 99, 100, limit - 1})
            plain = plain && length(n) == expand_cap(cap, n).size();
        uint16_t* costs = table(which);
        for (int n = 0; n < limit; ++n) {
            const size_t bytes = plain ? length(n) : expand_cap(cap, n).size();
            costs[n] = bytes != 0 ? store(bytes) : kNoCost;
        }
    };
    // `one` written n times, or `many` expanded with n where that is shorter (counted_move).
    auto fill_counted = [&](CostTable which, const std::string* one, const std::string& many) {
        fill_lengths(which, many);
        if (one == nullptr || one->empty()) return;
        uint16_t* costs = table(which);
        for (int n = 1; n < limit; ++n)
            costs[n] = std::min(costs[n], store(one->size() * size_t(n)));
    };
    fill_counted(cost_up, &caps_.up1, caps_.up);
    fill_counted(cost_down, &caps_.down1, caps_.down);
    fill_counted(cost_down_no_feed, nullptr, caps_.down);
    fill_counted(cost_left, &caps_.left1, caps_.left);
    fill_counted(cost_right, &caps_.right1, caps_.right);
    fill_lengths(cost_row, caps_.row_address);
    fill_lengths(cost_column, caps_.column_address);
}

// `piece`'s bytes written at `text` + `n` (8 of them: the room must be there); the length after.
size_t TerminalRenderer::append_piece(char* text, size_t n, const AddressForm::Piece& piece) {
    std::memcpy(text + n, &piece.bytes, sizeof piece.bytes);
    return n + piece.size;
}

// `value` in decimal written at `text` + `n`; the length after.
size_t TerminalRenderer::append_number(char* text, size_t n, unsigned value) {
    if (value < 10) { // most rows and many columns
        text[n] = char('0' + value);
        return n + 1;
    }
    if (value < 100) { // the other columns of most terminals
        text[n] = char('0' + value / 10);
        text[n + 1] = char('0' + value % 10);
        return n + 2;
    }
    const size_t end = n + size_t(digits(value));
    for (size_t i = end; i > n; value /= 10) text[--i] = char('0' + value % 10);
    return end;
}

void TerminalRenderer::append_address(int row, int col) {
    if (!address_rows_.empty() && unsigned(row) < unsigned(rows_) &&
        unsigned(col) < unsigned(columns_)) {
        // Both parts copied whole (there is room for that), then the bytes taken in.
        const AddressPart& first = address_rows_[size_t(row)];
        const AddressPart& second = address_columns_[size_t(col)];
        char* const text = out_.tail(2 * sizeof first.bytes);
        std::memcpy(text, first.bytes, sizeof first.bytes);
        std::memcpy(text + first.size, second.bytes, sizeof second.bytes);
        out_.extend(size_t(first.size) + second.size);
        return;
    }
    const AddressForm& form = address_form_;
    if (!form.plain || row < 0 || col < 0) {
        out_ += expanded(caps_.cursor_address, row, col);
        return;
    }
    // Pieces of up to 8 bytes, each copied whole (the buffer has room for that), and numbers of
    // up to ten digits.
    char text[(AddressForm::kMaxParams + 1) * (AddressForm::kMaxPiece + 10)];
    size_t n = 0;
    for (int k = 0;; ++k) {
        const AddressForm::Piece& p = form.pieces[k];
        n = append_piece(text, n, p);
        if (k == form.count) break;
        n = append_number(text, n, unsigned(p.which == 0 ? row : col) + p.increment);
    }
    out_.append(text, n);
}

// Moves the terminal's cursor by the shortest of: addressing it, relative moves (after a CR or
// not), column and row addressing, or writing over unchanged cells with the pen in force. The
// ways are costed by their lengths first, from the kept lengths (plan_move); only the shortest
// is worked out and written. Of ways that cost the same, the first in that order is taken.
void TerminalRenderer::move_to(int row, int col) {
    if (cur_row_ == row && cur_col_ == col) return;
    append_moving(plan_moving(cur_row_, cur_col_, pen_, row, col), row, col);
}

// How move_to would move the cursor from (`from_row`, `from_col`) with `pen` in force to (`row`,
// `col`), elsewhere, and how many bytes that takes (plan_moving: or the same move kept;
// plan_move: also where it stays). The cells it may write over are read as shown_ shows them.
TerminalRenderer::PlannedMove
TerminalRenderer::work_out_move(int from_row, int from_col, uint16_t pen, int row, int col) const {
    // One or two cells forward over cells the terminal shows right already (the blank between
    // two words, most often): writing them again in one byte each is as short as any move.
    if (from_row == row && col > from_col && col - from_col <= 2 && from_col < columns_) {
        const AxisMove through = write_through(row, from_col, col, pen);
        if (through.found() && through.cost == size_t(col - from_col))
            return {PlannedMove::forward, through.cost};
    }
    const size_t address = address_length(row, col);
    PlannedMove best{PlannedMove::absolute, address};
    if (from_row >= 0) {
        // The vertical part, without and after a CR: the same but for a line feed that also
        // returns the carriage, which only a move down by it can be.
        size_t vertical = 0, vertical_after_cr = 0;
        if (row != from_row) {
            const size_t address_row = move_cost(cost_row, row);
            if (row < from_row) {
                vertical = std::min(move_cost(cost_up, from_row - row), address_row);
                vertical_after_cr = vertical;
            } else {
                vertical_after_cr = std::min(move_cost(cost_down, row - from_row), address_row);
                vertical = down1_feeds_line_
                               ? std::min(move_cost(cost_down_no_feed, row - from_row), address_row)
                               : vertical_after_cr;
            }
        }
        // A way whose vertical part alone costs as much as the best so far cannot be shorter:
        // its horizontal part is not costed.
        if (from_col < columns_ && vertical < best.cost) {
            const size_t across = horizontal_cost(row, from_col, col, best.cost - vertical, pen);
            if (vertical + across < best.cost) best = {PlannedMove::relative, vertical + across};
        }
        const size_t cr_vertical = caps_.carriage_return.size() + vertical_after_cr;
        if (vertical_after_cr < kNoCost && cr_vertical < best.cost) {
            const size_t across = horizontal_cost(row, 0, col, best.cost - cr_vertical, pen);
            if (cr_vertical + across < best.cost)
                best = {PlannedMove::after_cr, cr_vertical + across, best.cost};
        }
    }
    return best;
}

// Writes the move `move` planned from the terminal's state to (`row`, `col`) (append_planned_move:
// also where the cursor stays).
void TerminalRenderer::append_moving(const PlannedMove& move, int row, int col) {
    switch (move.way) {
    case PlannedMove::stay: break;
    case PlannedMove::forward:
        append_move({AxisMove::through, nullptr, 0, move.cost}, row, cur_col_, col);
        break;
    case PlannedMove::absolute: append_address(row, col); break;
    case PlannedMove::relative: {
        // The moves costed, worked out again with what they were costed with.
        const AxisMove down = vertical_move(cur_row_, row, false);
        const AxisMove across =
            horizontal_move(row, cur_col_, col, address_length(row, col) - down.cost);
        append_move(down, row, cur_col_, col);
        append_move(across, row, cur_col_, col);
        break;
    }
    case PlannedMove::after_cr: {
        const AxisMove down = vertical_move(cur_row_, row, true);
        const AxisMove across =
            horizontal_move(row, 0, col, move.beaten - caps_.carriage_return.size() - down.cost);
        out_ += caps_.carriage_return;
        append_move(down, row, 0, col);
        append_move(across, row, 0, col);
        break;
    }
    }
    cur_row_ = row;
    cur_col_ = col;
}

// horizontal_move's length (kNoCost or more: no way), worked out as it would be.
inline size_t TerminalRenderer::horizontal_cost(int row, int from, int to, size_t below,
                                                uint16_t pen) const {
    if (from == to) return 0;
    size_t best;
    if (to > from) {
        const int n = to - from;
        best = move_cost(cost_right, n);
        if (n <= kWriteThroughMax && size_t(n) < std::min(below, best)) {
            const AxisMove through = write_through(row, from, to, pen);
            if (through.found()) best = std::min(best, through.cost);
        }
    } else {
        best = move_cost(cost_left, from - to);
    }
    return std::min(best, move_cost(cost_column, to));
}

// The shorter of `one` written `n` times and `many` expanded with `n` along one of the relative
// directions, as the direction's table has its length (`one` null where it cannot be used; of
// the same length `one` is taken). Not found where neither can be.
inline TerminalRenderer::AxisMove TerminalRenderer::counted_move(CostTable direction,
                                                                 const std::string* one,
                                                                 const std::string& many,
                                                                 int n) const {
    const size_t cost = move_cost(direction, n);
    if (cost >= kNoCost) return {};
    if (one != nullptr && !one->empty() && one->size() * size_t(n) == cost)
        return {AxisMove::repeat, one, n, cost};
    return {AxisMove::expand, &many, n, cost};
}

// Keeps the addressing capability `cap` (row or column `to`, whose lengths are in `table`) in
// `best` where it is shorter.
inline void TerminalRenderer::consider_address(AxisMove& best, CostTable table,
                                               const std::string& cap, int to) const {
    const size_t cost = move_cost(table, to);
    if (cost < kNoCost && (!best.found() || cost < best.cost))
        best = {AxisMove::expand, &cap, to, cost};
}

inline TerminalRenderer::AxisMove TerminalRenderer::vertical_move(int from, int to,
                                                                  bool after_cr) const {
    if (from == to) return {AxisMove::stay, nullptr, 0, 0};
    const int n = std::abs(to - from);
    AxisMove best;
    if (to < from) {
        best = counted_move(cost_up, &caps_.up1, caps_.up, n);
    } else if (after_cr || !down1_feeds_line_) {
        best = counted_move(cost_down, &caps_.down1, caps_.down, n);
    } else {
        // A line feed may also return the carriage when the terminal translates it; after a
        // CR that makes no difference.
        best = counted_move(cost_down_no_feed, nullptr, caps_.down, n);
    }
    consider_address(best, cost_row, caps_.row_address, to);
    return best;
}

// `below`: only a move that costs less than that can be of use; writing cells through, which
// costs at least a byte a cell, is not costed where it cannot be.
inline TerminalRenderer::AxisMove TerminalRenderer::horizontal_move(int row, int from, int to,
                                                                    size_t below) const {
    if (from == to) return {AxisMove::stay, nullptr, 0, 0};
    const int n = std::abs(to - from);
    const bool right = to > from;
    AxisMove best = right ? counted_move(cost_right, &caps_.right1, caps_.right, n)
                          : counted_move(cost_left, &caps_.left1, caps_.left, n);
    const size_t least = std::min(below, best.found() ? best.cost : below);
    if (right && n <= kWriteThroughMax && size_t(n) < least) {
        const AxisMove through = write_through(row, from, to, pen_);
        if (through.found() && (!best.found() || through.cost < best.cost)) best = through;
    }
    consider_address(best, cost_column, caps_.column_address, to);
    return best;
}

// Writing the cells from `from` to `to` again moves the cursor just as well, if they look the
// same with the pen in force. Not found where they do not.
inline TerminalRenderer::AxisMove TerminalRenderer::write_through(int row, int from, int to,
                                                                  uint16_t pen) const {
    const uint32_t* shown = shown_.row(row);
    const uint32_t* wanted = wanted_.row(row);
    size_t length = 0;
    for (int c = from; c < to; ++c) {
        const uint32_t key = shown[c];
        if (key == kUnknownCell || key != wanted[c] || cell_key(key_char(key), pen) != key)
            return {};
        const uint8_t ch = key_char(key);
        length += ch >= 0x20 && ch < 0x7F ? 1 : glyph(ch).size(); // ASCII is one byte
    }
    return {AxisMove::through, nullptr, 0, length};
}

// Writes `move`, one axis of a move to (row, to) from column `from` of that row.
void TerminalRenderer::append_move(const AxisMove& move, int row, int from, int to) {
    switch (move.kind) {
    case AxisMove::none:
    case AxisMove::stay: break;
    case AxisMove::repeat:
        for (int i = 0; i < move.count; ++i) out_ += *move.text;
        break;
    case AxisMove::expand: out_ += expanded(*move.text, move.count); break;
    case AxisMove::through: {
        const uint32_t* shown = shown_.row(row);
        for (int c = from; c < to;) {
            // Runs of ASCII characters (and blanks) go out in one append.
            char ascii[kWriteThroughMax];
            size_t n = 0;
            for (; c < to && n < sizeof ascii; ++c) {
                const uint8_t ch = key_char(shown[c]);
                if (ch < 0x20 || ch >= 0x7F) break;
                ascii[n++] = char(ch);
            }
            out_.append(ascii, n);
            if (n == 0) append_glyph(key_char(shown[c++]));
        }
        break;
    }
    }
}

void TerminalRenderer::set_pen(uint16_t pen) {
    if (pen_ == pen) return;
    if (sgr_end_ == out_.size()) { // it may merge with the sequence before
        append_pen_change(pen);
        return;
    }
    const uint32_t pens = uint32_t(pen_) << 16 | pen;
    PenChange& known = pen_change(pens);
    const size_t start = out_.size();
    if (known.pens == pens) {
        out_ += known.text;
        if (!known.text.empty()) {
            sgr_end_ = known.params == kNoSgr ? std::string::npos : out_.size();
            sgr_params_ = known.params == kNoSgr ? sgr_params_ : start + known.params;
        }
        pen_ = pen;
        return;
    }
    append_pen_change(pen);
    known.pens = pens;
    known.text.assign(out_, start);
    known.params = sgr_end_ == out_.size() && !known.text.empty() ? sgr_params_ - start : kNoSgr;
}

// pen_change_length where pen_changes_ does not have it: set_pen works it out (and keeps it).
size_t TerminalRenderer::work_out_pen_change(uint16_t from, uint16_t to) {
    const OutputMark before = mark();
    pen_ = from;
    sgr_end_ = std::string::npos;
    set_pen(to);
    const size_t length = out_.size() - before.size;
    roll_back(before);
    return length;
}

// The attribute sequences that change the pen in force to `pen`.
void TerminalRenderer::append_pen_change(uint16_t pen) {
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
