// The output primitives on both displays: the cells they leave in video memory and the bytes
// they send to the terminal, display texts, cursor addressing, the clear-to-end-of-line
// fallback, output suppression and the device half of one-line scrolls.
#include "editor/screen/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/editor_harness.h"

namespace jex::test {
namespace {

const std::string kEsc = "\x1b";

// GoogleTest builds this fixture anew for each test, so settings, video memory and sent bytes
// never carry over from one test to the next. Tests start on the IBM display with 80 columns and
// 25 rows.
class Display : public ::testing::Test {
  protected:
    EditorRun run;
    // Members are initialized in declaration order, so run has to stay above this reference, which
    // is taken from it.
    Editor& ed = run.ed();

    // Can be called in the middle of a test: the primitives follow the setting from the next call
    // on, while video memory and output state stay as they were.
    void use_terminal() { run.settings.config.ibm_pc = kNo; }
    // Returns all bytes gathered since the terminal buffer was last cleared; reading does not
    // empty it, so later expectations include earlier output.
    std::string sent() const {
        return std::string(run.platform.terminal.begin(), run.platform.terminal.end());
    }
    const uint8_t* text(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
};

// The adapter shows only the stores marked as written: every primitive marks what it stores,
// in the middle of the video memory and where its offsets wrap at the segment's end. (The test
// platform checks the marks at every show; here each store is shown by itself.)
TEST_F(Display, EveryStoreIsMarkedForTheAdapter) {
    // Mixes the kinds of display text: a plain character, a run of three blanks (80h and its
    // count), a packed byte (C2h is 'B' and a blank) and a line end.
    const uint8_t line[] = {'A', 0x80, 3, 0xC2, kCR, 0};
    const std::vector<void (*)(Editor&)> stores = {
        [](Editor& e) { put_char(e, 'x'); },
        [](Editor& e) { put_cells(e, reinterpret_cast<const uint8_t*>("cells"), 5); },
        [](Editor& e) { put_blanks(e, 7); },
        [](Editor& e) { clear_to_eol(e, room(e)); },
        [](Editor& e) { put_text(e, reinterpret_cast<const uint8_t*>("\x80\x05text\r")); },
        [](Editor& e) { clear_screen(e); },
    };
    // Offset 162 is row 1, column 1 at two bytes a cell. FFFAh leaves room for three cells before
    // the 64K end, so the five cells of "cells" put their last two at offset 0.
    for (const uint16_t at : {uint16_t(0), uint16_t(162), uint16_t(0xFFFA)}) {
        for (size_t k = 0; k < stores.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "store " << k << " at " << at);
            run.platform.show_video();
            // The fill values 0 to 5 differ from the characters stored and from the attributes 70h
            // to 75h, so a stored byte changes the memory and cannot go unnoticed. The fill itself
            // is unmarked, hence the copy to video_shown after it.
            std::fill(run.platform.video.begin(), run.platform.video.end(), uint8_t(k));
            run.platform.video_shown = run.platform.video; // as if shown: only the store differs
            ed.display.current_attribute = uint8_t(0x70 + k);
            ed.display.output_offset = at;
            stores[k](ed);
            // Continues at the offset the store left. After the single 'x' at FFFAh this text is
            // what crosses the segment's end: 'A' at FFFCh, a blank at FFFEh, the next blank at 0.
            put_text(ed, line);
            run.platform.show_video();
            EXPECT_EQ(run.platform.unmarked_video_writes, 0);
        }
    }
}

TEST_F(Display, DisplayTextOnTheTerminalEndsItsLineByAutowrapOrCrLf) {
    const uint8_t line[] = {'A', 'B', 0x80, 3, 'C', kCR, 0};
    // Two characters, three blanks and the C make 6 columns; 74 blanks fill the row to 80. A
    // terminal that wraps by itself is then on the next line, and a CR LF there would skip one.
    const std::string expected = "AB   C" + std::string(74, ' ');
    for (const uint8_t autowrap : {kYes, kNo}) {
        SCOPED_TRACE(autowrap);
        use_terminal();
        run.platform.terminal.clear();
        run.settings.screen.term_autowrap = autowrap;
        put_text_line(ed, line);
        EXPECT_EQ(sent(), autowrap == kYes ? expected : expected + "\r\n");
        // A fresh line counts one more than its columns, 81 for 80, whichever way the line was
        // ended.
        EXPECT_EQ(ed.display.columns_left, 81);
    }
}

TEST_F(Display, PackedByteIsItsCharacterAndABlank) {
    // A byte with the high bit set stands for its low seven bits and a blank: E1h is 61h, 'a', and
    // 8Dh is 0Dh, the line end. 80h is the exception, since it starts a run of blanks.
    const uint8_t line[] = {0xE1, 'b', 0x8D, 'c', 0};
    put_text_line(ed, line);
    EXPECT_EQ(run.row(0).substr(0, 3), "a b");
    EXPECT_EQ(run.row(0).substr(3), std::string(77, ' '));
    // 8Dh ends the line; its blank and the c begin the next row.
    EXPECT_EQ(run.row(1).substr(0, 3), " c ");
}

TEST_F(Display, LongDisplayTextIsCutOnTheTerminalAndRunsOnOnTheIbmDisplay) {
    // 82 characters, two more than the row holds: on the IBM display they land in row 1, on the
    // terminal they are not sent at all.
    const std::string long_line = std::string(80, 'x') + "yz";
    put_text_line(ed, text(long_line.c_str()));
    EXPECT_EQ(run.row(0), std::string(80, 'x'));
    EXPECT_EQ(run.row(1).substr(0, 3), "yz ");

    use_terminal();
    put_text_line(ed, text(long_line.c_str()));
    EXPECT_EQ(sent(), std::string(80, 'x'));
}

// 255 columns, the widest screen: a fresh line has 256 as its 8-bit room, which must not read
// as a full line.
TEST(DisplayAt255Columns, DisplayTextFillsTheWholeRow) {
    const uint8_t line[] = {'P', 'g', 0x80, 3, 'L', 'n', kCR, 0};
    // 2 + 3 + 2 characters and 248 blanks make 255. If the room of 256, which is 0 in eight bits,
    // were read as no room left, the padding would be missing.
    const std::string expected = "Pg   Ln" + std::string(248, ' ');
    {
        // The size of the test screen and the configured column count are set separately and have
        // to agree, or rows read back would not line up with rows written.
        EditorRun run(255, 3);
        run.settings.config.screen_columns = 255;
        put_text_line(run.ed(), line);
        EXPECT_EQ(run.row(0), expected);
        EXPECT_EQ(run.ed().display.output_offset, 2 * 255); // the next row
    }
    {
        EditorRun run(255, 3);
        run.settings.config.ibm_pc = kNo;
        run.settings.config.screen_columns = 255;
        put_text_line(run.ed(), line);
        const std::string long_line = std::string(255, 'x') + "yz";
        put_text_line(run.ed(), reinterpret_cast<const uint8_t*>(long_line.c_str()));
        EXPECT_EQ(std::string(run.platform.terminal.begin(), run.platform.terminal.end()),
                  expected + std::string(255, 'x'));
    }
}

// The same 8-bit room of 256 (held as 0) clears the whole row, with the string or without it.
TEST(DisplayAt255Columns, ClearToEndOfLineFromColumnZeroClearsTheRow) {
    {
        EditorRun run(255, 3);
        run.settings.config.screen_columns = 255;
        Editor& ed = run.ed();
        // One run of 255 blanks, the largest count a byte holds, covers the row exactly.
        const uint8_t full[] = {0x80, 255, 0};
        put_text_line(ed, full); // fills row 0 and leaves row 1 to be cleared
        // Overwrites every cell, so the blanks expected in row 1 can come only from the clear
        // below.
        std::fill(run.platform.video.begin(), run.platform.video.end(), uint8_t('x'));
        move_to(ed, 1, 0);
        clear_to_eol(ed, room(ed));
        EXPECT_EQ(run.row(1), std::string(255, ' '));
        // Still the start of row 1: clearing does not move the output position.
        EXPECT_EQ(ed.display.output_offset, 2 * 255);
    }
    for (const bool with_string : {true, false}) {
        EditorRun run(255, 3);
        run.settings.config.ibm_pc = kNo;
        run.settings.config.screen_columns = 255;
        if (!with_string) run.settings.screen.term_clear_eol.count = 0;
        Editor& ed = run.ed();
        move_to(ed, 3, 0);
        put_text_line(ed, reinterpret_cast<const uint8_t*>(""));
        run.platform.terminal.clear();
        clear_to_eol(ed, room(ed));
        const std::string sent(run.platform.terminal.begin(), run.platform.terminal.end());
        // Without the string, 255 blanks clear the row and as many backspaces bring the cursor
        // back to column 0.
        EXPECT_EQ(sent, with_string ? kEsc + "[0K" : std::string(255, ' ') + std::string(255, '\b'))
            << with_string;
    }
}

TEST_F(Display, CursorAddressingWritesTheDigitSlots) {
    use_terminal();
    struct Case {
        uint8_t row, col;
        std::string bytes;
    };
    // Rows and columns count from 0 here and from 1 in the bytes sent. A digit slot gets '0' plus
    // the tens or the units: row 23 is 24, so "24". Row 99 is 100, whose tens are 10, and '0' + 10
    // is ':'.
    const Case cases[] = {
        {0, 44, kEsc + "[01;45H"},
        {23, 0, kEsc + "[24;01H"},
        {98, 8, kEsc + "[99;09H"},
        {99, 0, kEsc + "[:0;01H"}, // 100 runs past "9"
    };
    for (const Case& c : cases) {
        run.platform.terminal.clear();
        move_to(ed, c.row, c.col);
        EXPECT_EQ(sent(), c.bytes);
        EXPECT_EQ(ed.display.addressed_row, c.row);
    }
    // A replacement template keeps its other slots and its count.
    ByteString<8>& t = run.settings.screen.term_cursor_address;
    const uint8_t vt52_like[8] = {0x1B, 'Y', 0, 0, ',', 0, 0, '!'};
    std::copy(vt52_like, vt52_like + 8, t.bytes);
    t.count = 8;
    run.platform.terminal.clear();
    move_to(ed, 4, 11);
    EXPECT_EQ(sent(), kEsc + "Y05,12!");
}

TEST_F(Display, ClearToEndOfLineWithoutAStringWritesBlanksAndBackspaces) {
    use_terminal();
    run.settings.screen.term_clear_eol.count = 0;
    struct Case {
        uint8_t row;
        int blanks;
    };
    // The window's last row is screen row 24 (no ruler, 24 text rows): one blank fewer there.
    for (const Case c : {Case{5, 10}, Case{24, 9}}) {
        run.platform.terminal.clear();
        move_to(ed, c.row, 60);
        run.platform.terminal.clear();
        clear_to_eol(ed, 11);
        EXPECT_EQ(sent(), std::string(c.blanks, ' ') + std::string(c.blanks, '\b'));
    }
    // Setting the count to 0 left the string's bytes in place, so restoring the count is enough to
    // bring it back.
    run.settings.screen.term_clear_eol.count = 4;
    run.platform.terminal.clear();
    clear_to_eol(ed, 11);
    EXPECT_EQ(sent(), kEsc + "[0K");
}

TEST_F(Display, ClearToEndOfLineOnTheIbmDisplayKeepsTheOutputPosition) {
    move_to(ed, 3, 70);
    put_char(ed, 'q');
    highlight_on(ed);
    clear_to_eol(ed, room(ed));
    // 'q' moved the output to column 71, cell 311, offset 622. The clear paints columns 71 to 79
    // in the current attribute and must stop before row 4.
    EXPECT_EQ(ed.display.output_offset, 2 * (3 * 80 + 71));
    EXPECT_EQ(run.platform.char_at(3, 70), 'q');
    for (int col = 71; col < 80; ++col) EXPECT_EQ(run.platform.attr_at(3, col), 0x7F);
    EXPECT_EQ(run.platform.attr_at(4, 0), 0x07);
}

TEST_F(Display, BackspaceOnTheIbmDisplayStepsBackWithoutWriting) {
    move_to(ed, 2, 10);
    put_char(ed, 'a');
    put_char(ed, 0x08);
    // Writing 'a' moved on to column 11 and the backspace returns to column 10. Neither the
    // character stepped over nor the cell before it changes.
    EXPECT_EQ(ed.display.output_offset, 2 * (2 * 80 + 10));
    EXPECT_EQ(run.platform.char_at(2, 10), 'a');
    EXPECT_EQ(run.platform.char_at(2, 9), ' ');
}

TEST_F(Display, SuppressedOutputAdvancesOnTheIbmDisplayAndHoldsCharactersOnTheTerminal) {
    ed.display.output_suppressed = true;
    move_to(ed, 1, 0);
    put_char(ed, 'a');
    put_blanks(ed, 3);
    const uint8_t ab[] = {'a', 'b'};
    put_chars(ed, ab, 2);
    // One character, three blanks and two characters advance six columns though no cell is
    // written.
    EXPECT_EQ(ed.display.output_offset, 2 * (80 + 6));
    EXPECT_EQ(run.row(1), std::string(80, ' '));

    use_terminal();
    put_char(ed, 'a');
    put_text(ed, text("text"));
    EXPECT_EQ(sent(), "");
    // On the terminal suppression holds put_char and put_text only; put_chars, put_blanks and the
    // highlight string are still sent with the flag set.
    put_chars(ed, ab, 2);
    put_blanks(ed, 2);
    highlight_on(ed);
    EXPECT_EQ(sent(), "ab  " + kEsc + "[7m");
}

// Display text put while output is held on the IBM display writes no cell and leaves the output
// position and the column count where writing it would have.
TEST_F(Display, HeldDisplayTextMovesAsWrittenTextWithoutWritingCells) {
    const std::string wide(90, 'w');
    // A hex escape takes in every hex digit that follows, so a text added here must not have 0-9
    // or a-f directly after one; 'z' and 'y' end theirs.
    const struct {
        const char* what;
        std::string text;
        uint8_t col;
    } cases[] = {
        {"plain characters", "abc", 0},
        {"a line end mid-row", "ab\rcd", 5},
        {"a run of blanks", "a\x80\x07z", 3},
        {"a packed byte", "x\xc1y", 0},
        {"a backspace", "ab\bc", 2},
        {"past the row's end", wide, 70},
        {"a line end at the row's end", std::string(10, 'e') + "\r", 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the text from a fixed position and column count, so the held and the written run
        // differ only in the flag, and returns where each ended.
        const auto put_from = [&](bool held) {
            ed.display.output_suppressed = held;
            ed.display.columns_left = 81;
            move_to(ed, 2, c.col);
            put_text(ed, text(c.text.c_str()));
            ed.display.output_suppressed = false;
            return std::pair{ed.display.output_offset, ed.display.columns_left};
        };
        clear_screen(ed);
        // The held run has to come first, on the cleared screen: the written one fills the cells.
        // The 90 characters from column 70 take 10 cells in row 2 and 80 in row 3, so both rows
        // are checked.
        const auto held = put_from(true);
        EXPECT_EQ(run.row(2), std::string(80, ' '));
        EXPECT_EQ(run.row(3), std::string(80, ' '));
        EXPECT_EQ(held, put_from(false));
    }
}

TEST_F(Display, HighlightingOnBothDisplaysAndAbsentStrings) {
    highlight_on(ed);
    put_char(ed, 'h');
    highlight_off(ed);
    put_char(ed, 'n');
    EXPECT_EQ(run.platform.attr_at(0, 0), 0x7F);
    EXPECT_EQ(run.platform.attr_at(0, 1), 0x07);

    use_terminal();
    run.settings.screen.term_highlight_off.count = 0;
    EXPECT_TRUE(send_code(ed, run.settings.screen.term_highlight_on));
    // A string with count 0 is reported as not sent, and highlight_off then adds no byte, so the
    // only output so far is the one highlight-on string.
    EXPECT_FALSE(send_code(ed, run.settings.screen.term_highlight_off));
    highlight_off(ed);
    EXPECT_EQ(sent(), kEsc + "[7m");

    // A count byte above the string's capacity sends no byte beyond its slots.
    run.settings.screen.term_highlight_on.count = 200;
    highlight_on(ed);
    EXPECT_EQ(sent(), kEsc + "[7m" + kEsc + "[7m");
}

TEST_F(Display, ClearScreenBlanksEveryRowAndHomesTheCursor) {
    put_text_line(ed, text("status"));
    move_to(ed, 24, 79);
    put_char(ed, 'z');
    // Moves the cursor away from the top, so that finding it at row 0 shows clear_screen put it
    // there.
    run.platform.cursor_row = 9;
    clear_screen(ed);
    for (const int row : {0, 12, 24}) EXPECT_EQ(run.row(row), std::string(80, ' '));
    EXPECT_EQ(run.platform.attr_at(24, 79), 0x07);
    EXPECT_EQ(run.platform.cursor_row, 0);
    EXPECT_EQ(run.platform.cursor_col, 0);

    use_terminal();
    clear_screen(ed);
    EXPECT_EQ(sent(), kEsc + "[2J");
}

TEST_F(Display, PromptIsHighlightedAndTheRowClearedBehindIt) {
    move_to(ed, 1, 0);
    // Fills the prompt row, so anything the prompt failed to clear would show as '#'.
    put_text_line(ed, text(std::string(80, '#').c_str()));
    show_prompt(ed, "Page length: ");
    EXPECT_EQ(run.row(1), "Page length: " + std::string(67, ' '));
    EXPECT_EQ(run.platform.attr_at(1, 0), 0x7F);
    EXPECT_EQ(run.platform.attr_at(1, 13), 0x07);
    // Output stands right behind the 13 characters of the prompt, not at the end of the cleared
    // row, so what is put next follows the prompt.
    EXPECT_EQ(ed.display.output_offset, 2 * (80 + 13));

    // With the ruler shown the prompt row is row 2.
    run.settings.config.default_ruler = kYes;
    show_prompt(ed, "Macro: ");
    EXPECT_EQ(run.row(2).substr(0, 7), "Macro: ");
}

TEST_F(Display, RuleLineFillsTheRowHighlighted) {
    move_to(ed, 13, 0);
    draw_rule_line(ed);
    EXPECT_EQ(run.row(13), std::string(80, '-'));
    EXPECT_EQ(run.platform.attr_at(13, 79), 0x7F);
    EXPECT_EQ(run.platform.cursor_row, 14);
    // The highlight ends with the line; text put afterwards is in the normal attribute again.
    EXPECT_EQ(ed.display.current_attribute, 0x07);
}

TEST_F(Display, IbmScrollMovesOnlyTheWindowRows) {
    run.settings.config.default_ruler = kYes;
    run.settings.config.screen_lines = 23;
    // Each row gets its own letter, A in row 0 to Y in row 24. With the ruler in row 1 and 23 text
    // lines, the window is rows 2 to 24.
    for (uint8_t row = 0; row < 25; ++row) {
        move_to(ed, row, 0);
        put_char(ed, uint8_t('A' + row));
    }
    EXPECT_TRUE(scroll_device_up(ed));
    EXPECT_EQ(run.platform.char_at(1, 0), 'B'); // the ruler row stays
    EXPECT_EQ(run.platform.char_at(2, 0), 'D');
    EXPECT_EQ(run.platform.char_at(23, 0), 'Y');
    EXPECT_EQ(run.platform.char_at(24, 0), ' ');
    // Scrolling down does not bring back the C lost by scrolling up: the row opened at the top of
    // the window is blank.
    EXPECT_TRUE(scroll_device_down(ed));
    EXPECT_EQ(run.platform.char_at(2, 0), ' ');
    EXPECT_EQ(run.platform.char_at(3, 0), 'D');
    EXPECT_EQ(run.platform.char_at(24, 0), 'Y');
}

TEST_F(Display, TerminalScrollSendsTheLineStringsAtTheFirstTextRow) {
    use_terminal();
    EXPECT_TRUE(scroll_device_up(ed));
    EXPECT_TRUE(scroll_device_down(ed));
    // Without a ruler the first text row is screen row 1, sent as 02. Deleting a line there moves
    // the text up, inserting one moves it down, and the status row above stays.
    EXPECT_EQ(sent(), kEsc + "[02;01H" + kEsc + "[1M" + kEsc + "[02;01H" + kEsc + "[1L");
    run.settings.screen.term_delete_line.count = 0;
    // False tells the caller that the terminal has no string for this and the scroll was not done
    // by the device.
    EXPECT_FALSE(scroll_device_up(ed));
}

TEST_F(Display, HardwareCursorFollowsOffsetsAndHidesBelowTheScreen) {
    // An offset is halved to a cell number and divided by the columns: 1186 / 2 = 593 = 7 * 80 +
    // 33.
    show_hw_cursor(ed, uint16_t(2 * (7 * 80 + 33)));
    EXPECT_EQ(run.platform.cursor_row, 7);
    EXPECT_EQ(run.platform.cursor_col, 33);
    hide_hw_cursor(ed);
    // Rows run from 0 to 24, so row 26 is off the screen.
    EXPECT_EQ(run.platform.cursor_row, 26);
    EXPECT_EQ(run.platform.cursor_col, 0);
}

} // namespace
} // namespace jex::test
