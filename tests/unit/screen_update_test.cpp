// Keeping the window in step with the text: the settled view (shift arithmetic, row clamping,
// page counters), line drawing on both displays, the hard-return mark at the cursor, redraws put
// off under type-ahead and the one-line scrolls.
#include "editor/screen/screen_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/keyboard.h"
#include "editor/screen/display.h"
#include "editor/screen/line_drawing.h"
#include "editor/text/text_buffer.h"
#include "tests/support/editor_harness.h"
#include "tests/support/raw_text.h"
#include "tests/support/text_notation.h"

namespace jex::test {
namespace {

const std::string kEsc = "\x1b";

std::string lines(int first, int last) {
    std::string s;
    for (int i = first; i <= last; ++i)
        s += "line" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r";
    return s;
}

class ScreenUpdate : public ::testing::Test {
  protected:
    EditorRun run;
    Editor& ed = run.ed();
    FileState& f = ed.active;

    void use_terminal() { run.settings.config.ibm_pc = kNo; }
    std::string sent() const {
        return std::string(run.platform.terminal.begin(), run.platform.terminal.end());
    }

    // The text with the cursor at "|" and the window starting at the first line.
    void text(const std::string& marked) {
        put_marked_text(ed, marked);
        f.cursor_row = uint8_t(f.line_number);
    }
    // Draws the whole window with the cursor state as it stands.
    void draw() {
        request_redraw(ed, redraw_all);
        update_screen(ed);
    }
};

TEST_F(ScreenUpdate, HorizontalShiftFollowsTheCursorColumn) {
    struct Case {
        int column;     // cursor column the text gives
        uint8_t screen; // cursor_screen_col the command left
        uint8_t shift;  // horizontal_shift before
        uint8_t shift_after, screen_after;
    };
    const Case cases[] = {
        {81, 80, 0, 32, 49},   // past the right edge: the next multiple of 32
        {1, 1, 32, 0, 1},      // back to the line start
        {20, 1, 32, 0, 20},    // left of the window: a multiple of 64
        {100, 1, 160, 64, 36}, //
        {112, 80, 0, 64, 48},  // need 32 gives 64
        {60, 28, 32, 32, 28},  // inside the window: the shift stays
        {254, 1, 0, 224, 30},  // the 8-bit shift goes no further than 224
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        text(std::string(c.column - 1, 'x') + "|");
        f.cursor_screen_col = c.screen;
        f.horizontal_shift = c.shift;
        settle_view(ed);
        EXPECT_EQ(f.cursor_col, c.column);
        EXPECT_EQ(f.horizontal_shift, c.shift_after);
        EXPECT_EQ(f.cursor_screen_col, c.screen_after);
    }
}

TEST_F(ScreenUpdate, WindowRowNeverLiesAboveTheFirstLine) {
    text("a\rb\rc\rd|");
    f.cursor_row = 10;
    settle_view(ed);
    EXPECT_EQ(f.cursor_row, 4);
    text("|abc");
    f.cursor_row = 7;
    settle_view(ed);
    EXPECT_EQ(f.cursor_row, 1);
    text(lines(1, 40) + "|");
    f.cursor_row = 30;
    settle_view(ed);
    EXPECT_EQ(f.cursor_row, 24);
}

TEST_F(ScreenUpdate, PageCountersFromTheLivePageLength) {
    struct Case {
        uint8_t page_length;
        uint16_t line, page, page_line;
    };
    const Case cases[] = {
        {56, 1, 1, 1}, {56, 57, 2, 1}, {56, 112, 2, 56}, {0, 300, 0, 300}, {1, 65535, 65535, 1},
    };
    text("|");
    for (const Case& c : cases) {
        ed.live_page_length = c.page_length;
        f.line_number = c.line;
        settle_view(ed);
        EXPECT_EQ(ed.redraw.page_number, c.page);
        EXPECT_EQ(ed.redraw.page_line, c.page_line);
    }
}

struct DrawCase {
    const char* name;
    std::string marked; // the text; row 1 shows its first line
    uint8_t shift;
    uint8_t tab_spacing;
    std::string row1; // the start of screen row 1
};

TEST_F(ScreenUpdate, IbmLineDrawing) {
    const std::string x32(32, 'x');
    const DrawCase cases[] = {
        {"hard return", "abc\r|", 0, 7, "abc< "},
        {"soft return", "abc~\r|", 0, 7, "abc  "},
        {"empty line", "\r|", 0, 7, "< "},
        {"tab", "a\tb\r|", 0, 7, "a       b< "},
        {"ends in a tab", "ab\t\r|", 0, 7, "ab      < "},
        {"packed bytes", "a~b~ c\r|", 0, 7, "a b  c< "},
        {"control character",
         "a\x01\x1b"
         "b\r|",
         0, 7, "aA[b< "},
        {"DEL", "a\x7f\r|", 0, 7, "a\x7f< "},
        {"cut at the edge", std::string(85, 'y') + "\r|", 0, 7, std::string(80, 'y')},
        {"fills the row", std::string(80, 'y') + "\r|", 0, 7, std::string(80, 'y')},
        {"shifted", x32 + "abcdefgh\r|", 32, 7, "abcdefgh< "},
        {"ends left of the window", std::string(20, 'y') + "\r|", 32, 7, std::string(80, ' ')},
        {"ends at the left edge", x32 + "\r|", 32, 7, "< "},
        {"tab across the left edge", "abcdefghij\tZ\r|", 32, 63, std::string(32, ' ') + "Z< "},
        {"packed byte at the edge", std::string(79, 'y') + "z~w\r|", 0, 7,
         std::string(79, 'y') + "z"},
        {"last line of the text", "abc|", 0, 7, "abc  "},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        text(c.marked);
        f.hard_cr_display = kYes;
        f.horizontal_shift = c.shift;
        run.settings.config.tab_spacing = c.tab_spacing;
        draw();
        EXPECT_EQ(run.row(1).substr(0, c.row1.size()), c.row1);
    }
}

TEST_F(ScreenUpdate, IbmCellsHighlightControlCharactersOnly) {
    text("a\x02\tb\r|");
    f.hard_cr_display = kYes;
    draw();
    EXPECT_EQ(run.row(1).substr(0, 11), "aB      b< ");
    EXPECT_EQ(run.platform.attr_at(1, 0), 0x07);
    EXPECT_EQ(run.platform.attr_at(1, 1), 0x7F);
    for (const int col : {2, 8, 9, 10}) EXPECT_EQ(run.platform.attr_at(1, col), 0x07);
}

// Long lines mixing plain, packed and control bytes, drawn whole or shifted, with the cursor's
// free area inside the line or after it. A row shows the line expanded a character at a time
// (a packed byte: its character and a blank; a control code: the letter 40h above it, and on
// the terminal DEL as "?", both highlighted; a tab: blanks to the next stop), from the shift on,
// cut at the row's end.
struct ExpandedLine {
    std::string raw;   // the stored line
    std::string shown; // its cells
    std::string highlighted;
    size_t cursor = 0; // where the free area lies: inside the line, or past its CR
    uint8_t shift = 0;
};

std::vector<ExpandedLine> mixed_lines(bool terminal) {
    const char kControls[] = {0x01, 0x02, 0x05, 0x1B, 0x1F};
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::vector<ExpandedLine> lines;
    for (int round = 0; round < 300; ++round) {
        ExpandedLine l;
        std::vector<size_t> columns; // the expanded column before each byte
        const auto show = [&l](const std::string& cells, bool highlighted) {
            l.shown += cells;
            l.highlighted += std::string(cells.size(), highlighted ? 'h' : ' ');
        };
        // Mostly plain text with packed bytes, as prose is stored; now and then a control
        // code, DEL or a tab.
        const int length = 1 + int(next(200));
        for (int i = 0; i < length; ++i) {
            columns.push_back(l.shown.size());
            const char letter = char('a' + next(26));
            switch (next(16)) {
            case 0:
                l.raw += kControls[next(sizeof kControls)];
                show(std::string(1, char(l.raw.back() + 0x40)), true);
                break;
            case 1:
                l.raw += char(kDel);
                show(terminal ? "?" : "\x7f", terminal);
                break;
            case 2:
                l.raw += '\t';
                show(std::string(8 - l.shown.size() % 8, ' '), false);
                break;
            case 3:
            case 4:
            case 5:
                l.raw += char(letter | 0x80);
                show(std::string(1, letter) + " ", false);
                break;
            default:
                l.raw += letter;
                show(std::string(1, letter), false);
                break;
            }
        }
        l.shift = next(3) == 0 ? uint8_t(next(40)) : 0;
        // The cursor inside the line where its column needs no shift, or on the next line.
        l.cursor = l.raw.size() + 1;
        if (l.shift == 0 && next(2) == 0) {
            const size_t at = next(uint32_t(l.raw.size()));
            if (columns[at] < 60) l.cursor = at;
        }
        lines.push_back(l);
    }
    return lines;
}

TEST_F(ScreenUpdate, RowIsTheLineExpandedCharacterByCharacter) {
    for (const bool terminal : {false, true}) {
        if (terminal) use_terminal();
        int round = 0;
        for (const ExpandedLine& l : mixed_lines(terminal)) {
            SCOPED_TRACE((terminal ? "terminal, round " : "IBM display, round ") +
                         std::to_string(round++));
            const std::string text = l.raw + "\rnext";
            set_raw_text(ed, text.substr(0, l.cursor),
                         text.substr(std::min(l.cursor, text.size())));
            f.cursor_row = uint8_t(f.line_number);
            f.horizontal_shift = l.shift;
            f.hard_cr_display = kNo;
            run.settings.config.tab_spacing = 7;
            run.platform.terminal.clear();
            draw();
            const size_t from = std::min<size_t>(l.shift, l.shown.size());
            const std::string cells = l.shown.substr(from, 80);
            const std::string marks = l.highlighted.substr(from, 80);
            if (!terminal) {
                EXPECT_EQ(run.row(1), cells + std::string(80 - cells.size(), ' '));
                for (size_t i = 0; i < cells.size(); ++i)
                    EXPECT_EQ(run.platform.attr_at(1, int(i)), marks[i] == 'h' ? 0x7F : 0x07);
                continue;
            }
            std::string want;
            for (size_t i = 0; i < cells.size(); ++i)
                want += marks[i] == 'h' ? kEsc + "[7m" + cells[i] + kEsc + "[0m"
                                        : std::string(1, cells[i]);
            if (cells.size() < 80) want += kEsc + "[0K";
            const std::string bytes = sent();
            const size_t at = bytes.find(kEsc + "[02;01H");
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(bytes.substr(at + 8, bytes.find(kEsc + "[03;01H") - at - 8), want);
        }
    }
}

// The terminal device sends a row drawn again from the rows it kept exactly as it would draw
// the row anew: as the window moves a row either way or further, after bytes of lines changed,
// with another shift, tab spacing, hard-return display or clear string, on the last window row,
// at the text's end (whose last line is the line above it again) and on the cursor's line, whose
// bytes before the free area are followed by stale copies of what it had.
TEST_F(ScreenUpdate, TerminalRowsSentAgainAreTheRowsDrawnAnew) {
    use_terminal();
    std::string body;
    int n = 0;
    for (const ExpandedLine& l : mixed_lines(true)) {
        body += l.raw + "\r";
        if (++n % 7 == 0) body += "\r";                                        // empty lines
        if (n % 11 == 0) body += std::string(size_t(n % 5) + 5, 'q') + "\r";   // short ones
        if (n % 13 == 0) body += std::string(size_t(254 + n % 5), 'w') + "\r"; // the longest
    }
    body += "abcdefgh\rsame line\rsame line";
    const auto drawn_twice_alike = [&](const char* step) {
        SCOPED_TRACE(step);
        draw();
        run.platform.terminal.clear();
        draw_window_rows(ed, 1, ed.cfg.screen_lines);
        const std::string again = sent();
        ed.drawn_rows = {};
        run.platform.terminal.clear();
        draw_window_rows(ed, 1, ed.cfg.screen_lines);
        EXPECT_EQ(again, sent());
    };
    struct Settings {
        uint8_t shift, tab_spacing, hard_cr_display, clear_count;
    };
    for (const Settings& v : {Settings{0, 7, kNo, 3}, Settings{0, 3, kYes, 3},
                              Settings{32, 7, kYes, 3}, Settings{0, 7, kYes, 0}}) {
        for (const size_t cursor : {body.size() / 2, body.size() - 300}) {
            SCOPED_TRACE(std::to_string(cursor) + " " + std::to_string(v.shift) + " " +
                         std::to_string(v.tab_spacing) + " " + std::to_string(v.clear_count));
            set_raw_text(ed, body.substr(0, cursor), body.substr(cursor));
            f.cursor_row = 12;
            f.horizontal_shift = 0;
            f.hard_cr_display = kNo;
            run.settings.config.tab_spacing = 7;
            run.settings.screen.term_clear_eol.count = 3;
            drawn_twice_alike("before");
            f.horizontal_shift = v.shift;
            f.hard_cr_display = v.hard_cr_display;
            run.settings.config.tab_spacing = v.tab_spacing;
            run.settings.screen.term_clear_eol.count = v.clear_count;
            drawn_twice_alike("the settings changed");
            for (const int row : {11, 13, 12, 16, 15, 24, 1, 2, 12}) {
                f.cursor_row = uint8_t(row);
                drawn_twice_alike("moved");
            }
            const uint16_t after = f.after_start;
            for (const int at : {0, 40, 200, 900})
                if (after + at <= f.text_end) f.text()[after + at] ^= 0x21; // not to a CR
            drawn_twice_alike("bytes changed");
        }
    }
    // Lines about as wide as a row, drawn on the last window row (one column less) and on the
    // others as the window moves a row at a time, with and without the hard-return mark.
    std::string wide;
    for (int round = 0; round < 6; ++round)
        for (int cells = 76; cells <= 84; ++cells)
            wide += std::string(size_t(cells), 'a' + round) + "\r";
    run.settings.config.tab_spacing = 7;
    run.settings.screen.term_clear_eol.count = 3;
    for (const uint8_t hard_returns : {kNo, kYes}) {
        set_raw_text(ed, wide.substr(0, wide.size() / 2), wide.substr(wide.size() / 2));
        f.horizontal_shift = 0;
        f.hard_cr_display = hard_returns;
        for (int row = 24; row >= 1; --row) {
            f.cursor_row = uint8_t(row);
            drawn_twice_alike("wide lines, the window moved down");
        }
        for (int row = 2; row <= 24; ++row) {
            f.cursor_row = uint8_t(row);
            drawn_twice_alike("wide lines, the window moved up");
        }
    }

    // The cursor after "abcdefgh", drawn; then at its start, its bytes moved past the free area
    // and their copies left; then three characters into it, and one deleted.
    set_raw_text(ed, body.substr(0, body.size() - 19), body.substr(body.size() - 19));
    f.cursor_row = 12;
    f.hard_cr_display = kNo;
    run.settings.config.tab_spacing = 7;
    run.settings.screen.term_clear_eol.count = 3;
    drawn_twice_alike("after the line");
    for (int i = 0; i < 9; ++i) step_back(ed);
    f.cursor_row = 11;
    for (int i = 0; i < 3; ++i) step_forward(ed);
    delete_after(ed);
    drawn_twice_alike("inside the line, a character deleted");
}

TEST_F(ScreenUpdate, IbmWindowShowsTheLinesAroundTheCursorAndBlanksTheRest) {
    text("one\rtwo\rth|ree\rfour");
    f.cursor_row = 2; // the window starts at "two"
    f.hard_cr_display = kNo;
    draw();
    EXPECT_EQ(run.row(1).substr(0, 6), "two   ");
    EXPECT_EQ(run.row(2).substr(0, 6), "three ");
    EXPECT_EQ(run.row(3).substr(0, 6), "four  ");
    EXPECT_EQ(run.row(4), std::string(80, ' '));
    EXPECT_EQ(run.row(24), std::string(80, ' '));
}

TEST_F(ScreenUpdate, NothingIsDrawnOnTheIbmDisplayWhileOutputIsSuppressed) {
    text("abc\r|");
    ed.display.output_suppressed = true;
    draw();
    EXPECT_EQ(run.row(1), std::string(80, ' '));
    EXPECT_EQ(ed.redraw.redraw_level, redraw_none);
}

TEST_F(ScreenUpdate, TerminalRowBytes) {
    use_terminal();
    const std::string x32(32, 'x');
    const std::string clear = kEsc + "[0K";
    const DrawCase cases[] = {
        {"hard return", "abc\r|", 0, 7, "abc<" + clear},
        {"control character",
         "a\x02"
         "b|",
         0, 7, "a" + kEsc + "[7mB" + kEsc + "[0mb" + clear},
        {"DEL shows as a highlighted ?", "\x7f|", 0, 7, kEsc + "[7m?" + kEsc + "[0m" + clear},
        {"tab", "\tb|", 0, 7, "        b" + clear},
        {"fills the row", std::string(80, 'y') + "\r|", 0, 7, std::string(80, 'y')},
        // The cursor in screen column 1 of a shifted window: drawn from the cursor on.
        {"cursor at the left edge", x32 + "|abc\r", 32, 7, "abc<" + clear},
        {"ends left of the window", "ab\r|", 32, 7, clear},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        text(c.marked);
        f.hard_cr_display = kYes;
        f.horizontal_shift = c.shift;
        run.platform.terminal.clear();
        draw();
        // Row 1 is addressed after the status numbers; row 2 follows it.
        const std::string bytes = sent();
        const size_t from = bytes.find(kEsc + "[02;01H");
        const size_t to = bytes.find(kEsc + "[03;01H");
        ASSERT_NE(from, std::string::npos);
        EXPECT_EQ(bytes.substr(from + 8, to - from - 8), c.row1);
    }
}

TEST_F(ScreenUpdate, TerminalLastWindowRowNeverGetsItsLastColumn) {
    use_terminal();
    text("|" + std::string(23, '\r') + std::string(80, 'z') + "\r" + "more");
    draw();
    const std::string bytes = sent();
    const size_t at = bytes.find(kEsc + "[25;01H");
    ASSERT_NE(at, std::string::npos);
    // The corner cell is cleared, which does not scroll, never written.
    EXPECT_EQ(bytes.substr(at + 8), std::string(79, 'z') + kEsc + "[0K");

    // Without a clear-to-end string the blank last row gets one blank fewer, then backspaces.
    run.settings.screen.term_clear_eol.count = 0;
    text("|abc");
    run.platform.terminal.clear();
    draw();
    const std::string blank_rows = sent();
    const size_t last = blank_rows.find(kEsc + "[25;01H");
    EXPECT_EQ(blank_rows.substr(last + 8), std::string(79, ' ') + std::string(79, '\b'));
}

TEST_F(ScreenUpdate, HardReturnMarkAtTheCursor) {
    struct Case {
        const char* marked;
        uint8_t cell;
    };
    const Case cases[] = {
        {"abc|", ' '},       // the end of the text
        {"abc|\rdef", '<'},  //
        {"abc~|\rdef", ' '}, // after a blank: a soft return
        {"|\rdef", '<'},     // an empty line
        {"ab|c\rdef", 'c'},  // not at a line end: nothing is written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked);
        text(c.marked);
        f.hard_cr_display = kYes;
        draw();
        settle_view(ed);
        place_cursor(ed);
        const int col = f.cursor_screen_col - 1;
        EXPECT_EQ(run.platform.char_at(1, col), c.cell);
        EXPECT_EQ(run.platform.cursor_row, 1);
        EXPECT_EQ(run.platform.cursor_col, col);
        EXPECT_EQ(ed.display.output_offset, ed.display.cursor_offset);
    }
}

TEST_F(ScreenUpdate, TerminalCursorMarkIsEchoedAndSteppedBackExceptInTheCorner) {
    use_terminal();
    text("abc|\rdef");
    f.hard_cr_display = kYes;
    settle_view(ed);
    run.platform.terminal.clear();
    place_cursor(ed);
    EXPECT_EQ(sent(), kEsc + "[02;04H<\b");

    // The bottom-right cell of the window is never written.
    f.cursor_row = 24;
    f.cursor_screen_col = 80;
    run.platform.terminal.clear();
    echo_char(ed, 'q');
    EXPECT_EQ(sent(), "");
}

TEST_F(ScreenUpdate, RedrawsWaitUntilTheTypeAheadIsEmpty) {
    text("first|\rsecond");
    f.file_name = "draft.txt";
    run.platform.type("xy");
    poll_keyboard(ed); // one key waits already

    request_redraw(ed, redraw_line);
    update_screen(ed);
    EXPECT_TRUE(ed.redraw.line_redraw_pending);
    EXPECT_EQ(run.row(1), std::string(80, ' '));

    ed.redraw.redraw_level = redraw_none;
    request_redraw(ed, redraw_all);
    update_screen(ed);
    EXPECT_TRUE(ed.redraw.full_redraw_pending);
    // A pass with nothing new requested keeps the full redraw pending.
    ed.redraw.redraw_level = redraw_none;
    update_screen(ed);
    EXPECT_TRUE(ed.redraw.full_redraw_pending);
    EXPECT_EQ(run.row(0), std::string(80, ' '));
    EXPECT_EQ(run.row(1), std::string(80, ' '));

    take_key(ed);
    take_key(ed);
    ed.redraw.redraw_level = redraw_none;
    update_screen(ed);
    EXPECT_FALSE(ed.redraw.full_redraw_pending);
    EXPECT_FALSE(ed.redraw.line_redraw_pending);
    EXPECT_EQ(run.row(0).substr(0, 14), " draft.txt  /A");
    EXPECT_EQ(run.row(1).substr(0, 6), "first ");
    EXPECT_EQ(run.row(2).substr(0, 7), "second ");
}

TEST_F(ScreenUpdate, PutOffLineRedrawIsDoneByTheNextQuietPass) {
    text("typed|\rnext");
    run.platform.type("x");
    poll_keyboard(ed);
    request_redraw(ed, redraw_line);
    update_screen(ed);
    take_key(ed);
    ed.redraw.redraw_level = redraw_none;
    update_screen(ed);
    EXPECT_FALSE(ed.redraw.line_redraw_pending);
    EXPECT_EQ(run.row(1).substr(0, 6), "typed ");
    EXPECT_EQ(run.row(2), std::string(80, ' '));  // only the cursor's line
    EXPECT_EQ(run.row(0).substr(36, 5), "1    "); // the status numbers
}

TEST_F(ScreenUpdate, ShiftRefreshDrawsTheCursorLineOnlyUntilTheIdleRefresh) {
    text(std::string(40, 'a') + "\r" + std::string(40, 'b') + "|");
    f.cursor_row = 2;
    draw();
    f.cursor_screen_col = 9;
    f.horizontal_shift = 32;
    request_shift_refresh(ed);
    update_screen(ed);
    EXPECT_FALSE(ed.redraw.shift_settled);
    EXPECT_EQ(run.row(1).substr(0, 2), "aa"); // still unshifted
    EXPECT_EQ(run.row(2).substr(0, 9), "bbbbbbbb ");
    redraw_everything(ed);
    EXPECT_TRUE(ed.redraw.shift_settled);
    EXPECT_EQ(run.row(1).substr(0, 9), "aaaaaaaa ");
}

TEST_F(ScreenUpdate, TerminalRestRedrawStartsAboveTheCursorRow) {
    use_terminal();
    text("a\rb\rc\rd|\re");
    draw();
    run.platform.terminal.clear();
    request_redraw(ed, redraw_rest);
    update_screen(ed);
    const std::string bytes = sent();
    EXPECT_EQ(bytes.find(kEsc + "[03;01H"), std::string::npos);
    EXPECT_NE(bytes.find(kEsc + "[04;01Hc"), std::string::npos);
    EXPECT_NE(bytes.find(kEsc + "[06;01He"), std::string::npos);
}

class Scrolling : public ::testing::Test {
  protected:
    EditorRun run;

    std::string sent() const {
        return std::string(run.platform.terminal.begin(), run.platform.terminal.end());
    }
    // Starts on a text of 40 lines with the cursor moved down to the last window row.
    void start_at_bottom(int downs) {
        run.platform.write_file("lines.txt", lines(1, 40));
        run.platform.type(std::string(size_t(downs), '\x18'));
        run.start(" lines.txt");
        run.platform.terminal.clear();
    }
    void one_more_down() {
        run.platform.type("\x18");
        run.resume();
    }
};

TEST_F(Scrolling, TerminalWithFastScrollDeletesTheTopLineAndDrawsTheNewBottomLine) {
    run.settings.config.ibm_pc = kNo;
    run.settings.config.fast_scroll = kYes;
    start_at_bottom(23);
    one_more_down();
    const std::string bytes = sent();
    const size_t scrolled = bytes.find(kEsc + "[02;01H" + kEsc + "[1M");
    const size_t drawn = bytes.find(kEsc + "[25;01Hline25");
    ASSERT_NE(scrolled, std::string::npos);
    ASSERT_NE(drawn, std::string::npos);
    EXPECT_GT(drawn, scrolled);
    EXPECT_EQ(bytes.find("line24"), std::string::npos);
    EXPECT_EQ(bytes.find("line02"), std::string::npos);
}

TEST_F(Scrolling, TerminalWithoutFastScrollRedrawsTheWindow) {
    run.settings.config.ibm_pc = kNo;
    start_at_bottom(23);
    one_more_down();
    const std::string bytes = sent();
    EXPECT_EQ(bytes.find(kEsc + "[1M"), std::string::npos);
    EXPECT_NE(bytes.find(kEsc + "[02;01Hline02"), std::string::npos);
    EXPECT_NE(bytes.find(kEsc + "[25;01Hline25"), std::string::npos);
}

TEST_F(Scrolling, SplitTerminalWindowIsRedrawnInsteadOfScrolled) {
    run.settings.config.ibm_pc = kNo;
    run.settings.config.fast_scroll = kYes;
    run.platform.write_file("lines.txt", lines(1, 40));
    run.platform.type("\x0fW" + std::string(11, '\x18'));
    run.start(" lines.txt");
    run.platform.terminal.clear();
    one_more_down();
    const std::string bytes = sent();
    EXPECT_EQ(bytes.find(kEsc + "[1M"), std::string::npos);
    EXPECT_NE(bytes.find(kEsc + "[02;01Hline02"), std::string::npos);
    EXPECT_NE(bytes.find(kEsc + "[13;01Hline13"), std::string::npos);
    EXPECT_EQ(bytes.find(kEsc + "[14;01H"), std::string::npos); // the border stays
}

TEST_F(Scrolling, IbmScrollsTheWindowByOneLine) {
    start_at_bottom(23);
    one_more_down();
    EXPECT_EQ(run.row(1).substr(0, 7), "line02<");
    EXPECT_EQ(run.row(24).substr(0, 7), "line25<");
    EXPECT_EQ(run.ed().active.cursor_row, 24);
}

} // namespace
} // namespace jex::test
