// Cursor movement and paging, driven by keys through the command loop: the text, the line number
// and the settled column and view after each command. The single moves and the word moves are
// cases in tests/cases/moves/ and tests/cases/words/.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "editor/text/cursor_movement.h"
#include "tests/support/text_session.h"

namespace jex {
namespace {

using test::ctrl;
using test::numbered_lines;
using test::TextSession;

const std::string kUp = "\xC8", kDown = "\xD0", kLeft = "\xCB", kRight = "\xCD";
const std::string kHome = "\xC7", kEnd = "\xCF", kCtrlHome = "\xF7", kCtrlEnd = "\xF5";
const std::string kEsc = "\x1B";

TEST(CursorMovement, VerticalMovesAimAtTheColumnOfTheLastMove) {
    TextSession s;
    s.text("abc|\rd");
    s.keys(kDown);
    EXPECT_EQ(s.marked(), "abc\rd|");
    EXPECT_EQ(s.file().line_number, 2);
    EXPECT_EQ(s.file().cursor_col, 2);
    s.keys(kUp);
    EXPECT_EQ(s.marked(), "a|bc\rd");
    EXPECT_EQ(s.file().cursor_col, 2);
    EXPECT_EQ(s.file().line_number, 1);
}

TEST(CursorMovement, MovesPastTheWindowEdgesScrollIt) {
    TextSession s;
    s.text(numbered_lines(23) + "|" + numbered_lines(7, "more"));
    ASSERT_EQ(s.file().cursor_row, 24);
    s.keys(kDown);
    EXPECT_EQ(s.file().line_number, 25);
    EXPECT_EQ(s.file().cursor_row, 24);
    EXPECT_EQ(s.row(24).substr(0, 5), "more2");
    EXPECT_EQ(s.row(1).substr(0, 6), "line2<");
    s.keys(std::string(23, ctrl('E')[0]));
    EXPECT_EQ(s.file().cursor_row, 1);
    EXPECT_EQ(s.file().line_number, 2);
    s.keys(kUp);
    EXPECT_EQ(s.file().cursor_row, 1);
    EXPECT_EQ(s.row(1).substr(0, 6), "line1<");
    EXPECT_EQ(s.row(2).substr(0, 6), "line2<");
    s.keys(std::string(23, ctrl('X')[0]) + ctrl('Q') + "D" + kRight); // right over a CR
    EXPECT_EQ(s.file().line_number, 25);
    EXPECT_EQ(s.file().cursor_row, 24);
    EXPECT_EQ(s.row(23).substr(0, 6), "more1<");
    EXPECT_EQ(s.row(24).substr(0, 6), "more2<");
}

TEST(CursorMovement, DownReachesTheEmptyLineAfterAFinalCr) {
    TextSession s;
    s.text("|ab\r");
    s.keys(kDown);
    EXPECT_EQ(s.marked(), "ab\r|");
    EXPECT_EQ(s.file().line_number, 2);
    EXPECT_EQ(s.file().cursor_col, 1);
    s.keys(kDown);
    EXPECT_EQ(s.marked(), "ab\r|");
    EXPECT_EQ(s.file().line_number, 2);
}

TEST(CursorMovement, DownNeverStopsInsideATab) {
    TextSession s;
    s.text("abcd|efgh\r\tx");
    s.keys(kDown);
    EXPECT_EQ(s.marked(), "abcdefgh\r\t|x");
    EXPECT_EQ(s.file().cursor_col, 9);
}

TEST(CursorMovement, WordLeftOnTheTopRowStaysOnIt) {
    TextSession s;
    s.text(numbered_lines(40) + "abc def");
    s.file().cursor_row = 1; // the last line shown on the top row
    s.keys(ctrl('A'));
    EXPECT_EQ(s.marked(), numbered_lines(40) + "abc |def");
    s.keys(ctrl('A') + ctrl('A'));
    EXPECT_EQ(s.marked(), numbered_lines(39) + "line40|\rabc def");
    EXPECT_EQ(s.file().cursor_row, 1);
    EXPECT_EQ(s.file().line_number, 40);
}

TEST(CursorMovement, FileEnds) {
    TextSession s;
    s.text("|" + numbered_lines(30) + "end");
    s.keys(kCtrlEnd);
    EXPECT_EQ(s.file().line_number, 31);
    EXPECT_EQ(s.marked(), numbered_lines(30) + "end|");
    EXPECT_EQ(s.file().cursor_row, 24); // the end of the text on the bottom row
    EXPECT_EQ(s.file().cursor_col, 4);
    s.keys(kCtrlHome);
    EXPECT_EQ(s.file().line_number, 1);
    EXPECT_EQ(s.marked(), "|" + numbered_lines(30) + "end");
    s.keys(ctrl('Q') + "c");
    EXPECT_EQ(s.file().line_number, 31);
    s.keys(ctrl('Q') + ctrl('R'));
    EXPECT_EQ(s.file().line_number, 1);
    EXPECT_EQ(s.file().cursor_row, 1);
}

TEST(CursorMovement, PagesMove22LinesUnderTheCursor) {
    TextSession s;
    s.text("|" + numbered_lines(60));
    s.keys(ctrl('C'));
    EXPECT_EQ(s.file().line_number, 23);
    EXPECT_EQ(s.file().cursor_row, 1);
    s.keys(ctrl('X') + ctrl('D') + ctrl('D') + "\xD1"); // line 24, column 3, then PgDn
    EXPECT_EQ(s.file().line_number, 46);
    EXPECT_EQ(s.file().cursor_col, 3);
    EXPECT_EQ(s.file().cursor_row, 2);
    s.keys(ctrl('R'));
    EXPECT_EQ(s.file().line_number, 24);
    EXPECT_EQ(s.file().cursor_col, 3);
    s.keys(ctrl('R'));
    EXPECT_EQ(s.file().line_number, 2);
    s.keys("\xC9"); // PgUp with fewer lines above: the top of the text
    EXPECT_EQ(s.file().line_number, 1);
    EXPECT_EQ(s.marked(), "|" + numbered_lines(60));
}

TEST(CursorMovement, PageDownWithFewLinesBelowGoesToTheEnd) {
    TextSession s;
    s.text("|" + numbered_lines(10) + "x");
    s.keys(ctrl('C'));
    EXPECT_EQ(s.marked(), numbered_lines(10) + "x|");
    EXPECT_EQ(s.file().line_number, 11);
}

// What the user sees of the cursor's line: the screen row the terminal's cursor is on, and the
// line shown there (up to its line-end mark).
std::pair<int, std::string> cursor_line_shown(TextSession& s) {
    const int row = s.run.platform.cursor_row;
    const std::string shown = s.row(row);
    return {row, shown.substr(0, shown.find('<'))};
}

TEST(CursorMovement, ScrollingByLinesKeepsTheCursorInTheWindow) {
    using Shown = std::pair<int, std::string>;
    TextSession s;
    s.text(numbered_lines(29) + "li|ne30\r" + numbered_lines(10, "more"));
    s.file().cursor_row = 5;
    s.keys(ctrl('W')); // the window moves toward the start: the cursor one row lower
    EXPECT_EQ(s.file().cursor_row, 6);
    EXPECT_EQ(s.file().line_number, 30);
    EXPECT_EQ(cursor_line_shown(s), Shown(6, "line30"));
    s.file().cursor_row = 1;
    s.keys(ctrl('Z')); // toward the end, the cursor on row 1: it goes down a line
    EXPECT_EQ(s.file().cursor_row, 1);
    EXPECT_EQ(s.file().line_number, 31);
    EXPECT_EQ(s.file().cursor_col, 3);
    EXPECT_EQ(cursor_line_shown(s), Shown(1, "more1"));
    EXPECT_EQ(s.run.platform.cursor_col, 2);
    s.file().cursor_row = 24;
    s.keys(ctrl('W')); // on the bottom row: it goes up a line
    EXPECT_EQ(s.file().cursor_row, 24);
    EXPECT_EQ(s.file().line_number, 30);
    EXPECT_EQ(cursor_line_shown(s), Shown(24, "line30"));
    s.file().cursor_row = 1;
    s.keys(kEsc + kDown); // a quarter window: 24 / 4 + 1 = 7 lines
    EXPECT_EQ(s.file().line_number, 37);
    EXPECT_EQ(s.file().cursor_row, 1);
    EXPECT_EQ(cursor_line_shown(s), Shown(1, "more7"));
}

TEST(CursorMovement, MakeTopLinePutsTheCursorLineOnRowOne) {
    TextSession s;
    s.text(numbered_lines(29) + "li|ne30");
    s.file().cursor_row = 12;
    s.keys(ctrl('O') + "e");
    EXPECT_EQ(s.file().cursor_row, 1);
    EXPECT_EQ(s.row(1).substr(0, 6), "line30");
}

TEST(CursorMovement, ViewShiftsBy32Columns) {
    const std::string line(100, 'x');
    TextSession s;
    s.text(line.substr(0, 31) + "|" + line.substr(31)); // screen column 32
    s.keys(kEsc + kRight);
    EXPECT_EQ(s.file().horizontal_shift, 0);
    s.keys(kEsc + kLeft); // no shift to take back
    EXPECT_EQ(s.file().horizontal_shift, 0);
    EXPECT_EQ(s.file().cursor_screen_col, 32);

    s.text(line.substr(0, 39) + "|" + line.substr(39)); // screen column 40
    s.keys(kEsc + kRight);
    EXPECT_EQ(s.file().horizontal_shift, 32);
    EXPECT_EQ(s.file().cursor_screen_col, 8);
    s.keys(kEsc + ctrl('S'));
    EXPECT_EQ(s.file().horizontal_shift, 0);
    EXPECT_EQ(s.file().cursor_screen_col, 40);
}

TEST(CursorMovement, WindowTopAndBottomKeepTheColumn) {
    const std::string long_line(40, 'a');
    TextSession s;
    s.text(long_line + "\r" + long_line + "\r" + long_line + "\r" + long_line + "\r" +
           long_line.substr(0, 29) + "|" + long_line.substr(29) + "\r" + long_line + "\rshort");
    ASSERT_EQ(s.file().cursor_row, 5);
    s.keys(kHome);
    EXPECT_EQ(s.file().line_number, 1);
    EXPECT_EQ(s.file().cursor_col, 30);
    EXPECT_EQ(s.file().cursor_row, 1);
    s.keys(kHome); // already on row 1
    EXPECT_EQ(s.file().line_number, 1);
    EXPECT_EQ(s.file().cursor_col, 30);
    s.keys(kEnd); // the text ends above the bottom row: the last line, at its end
    EXPECT_EQ(s.file().line_number, 7);
    EXPECT_EQ(s.file().cursor_col, 6);

    s.text("short\r" + long_line + "\r" + long_line + "\r" + long_line + "\r" +
           long_line.substr(0, 29) + "|" + long_line.substr(29));
    s.keys(ctrl('Q') + "e");
    EXPECT_EQ(s.marked(),
              "short|\r" + long_line + "\r" + long_line + "\r" + long_line + "\r" + long_line);
}

TEST(CursorMovement, CharacterClasses) {
    TextSession s;
    const Editor& ed = s.ed();
    for (const uint8_t c : {uint8_t(' '), kTab}) EXPECT_TRUE(is_blank(c));
    for (const uint8_t c : {kCR, uint8_t(0x02), kPlaceMarker, uint8_t(' '), kTab})
        EXPECT_TRUE(is_separator(ed, c)) << int(c);
    for (const uint8_t c : {uint8_t('a'), uint8_t(','), uint8_t(0x01)})
        EXPECT_FALSE(is_separator(ed, c)) << int(c);
    for (const char c : std::string(",;/-.?!:")) EXPECT_TRUE(is_punctuation(uint8_t(c)));
    EXPECT_FALSE(is_punctuation('('));
    for (const char c : std::string(".?!:")) EXPECT_TRUE(is_sentence_end(uint8_t(c)));
    EXPECT_FALSE(is_sentence_end(','));
}

} // namespace
} // namespace jex
