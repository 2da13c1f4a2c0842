// Paragraph reform. The paragraph is worked line by line from the cursor's line: a line that
// runs past the right margin is broken after its last blank (or after a hyphen, which gets a
// blank behind it), a line that ends in a soft return within the margin is joined with the next
// one, and the first line ending in a hard return closes the paragraph. The screen output is
// held back throughout and the whole screen is redrawn at the end.
#include "editor/format/reform.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "editor/core/error_display.h"
#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/format/margins.h"
#include "editor/macro/output_switches.h"
#include "editor/screen/screen_update.h"
#include "editor/text/byte_words.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/editing.h"
#include "editor/text/find_replace.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr uint8_t kNoMargin = 1;
constexpr int kJoinedIndentLimit = 255; // blanks removed from the start of a joined line
constexpr uint8_t kLongestColumn = 255;

// Where the line loop goes on.
enum class Step : uint8_t {
    past_margin,   // the character before the cursor stands past the right margin
    line_end,      // the cursor stands before a line end reached within the margin
    next_line,     // the loop starts again on the line at the cursor
    paragraph_end, // the paragraph closes at the line end at the cursor
    stopped,       // an error is set: Cannot Reformat, the silent redraw or Out of Memory
};

bool out_of_memory(const Editor& ed) {
    return ed.error == error_out_of_memory;
}

// A column counted on past 255 stays at 255: far beyond any margin, never a small column.
uint8_t next_column(int column) {
    return uint8_t(column < kLongestColumn ? column : kLongestColumn);
}

// A move that finds no free byte left has set Out of Memory; one that cannot go on for another
// reason means there is no room to break.
bool moved(Editor& ed, MoveResult result) {
    if (result.moved) return true;
    if (ed.error == error_none) set_error(ed, error_cannot_reformat);
    return false;
}

// A double-spacing filler line at the cursor: one blank and a line end.
bool at_filler_line(const Editor& ed) {
    if (count_after(ed) == 0) return false;
    ExpandedReader reader{ed.active.after_start};
    if (!is_blank(read_expanded(ed, reader).character)) return false;
    return read_expanded(ed, reader).is_cr;
}

void delete_filler_line(Editor& ed) {
    delete_right(ed);
    delete_right(ed);
}

// The leading blanks of the line below the cursor's line, or of the line after it when the line
// below is empty or holds only blanks; none when the text ends first.
std::optional<int> indent_below(const Editor& ed) {
    const LineStartResult below = find_line_start_forward(ed, 1);
    if (below.kind != LineStart::found) return std::nullopt;
    const uint16_t text_end = ed.active.text_end;
    uint16_t start = below.position;
    for (int look = 0;; ++look) {
        ExpandedReader reader{start};
        int blanks = 0;
        ExpandedChar c = read_expanded(ed, reader);
        for (; is_blank(c.character); c = read_expanded(ed, reader)) ++blanks;
        if (!c.is_cr || look == 1) return blanks;
        // A line end at or past the last byte of the text begins no further line.
        if (reader.position > text_end) return std::nullopt;
        start = reader.position;
    }
}

// The first line keeps only its indentation beyond that of the line below, and starts at the
// left margin.
void indent_first_line(Editor& ed) {
    const std::optional<int> m = indent_below(ed);
    if (!m) return;
    for (int i = 0; i < *m && is_blank(peek_after(ed)); ++i) delete_right(ed);
    indent_to_left_margin(ed);
}

// How many of the `most` bytes from `text` on come before the first that is a control code
// (below 20h) or a packed byte: the bytes a plain run passes.
int plain_length(const uint8_t* text, int most) {
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= most; i += 8) {
            uint64_t w;
            std::memcpy(&w, text + i, 8);
            // Bit 7 of a byte that has it set, or whose seven bits lie below 20h (adding 60h
            // to them then stays below 80h; no sum carries into the next byte).
            const uint64_t stops = (w | ~((w & ~kTopBits) + 0x60 * kEachByte)) & kTopBits;
            if (stops != 0) return i + std::countr_zero(stops) / 8;
        }
    }
    for (; i < most; ++i)
        if (text[i] < 0x20 || (text[i] & kPackedBit) != 0) return i;
    return most;
}

// Passes the printable characters ahead at once, as scan_line's loop passes them one at a time
// with cursor_right and the margin test: characters 20h-7Fh (no line end, TAB, control character
// or packed byte, which splits), while a free byte is left (no step would pack spaces first) and
// the screen column is short of the screen's last (no step would ask for a re-shift). The control
// count before the cursor stays as kept; the margin test looks at the character after each step,
// as past_right_margin does. True when the last one passed stands past the right margin.
bool pass_plain_run(Editor& ed, KeptControls& kept) {
    FileState& f = ed.active;
    if (free_space(ed) == 0) return false;
    const uint8_t* t = f.text();
    const uint16_t from = f.after_start;
    // No column up to this one is past the margin, whatever character follows.
    const int within = right_margin_limit(ed, kept.count);
    unsigned at = from;
    int column = f.cursor_col;
    int screen_col = f.cursor_screen_col;
    // Up to the margin's column no step tests the margin: those steps go at once, as far as
    // the bytes are plain, and the rest one by one.
    const int unchecked = std::min(
        {int(f.text_end) + 1 - int(at), ed.cfg.screen_columns - screen_col, within - column});
    if (unchecked > 0) {
        const int n = plain_length(t + at, unchecked);
        at += unsigned(n);
        column = next_column(column + n);
        screen_col += n;
    }
    bool past = false;
    while (at <= f.text_end && screen_col < ed.cfg.screen_columns) {
        const uint8_t b = t[at];
        if (b < 0x20 || (b & kPackedBit) != 0) break;
        column = next_column(column + 1);
        ++screen_col;
        ++at;
        // The byte after the text's last is the CR of its upper boundary, as peek_after reads it.
        if (column > within) {
            const uint8_t next = uint8_t(t[at] & ~kPackedBit);
            past =
                column > right_margin_limit(ed, kept.count + (is_control_character(next) ? 1 : 0));
            if (past) break;
        }
    }
    if (at == from) return false;
    move_cursor_forward_to(ed, uint16_t(at - 1));
    kept.before_end = f.before_end;
    f.cursor_col = uint8_t(column);
    f.cursor_screen_col = uint8_t(screen_col);
    return past;
}

// Walks right along the line, counting columns, until the line end or until the character
// before the cursor stands past the right margin.
Step scan_line(Editor& ed) {
    FileState& f = ed.active;
    update_cursor_col(ed);
    if (out_of_memory(ed)) return Step::stopped;
    KeptControls controls;
    // At the start of a line (where the loop starts again after a join or a break) none stand
    // before the cursor: the count is known from here. Elsewhere the first step counts them.
    if (peek_before(ed) == kCR || count_before(ed) == 0)
        controls = {.known = true, .before_end = f.before_end, .count = 0, .line_found = true};
    for (;;) {
        // Once the control count is kept, runs of plain characters pass at once.
        if (controls.known && pass_plain_run(ed, controls)) return Step::past_margin;
        if (count_after(ed) == 0) {
            set_error(ed, error_silent_redraw); // the paragraph has no final line end
            return Step::stopped;
        }
        const uint8_t c = peek_after(ed);
        if (c == kCR) return Step::line_end;
        int column = f.cursor_col;
        if (c == kTab) column = ((column - 1) | ed.cfg.tab_spacing) + 1;
        f.cursor_col = next_column(column + 1);
        if (!moved(ed, cursor_right(ed))) return Step::stopped;
        if (past_right_margin(ed, controls)) return Step::past_margin;
    }
}

// Passes back at once the characters before the cursor that break_line's walk passes one at a
// time with cursor_left and does not stop at: no line end, blank, TAB, hyphen or packed byte
// (whose space a step passes alone). Only while a free byte is left (no step would pack spaces
// first) and the screen column stays right of the screen's first (no step would ask for a
// re-shift); the column scan_line counted is not kept by the steps either. Returns how many.
int pass_word_back(Editor& ed) {
    FileState& f = ed.active;
    if (free_space(ed) == 0) return 0;
    const uint8_t* t = f.text();
    const int most = std::min(int(f.before_end) + 1 - int(f.text_start), f.cursor_screen_col - 1);
    int n = 0;
    for (; n < most; ++n) {
        const uint8_t b = t[f.before_end - n];
        if (b == kCR || is_blank(b) || b == '-' || (b & kPackedBit) != 0) break;
    }
    if (n == 0) return 0;
    move_cursor_back_to(ed, uint16_t(f.before_end + 1 - n));
    f.cursor_screen_col = uint8_t(f.cursor_screen_col - n);
    return n;
}

// Breaks a line that runs past the margin after the last blank or hyphen that lets the part
// before the break fit; the new line starts at the left margin.
Step break_line(Editor& ed) {
    FileState& f = ed.active;
    if (peek_after(ed) == kCR) return Step::line_end; // the last character may stand one past
    // The column scan_line counted is the cursor's: the walk back takes one off for each
    // character passed, unless it passes a TAB (then the line is counted again).
    int column = f.cursor_col;
    bool counted = column < kLongestColumn;
    // The word's characters before the cursor pass at once, as the steps would pass them.
    if (const int passed = pass_word_back(ed); passed > 0) {
        column -= passed;
        if (peek_before(ed) == kCR) {
            set_error(ed, error_cannot_reformat); // a word longer than the line
            return Step::stopped;
        }
    }
    for (;;) {
        const MoveResult back = cursor_left(ed);
        if (!moved(ed, back)) return Step::stopped;
        counted = counted && back.passed != kTab;
        --column;
        if (peek_before(ed) == kCR) {
            set_error(ed, error_cannot_reformat); // a word longer than the line
            return Step::stopped;
        }
        const uint8_t c = peek_after(ed);
        if (c == '-') {
            if (!moved(ed, cursor_right(ed)) || !insert_before(ed, ' ')) return Step::stopped;
            column += 2;
            break;
        }
        if (is_blank(c)) {
            if (!moved(ed, cursor_right(ed))) return Step::stopped;
            ++column;
            break;
        }
    }
    if (counted) {
        f.cursor_col = uint8_t(column);
    } else {
        update_cursor_col(ed);
        if (out_of_memory(ed)) return Step::stopped;
    }
    if (f.cursor_col <= f.left_margin) {
        set_error(ed, error_cannot_reformat); // the break would fall left of the margin
        return Step::stopped;
    }
    new_line_with_spacing(ed);
    if (out_of_memory(ed)) return Step::stopped; // a break not made would be tried forever
    while (is_blank(peek_after(ed))) delete_right(ed);
    if (peek_after(ed) == kCR) {
        // Only blanks followed the break: the next line joins this one as it is.
        delete_right(ed);
        return Step::next_line;
    }
    indent_to_left_margin(ed);
    return out_of_memory(ed) ? Step::stopped : Step::next_line;
}

// Joins the next line to the cursor's line, which ends in a soft return; the cursor stands
// before the one blank kept behind the last word.
Step join_next_line(Editor& ed) {
    if (!moved(ed, cursor_right(ed))) return Step::stopped;
    delete_right(ed); // the line end
    if (at_filler_line(ed)) delete_filler_line(ed);
    for (int i = 0; i < kJoinedIndentLimit && is_blank(peek_after(ed)); ++i) delete_right(ed);
    if (peek_after(ed) == kCR) {
        // The joined line was empty: the paragraph ends here, in a hard return.
        delete_left(ed);
        // At the end of the text the line end just deleted was the text's last one; it stays.
        if (count_after(ed) == 0 && !insert_after(ed, kCR)) return Step::stopped;
        return Step::paragraph_end;
    }
    // Onto the last character of the earlier part (at the top of the text the moves may find
    // nothing to pass).
    for (int i = 0; i < 2; ++i) {
        cursor_left(ed);
        if (out_of_memory(ed)) return Step::stopped;
    }
    if (is_sentence_end(peek_after(ed))) {
        // Two blanks after the end of a sentence.
        if (!moved(ed, cursor_right(ed)) || !insert_before(ed, ' ')) return Step::stopped;
    }
    line_start(ed);
    return Step::next_line;
}

// Reads the text forward from the cursor; the end of the text reads as a line end.
struct LookAhead {
    const Editor* ed;
    ExpandedReader reader;

    explicit LookAhead(const Editor& e) : ed(&e), reader{e.active.after_start} {}
    bool at_end() const { return reader.position > ed->active.text_end && !reader.pending; }
    ExpandedChar peek() const {
        if (at_end()) return {kCR, true};
        ExpandedReader copy = reader;
        return read_expanded(*ed, copy);
    }
    void skip() {
        if (!at_end()) read_expanded(*ed, reader);
    }
};

// The cursor stands before the one blank kept behind a hyphen at a soft return. True when the
// join would find no second half of the word: what follows the line end (after a filler line
// and blanks, as the join removes them) is an empty line or the end of the text.
bool nothing_to_join(const Editor& ed) {
    LookAhead ahead(ed);
    ahead.skip(); // the kept blank
    ahead.skip(); // the line end
    if (ahead.at_end()) return true;
    LookAhead filler = ahead;
    if (is_blank(filler.peek().character)) {
        filler.skip();
        if (filler.peek().is_cr && !filler.at_end()) {
            filler.skip();
            ahead = filler;
        }
    }
    for (int i = 0; i < kJoinedIndentLimit && is_blank(ahead.peek().character); ++i) ahead.skip();
    return ahead.peek().is_cr;
}

// The hyphen before the cursor ends a soft-returned line: the user decides whether the two
// halves of the word are joined, with the hyphen (N) or without it (Y).
Step ask_hyphenation(Editor& ed) {
    quiet_off(ed);
    redraw_everything(ed);
    ReplaceAnswer answer = ask_replace_question(ed);
    while (answer == ReplaceAnswer::all) answer = ask_replace_question(ed);
    hold_output(ed);
    switch (answer) {
    case ReplaceAnswer::escape: return join_next_line(ed);
    case ReplaceAnswer::yes: delete_left(ed); break;
    case ReplaceAnswer::no:
    case ReplaceAnswer::all: break;
    }
    delete_word_all(ed); // the blank, the line end and the next line's indentation
    line_start(ed);
    return Step::next_line;
}

// A line end reached within the margin: a hard return closes the paragraph, a soft return
// joins the next line.
Step line_end_reached(Editor& ed) {
    if (!is_blank(peek_before(ed))) return Step::paragraph_end;
    if (!moved(ed, cursor_left(ed))) return Step::stopped; // onto the last blank
    while (is_blank(peek_before(ed))) {
        if (!delete_left(ed)) break;
    }
    if (out_of_memory(ed)) return Step::stopped;
    // Joining the halves of a word would take the line ends that close the paragraph (or the
    // text's last one) with it: with nothing to join, the line is joined as without a hyphen.
    if (peek_before(ed) == '-' && ed.cfg.hyphenation_enabled != kNo && !nothing_to_join(ed))
        return ask_hyphenation(ed);
    return join_next_line(ed);
}

// The cursor goes to the start of the line after the paragraph; with double spacing a fresh
// filler line takes the place of the old one.
void end_paragraph(Editor& ed) {
    cursor_right(ed); // over the line end
    if (at_filler_line(ed)) delete_filler_line(ed);
    if (ed.active.double_spacing == kNo) return;
    if (insert_before(ed, ' ')) new_line(ed);
}

void run_line_loop(Editor& ed) {
    for (;;) {
        // ESC typed meanwhile stops the reform; other keys are dropped.
        const std::optional<uint8_t> typed = take_key(ed);
        if (typed && *typed == kEsc) return;
        Step step = scan_line(ed);
        if (step == Step::past_margin) step = break_line(ed);
        if (step == Step::line_end) step = line_end_reached(ed);
        if (step == Step::paragraph_end) {
            end_paragraph(ed);
            return;
        }
        if (step == Step::stopped) return;
    }
}

} // namespace

void reform_paragraph(Editor& ed) {
    if (ed.active.right_margin == kNoMargin) return;
    line_start(ed);
    if (count_after(ed) == 0) {
        set_error(ed, error_silent_redraw);
        return;
    }
    if (peek_after(ed) == kCR) {
        cursor_down(ed);
        return;
    }
    hold_output(ed);
    indent_first_line(ed);
    if (!out_of_memory(ed)) run_line_loop(ed);
    release_output(ed);
    request_redraw(ed, redraw_all);
}

} // namespace jex
