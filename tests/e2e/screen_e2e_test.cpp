// The editor's screen on a real terminal, for both display devices: the start screen, typing,
// the help screens, the window split and a change of the terminal's size.
#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

// Each test of this suite runs once on each display device.
class ScreenOnEachDevice : public testing::TestWithParam<Device> {};

// The status line is highlighted: reverse video on the terminal, the highlight attribute's
// light grey background on the IBM display.
bool highlighted(const Cell& cell, const Device& device) {
    return device.ibm ? cell.background.index == 7 : cell.reverse;
}

std::string numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// JEX on the device with a file of two lines.
class NotesOnEachDevice : public ScreenOnEachDevice {
  protected:
    void SetUp() override {
        s.write_file("notes.txt", "hello world\r\nsecond line\r\n");
        s.start_jex_on(GetParam().ibm, {"notes.txt"});
        ASSERT_TRUE(s.wait_for_row(2, "second line")) << s.screen();
    }
    // Types "Je" over the first letter: the text to come back to after the help.
    void type_je() {
        s.type("Je");
        ASSERT_TRUE(s.wait_for_row(1, "Jello world<")) << s.screen();
        ASSERT_TRUE(s.wait_for_row(0, "Cl 3")) << s.screen();
    }
    PtySession s;
};

TEST_P(NotesOnEachDevice, StartScreenShowsTheStatusLineAndTheText) {
    const Device& device = GetParam();
    const std::string status = s.row(0);
    EXPECT_EQ(" notes.txt  /A", status.substr(0, 14));
    EXPECT_EQ("Pg 1", status.substr(24, 4));
    EXPECT_EQ("Ln 1", status.substr(33, 4));
    EXPECT_EQ("Cl 1", status.substr(42, 4));
    EXPECT_EQ(std::string::npos, status.find("INS")); // shipped in overwrite mode
    for (const int col : {0, 5, 30, 79}) EXPECT_TRUE(highlighted(s.cell(0, col), device));
    EXPECT_FALSE(highlighted(s.cell(1, 0), device));
    EXPECT_EQ("hello world<", s.row(1)); // mode A shows hard returns
    EXPECT_EQ("", s.row(3));
    EXPECT_EQ(1, s.cursor().row);
    EXPECT_EQ(0, s.cursor().col);
}

TEST_P(NotesOnEachDevice, TypingOverwritesAndMovesTheColumn) {
    type_je();
    EXPECT_EQ("second line<", s.row(2));
    EXPECT_EQ(1, s.cursor().row);
    EXPECT_EQ(2, s.cursor().col);
}

TEST_P(NotesOnEachDevice, HelpPagesAndBackToTheText) {
    const Device& device = GetParam();
    type_je();
    s.type(ctrl('J'));
    ASSERT_TRUE(s.wait_for_row(1, " CURSOR MOVEMENT |")) << s.screen();
    EXPECT_EQ(0, s.row(10).find("-------------------(PRESS ESC, ^K, ^O, ^P, ^Q FOR SUBMENUS)"));
    EXPECT_TRUE(highlighted(s.cell(1, 3), device));
    s.type("x"); // not a page: the main screen stays
    s.type("q"); // a small letter chooses its page
    ASSERT_TRUE(s.wait_for_row(2, "QUICK MOVEMENT")) << s.screen();
    EXPECT_EQ(std::string(80, '-'), s.row(10)); // the rule line under the page
    EXPECT_EQ("", s.row(11));
    s.type("a"); // only ESC or a blank leaves a page
    s.type(keys::escape);
    ASSERT_TRUE(s.wait_for_row(1, "Jello world<")) << s.screen();
    EXPECT_EQ("second line<", s.row(2));
    EXPECT_EQ("", s.row(10));
    EXPECT_EQ(std::string::npos, s.screen().find("QUICK")) << s.screen();
    EXPECT_EQ(2, s.cursor().col);
}

TEST_P(NotesOnEachDevice, BlankLeavesTheHelpMainScreenAtOnce) {
    type_je();
    s.type(ctrl('J'));
    ASSERT_TRUE(s.wait_for_row(1, " CURSOR MOVEMENT |")) << s.screen();
    s.type(" ");
    ASSERT_TRUE(s.wait_until([&] { return s.row(3).empty() && s.row(1) == "Jello world<"; }))
        << s.screen();
    EXPECT_EQ(2, s.cursor().col);
    EXPECT_TRUE(s.running());
}

TEST_P(ScreenOnEachDevice, SplitWindowFreezesTheLowerHalf) {
    const Device& device = GetParam();
    PtySession s;
    s.write_file("long.txt", numbered_lines(60));
    s.start_jex_on(device.ibm, {"long.txt"});
    ASSERT_TRUE(s.wait_for_row(24, "line 24<")) << s.screen();

    s.send(keys::down + keys::down + keys::down + keys::down);
    s.type(ctrl('O') + "W");
    // A live window of rows 1-12 with the cursor's line on top, the border on row 13 and
    // the picture of the text from the cursor's line on below it.
    ASSERT_TRUE(s.wait_for_row(13, "-----")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(1, "line 5<")) << s.screen();
    EXPECT_EQ("line 16<", s.row(12));
    EXPECT_EQ(std::string(80, '-'), s.row(13));
    EXPECT_EQ("line 5<", s.row(14));
    EXPECT_EQ("line 15<", s.row(24));
    EXPECT_EQ(1, s.cursor().row);

    // Moving below the window scrolls the rows above the border only.
    for (int i = 0; i < 15; ++i) s.send(keys::down);
    ASSERT_TRUE(s.wait_for_row(0, "Ln 20 ")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(12, "line 20<")) << s.screen();
    EXPECT_EQ("line 9<", s.row(1));
    EXPECT_EQ(12, s.cursor().row);
    EXPECT_EQ(std::string(80, '-'), s.row(13));
    EXPECT_EQ("line 5<", s.row(14));
    EXPECT_EQ("line 15<", s.row(24));

    // Typing stays in the window.
    s.type("X");
    ASSERT_TRUE(s.wait_for_row(12, "Xine 20<")) << s.screen();
    EXPECT_EQ("line 5<", s.row(14));

    s.type(ctrl('O') + "w");
    ASSERT_TRUE(s.wait_for_row(24, "line 32<")) << s.screen();
    EXPECT_EQ("line 21<", s.row(13));
    EXPECT_EQ("Xine 20<", s.row(12));
    EXPECT_EQ(12, s.cursor().row);
}

TEST_P(ScreenOnEachDevice, IbmDisplayTakesANewTerminalSizeTheTerminalDeviceKeepsItsOwn) {
    const Device& device = GetParam();
    PtySession s;
    s.write_file("long.txt", numbered_lines(60));
    s.start_jex_on(device.ibm, {"long.txt"});
    ASSERT_TRUE(s.wait_for_row(24, "line 24<")) << s.screen();

    s.resize(100, 30);
    s.type(ctrl('C')); // page down: a full redraw at whatever size is in force
    if (device.ibm) {
        // 29 text rows: paging keeps two lines of overlap.
        ASSERT_TRUE(s.wait_for_row(1, "line 28<")) << s.screen();
        EXPECT_EQ("line 56<", s.row(29));
        EXPECT_TRUE(highlighted(s.cell(0, 0), device));
    } else {
        ASSERT_TRUE(s.wait_for_row(1, "line 23<")) << s.screen();
        EXPECT_EQ("line 46<", s.row(24));
        for (int r = 25; r < 30; ++r) EXPECT_EQ("", s.row(r)) << r;
    }
    EXPECT_EQ(1, s.cursor().row);

    s.resize(60, 20);
    s.type(ctrl('R')); // page up
    if (device.ibm) {
        // 19 text rows: 17 lines up.
        ASSERT_TRUE(s.wait_for_row(1, "line 11<")) << s.screen();
        EXPECT_EQ("line 29<", s.row(19));
    } else {
        ASSERT_TRUE(s.wait_for_row(0, "Ln 1 ")) << s.screen();
    }
    // A prompt that waits through a resize is shown again with its answer.
    s.type(ctrl('Q') + "F" + "ine 3");
    ASSERT_TRUE(s.wait_for_row(1, "Find string: ine 3")) << s.screen();
    s.resize(90, 28);
    s.wait_quiet();
    EXPECT_EQ("Find string: ine 3", s.row(1)) << s.screen();
    s.type("0\r");
    ASSERT_TRUE(s.wait_for_row(0, "Ln 30    Cl 2")) << s.screen();
    EXPECT_TRUE(s.screen().find("line 30<") != std::string::npos) << s.screen();

    s.type(ctrl('K') + "QY");
    EXPECT_TRUE(s.wait_exit().ended);
}

// A terminal of more cells than the IBM display's 16-bit video offsets reach (200 x 200 is
// 80,000 bytes of cells): the display keeps to the rows they reach, and every text row it uses
// is shown.
TEST(ScreenE2e, IbmDisplayOnAVeryLargeTerminalShowsEveryRowItUses) {
    PtySession s(200, 200);
    s.write_file("long.txt", numbered_lines(300));
    s.start_jex({"long.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "line 1<")) << s.screen();
    s.type(ctrl('Q') + "C");
    ASSERT_TRUE(s.wait_for_text("line 300<")) << s.screen();
    const int bottom = s.cursor().row;
    EXPECT_EQ("line 300<", s.row(bottom - 1));
    EXPECT_EQ(163 - 1, bottom); // 32,768 cells / 200 columns
    EXPECT_EQ("line 140<", s.row(1));
    for (int r = bottom + 1; r < 200; ++r) ASSERT_EQ("", s.row(r)) << r;
    EXPECT_TRUE(s.wait_for_row(0, "Pg 6     Ln 21 ")) << s.screen();
}

INSTANTIATE_TEST_SUITE_P(Devices, ScreenOnEachDevice, testing::ValuesIn(kDevices), device_name);
INSTANTIATE_TEST_SUITE_P(Devices, NotesOnEachDevice, testing::ValuesIn(kDevices), device_name);

} // namespace
} // namespace jex::e2e

namespace jex::e2e {
namespace {

// Screens that used to contradict the text until something repainted them: the window after a
// replace-all whose change string holds a line end, the cursor's cell after a macro that
// begins with the insert toggle, and the hard-return mark of a line that an Enter in overwrite
// mode ended.
TEST(ScreenE2e, ScreenAgreesWithTheText) {
    for (const Device& device : kDevices) {
        SCOPED_TRACE(device.name);
        {
            PtySession s;
            s.write_file("list.txt", "a;b;c\r\n");
            s.start_jex_on(device.ibm, {"list.txt/N"});
            ASSERT_TRUE(s.wait_for_row(1, "a;b;c")) << s.screen();
            s.type(ctrl('Q') + "A;\r" + ctrl('P') + ctrl('M') + "\r");
            ASSERT_TRUE(s.wait_for_row(0, "Chg (Y/N,*)?")) << s.screen();
            s.type("*");
            ASSERT_TRUE(s.wait_for_row(0, "Ln 3")) << s.screen();
            s.wait_quiet();
            EXPECT_EQ("a", s.row(1)) << s.screen();
            EXPECT_EQ("b", s.row(2));
            EXPECT_EQ("c", s.row(3));
            EXPECT_EQ(3, s.cursor().row);
        }
        {
            PtySession s;
            s.write_file("digits.txt", "12345\r\n");
            s.start_jex_on(device.ibm, {"digits.txt/N"});
            ASSERT_TRUE(s.wait_for_row(1, "12345")) << s.screen();
            s.type(keys::escape);
            s.type("M");
            ASSERT_TRUE(s.wait_for_text("Macro:")) << s.screen();
            s.type(ctrl('P') + ctrl('V') + "abc\r");
            ASSERT_TRUE(s.wait_for_text("Repeat count")) << s.screen();
            s.type("1");
            ASSERT_TRUE(s.wait_for_row(0, "Cl 4")) << s.screen();
            s.wait_quiet();
            EXPECT_EQ("abc2345", s.row(1)) << s.screen();
            EXPECT_EQ(std::string::npos, s.row(0).find('c', 46)) << s.screen();
            EXPECT_EQ(3, s.cursor().col);
        }
        {
            PtySession s;
            s.write_file("words.txt", "one two \r\nthree\r\n");
            s.start_jex_on(device.ibm, {"words.txt/A"});
            ASSERT_TRUE(s.wait_for_row(2, "three<")) << s.screen();
            EXPECT_EQ("one two", s.row(1));
            s.type("\r"); // overwrite mode: to the next line; the blank before the end goes
            ASSERT_TRUE(s.wait_for_row(0, "Ln 2")) << s.screen();
            s.wait_quiet();
            EXPECT_EQ("one two<", s.row(1)) << s.screen();
        }
    }
}

} // namespace
} // namespace jex::e2e
