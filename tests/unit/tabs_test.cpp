// The TAB key with fixed and variable tabs, and the stop table commands ^OI, ^ON and ^OV.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/text_session.h"

namespace jex {
namespace {

using test::ctrl;
using test::TextSession;

std::vector<int> stops(const Editor& ed) {
    return std::vector<int>(std::begin(ed.cfg.variable_tabs), std::end(ed.cfg.variable_tabs));
}

// The stops the ruler shows: the text columns marked T on row 1.
std::vector<int> ruler_stops(test::TextSession& s) {
    std::vector<int> columns;
    const std::string ruler = s.row(1);
    for (size_t i = 0; i < ruler.size(); ++i)
        if (ruler[i] == 'T') columns.push_back(int(i) + 1);
    return columns;
}

TEST(Tabs, VariableStopsInInsertModeFillWithSpaces) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    ASSERT_NE(s.file().variable_tabs_on, kNo); // file mode A
    s.text("|");
    s.keys("\t");
    EXPECT_EQ(s.marked(), "     |");
    EXPECT_EQ(s.file().cursor_col, 6);
    s.keys(ctrl('I'));
    EXPECT_EQ(s.run.text(), std::string(14, ' '));
    EXPECT_EQ(s.file().cursor_col, 15);
    s.text("ab|cd");
    s.keys("\t");
    EXPECT_EQ(s.marked(), "ab   |cd");
}

TEST(Tabs, VariableStopsInOverwriteModeMoveOverTheText) {
    const std::string line = "abcdefghijklmnopqrst";
    TextSession s;
    s.text("|" + line);
    s.keys("\t");
    EXPECT_EQ(s.marked(), "abcde|" + line.substr(5));
    EXPECT_EQ(s.file().cursor_col, 6);
    s.text("ab|");
    s.keys("\t");
    EXPECT_EQ(s.marked(), "ab   |");
    s.text("abcdefghij|\rnext"); // a short line grows up to the stop
    s.keys("\t");
    EXPECT_EQ(s.marked(), "abcdefghij    |\rnext");
}

TEST(Tabs, NoStopRightOfTheCursorDoesNothing) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    s.text(std::string(59, 'x') + "|");
    s.keys("\t");
    EXPECT_EQ(s.marked(), std::string(59, 'x') + "|");
    EXPECT_EQ(s.ed().error, error_none);
    EXPECT_EQ(s.shown_error(), "");
}

TEST(Tabs, FixedTabsInsertATabCharacter) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    s.file().variable_tabs_on = kNo;
    s.text("ab|c");
    s.keys("\t");
    EXPECT_EQ(s.marked(), "ab\t|c");
    EXPECT_EQ(s.file().cursor_col, 9);
    EXPECT_EQ(s.file().cursor_screen_col, 9);

    s.ed().cfg.default_insert = kNo; // overwrite: the TAB takes the next character's place
    s.text("ab|cd");
    s.keys("\t");
    EXPECT_EQ(s.marked(), "ab\t|d");
}

TEST(Tabs, SetAndClearStops) {
    TextSession s;
    s.ed().cfg.default_ruler = kYes;
    s.text(std::string(19, 'x') + "|x");
    s.keys(ctrl('O') + "i");
    EXPECT_EQ(stops(s.ed()), (std::vector<int>{6, 15, 20, 35, 55, 0, 0, 0}));
    EXPECT_EQ(ruler_stops(s), (std::vector<int>{6, 15, 20, 35, 55}));
    s.keys(ctrl('O') + ctrl('I')); // already a stop: no change, no message
    EXPECT_EQ(stops(s.ed()), (std::vector<int>{6, 15, 20, 35, 55, 0, 0, 0}));
    EXPECT_EQ(s.ed().error, error_none);
    EXPECT_EQ(s.shown_error(), "");
    s.keys(ctrl('O') + "n");
    EXPECT_EQ(stops(s.ed()), (std::vector<int>{6, 15, 35, 55, 0, 0, 0, 0}));
    EXPECT_EQ(ruler_stops(s), (std::vector<int>{6, 15, 35, 55}));
    s.keys(ctrl('D') + ctrl('O') + "N"); // column 21 is no stop
    EXPECT_EQ(s.ed().error, error_general);
    EXPECT_EQ(s.shown_error(), "Error"); // on row 2, below the ruler
    EXPECT_EQ(stops(s.ed()), (std::vector<int>{6, 15, 35, 55, 0, 0, 0, 0}));

    s.text(std::string(69, 'x') + "|"); // after the last stop
    s.keys(ctrl('O') + "I");
    EXPECT_EQ(stops(s.ed()), (std::vector<int>{6, 15, 35, 55, 70, 0, 0, 0}));
    s.text("|x"); // before the first
    s.keys(ctrl('O') + "I");
    EXPECT_EQ(stops(s.ed()), (std::vector<int>{1, 6, 15, 35, 55, 70, 0, 0}));
    EXPECT_EQ(ruler_stops(s), (std::vector<int>{1, 6, 15, 35, 55, 70}));
}

TEST(Tabs, AFullTableTakesNoStop) {
    TextSession s;
    const uint8_t full[8] = {2, 4, 6, 8, 10, 12, 14, 16};
    std::copy(std::begin(full), std::end(full), s.ed().cfg.variable_tabs);
    s.text("abc|");
    s.keys(ctrl('O') + "I");
    EXPECT_EQ(s.ed().error, error_general);
    EXPECT_EQ(s.shown_error(), "Error");
    EXPECT_EQ(stops(s.ed()), (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16}));

    s.text(std::string(15, 'x') + "|"); // clearing the last entry leaves a 0 behind
    s.keys(ctrl('O') + "N");
    EXPECT_EQ(stops(s.ed()), (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 0}));
}

TEST(Tabs, ToggleVariableTabs) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    s.text("|");
    s.keys(ctrl('O') + "v" + "\t");
    EXPECT_EQ(s.file().variable_tabs_on, kNo);
    EXPECT_EQ(s.marked(), "\t|");
    s.keys(ctrl('O') + ctrl('V') + "\t");
    EXPECT_EQ(s.file().variable_tabs_on, kYes);
    EXPECT_EQ(s.marked(), "\t      |"); // from column 9 to the stop at 15
}

} // namespace
} // namespace jex
