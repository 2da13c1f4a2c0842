// Editing with the real program, for both display devices: typing in both modes, moving,
// deleting and undeleting, paging through a longer file, and the saved file byte for byte.
#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

// Each test of this suite runs once on each display device.
class EditingOnEachDevice : public testing::TestWithParam<Device> {};

bool at(PtySession& s, int row, int col) {
    return s.wait_until([&] { return s.cursor().row == row && s.cursor().col == col; });
}

// JEX on the device with a short file of five lines, the cursor at its top.
class DraftOnEachDevice : public EditingOnEachDevice {
  protected:
    void SetUp() override {
        s.write_file("draft.txt", "alpha beta\r\ngamma\r\ndelta\r\nomega\r\npsi\r\n\x1A");
        s.start_jex_on(GetParam().ibm, {"draft.txt"});
        ASSERT_TRUE(s.wait_for_row(5, "psi<")) << s.screen();
        ASSERT_TRUE(at(s, 1, 0)) << s.screen();
    }
    PtySession s;
};

// At the end of the text, overwrite mode extends lines and CR adds them.
TEST_P(DraftOnEachDevice, TypingAtTheEndOfTheTextAddsLines) {
    s.type(ctrl('Q') + "C" + "omicron\rchi");
    ASSERT_TRUE(s.wait_for_row(7, "chi")) << s.screen();
    EXPECT_EQ("omicron<", s.row(6));
    EXPECT_EQ("psi<", s.row(5));
    EXPECT_TRUE(s.wait_for_row(0, "Ln 7     Cl 4")) << s.screen();
    EXPECT_TRUE(at(s, 7, 3));
}

// Insert mode, then overwrite mode, at the top.
TEST_P(DraftOnEachDevice, InsertModeAndBackToOverwrite) {
    s.type(ctrl('V'));
    ASSERT_TRUE(s.wait_for_row(0, "INS")) << s.screen();
    EXPECT_EQ(51u, s.row(0).find("INS"));
    s.type("A ");
    ASSERT_TRUE(s.wait_for_row(1, "A alpha beta<")) << s.screen();
    s.send(keys::insert);
    ASSERT_TRUE(s.wait_until([&] { return s.row(0).find("INS") == std::string::npos; }))
        << s.screen();
    s.type("Z");
    ASSERT_TRUE(s.wait_for_row(1, "A Zlpha beta<")) << s.screen();
    EXPECT_TRUE(at(s, 1, 3));
}

// Down keeps the column; ^T deletes a word and ^U brings its last letters back in order.
TEST_P(DraftOnEachDevice, WordDeleteAndCharacterUndelete) {
    s.send(keys::right + keys::right + keys::right);
    ASSERT_TRUE(at(s, 1, 3)) << s.screen();
    s.send(keys::down);
    ASSERT_TRUE(at(s, 2, 3)) << s.screen();
    s.type(ctrl('Q') + "S" + ctrl('T'));
    ASSERT_TRUE(s.wait_until([&] { return s.row(2) == "<"; })) << s.screen();
    s.type(ctrl('U') + ctrl('U') + ctrl('U'));
    ASSERT_TRUE(s.wait_for_row(2, "mma<")) << s.screen();
    EXPECT_TRUE(at(s, 2, 0));
}

// ^Y takes a line away, ^QU puts it back.
TEST_P(DraftOnEachDevice, LineDeleteAndLineUndelete) {
    s.send(keys::down + keys::down);
    ASSERT_TRUE(at(s, 3, 0)) << s.screen();
    s.type(ctrl('Y'));
    ASSERT_TRUE(s.wait_for_row(3, "omega<")) << s.screen();
    EXPECT_EQ("psi<", s.row(4));
    s.type(ctrl('Q') + "U");
    ASSERT_TRUE(s.wait_for_row(3, "delta<")) << s.screen();
    EXPECT_EQ("omega<", s.row(4));
    EXPECT_TRUE(at(s, 3, 0));
}

// ^G deletes at the cursor, Del (as shipped) to its left.
TEST_P(DraftOnEachDevice, DeleteAtAndLeftOfTheCursor) {
    s.send(keys::down + keys::down + keys::down);
    s.type(ctrl('Q') + "D");
    ASSERT_TRUE(at(s, 4, 5)) << s.screen();
    s.send(keys::del);
    ASSERT_TRUE(s.wait_for_row(4, "omeg<")) << s.screen();
    s.send(keys::left + keys::left);
    s.type(ctrl('G'));
    ASSERT_TRUE(s.wait_for_row(4, "omg<")) << s.screen();
    EXPECT_TRUE(at(s, 4, 2));
}

// ^KS writes the text byte for byte, keeps the old file as the backup and stays in the editor
// where it was.
TEST_P(DraftOnEachDevice, SaveWritesTheTextAndKeepsTheOldFile) {
    s.type("Z" + ctrl('Q') + "C" + "chi");
    ASSERT_TRUE(s.wait_for_row(6, "chi")) << s.screen();
    s.send(keys::up + keys::left);
    s.type(ctrl('G'));
    ASSERT_TRUE(s.wait_for_row(5, "ps<")) << s.screen();
    ASSERT_TRUE(at(s, 5, 2)) << s.screen();
    s.type(ctrl('K') + "S");
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("draft.BAK"); })) << s.screen();
    EXPECT_EQ("Zlpha beta\r\ngamma\r\ndelta\r\nomega\r\nps\r\nchi\x1A", s.read_file("draft.txt"));
    EXPECT_EQ("alpha beta\r\ngamma\r\ndelta\r\nomega\r\npsi\r\n\x1A", s.read_file("draft.BAK"));
    EXPECT_TRUE(s.running()); // ^KS stays in the editor
    EXPECT_TRUE(at(s, 5, 2));
}

// Keys typed ahead in one burst longer than a read of the terminal, with a key's sequence
// split between two reads, all arrive, in their order.
TEST_P(EditingOnEachDevice, BurstOfTypeAheadKeepsItsOrder) {
    const Device& device = GetParam();
    const std::string line = "abcdefghijabcdefghijabcdefghijabcdefghij\r";
    std::string lines;
    for (int i = 0; i < 6; ++i) lines += line;
    PtySession s;
    s.write_file("burst.txt", "x\r\n\x1A");
    s.start_jex_on(device.ibm, {"burst.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "x<")) << s.screen();
    // ^V and the lines take 247 bytes: the left arrow's ESC is the last byte of a 256-byte
    // read, its "[D" comes with the next.
    std::string burst = ctrl('V') + lines + "12345678" + keys::left + "X\r";
    ASSERT_EQ(255u, burst.find(keys::left));
    for (int i = 0; i < 6; ++i) burst += line;
    s.send(burst + ctrl('K') + "S");
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("burst.BAK"); })) << s.screen();
    // The left arrow put the cursor before the 8: the rest is typed in front of "8x".
    std::string typed;
    for (const char c : lines + "1234567X\r" + lines + "8x\r")
        typed += c == '\r' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(typed + "\x1A", s.read_file("burst.txt"));
}

// JEX on the device with a file of 60 lines, the cursor at its top.
class LongFileOnEachDevice : public EditingOnEachDevice {
  protected:
    void SetUp() override {
        std::string text;
        for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\n";
        s.write_file("long.txt", text);
        s.start_jex_on(GetParam().ibm, {"long.txt"});
        ASSERT_TRUE(s.wait_for_row(24, "line 24<")) << s.screen();
    }
    PtySession s;
};

// 24 text rows and an overlap of 2: a page is 22 lines, the cursor keeps its row.
TEST_P(LongFileOnEachDevice, PageDownKeepsTheCursorsRow) {
    s.send(keys::right + keys::right + keys::page_down);
    ASSERT_TRUE(s.wait_for_row(1, "line 23<")) << s.screen();
    EXPECT_EQ("line 46<", s.row(24));
    EXPECT_TRUE(s.wait_for_row(0, "Ln 23    Cl 3")) << s.screen();
    EXPECT_TRUE(at(s, 1, 2));
}

// Too few lines below for a page: the end of the text, on the bottom row; a page up from there
// keeps that row.
TEST_P(LongFileOnEachDevice, PagingPastTheEndStopsThereAndPagesBack) {
    s.send(keys::page_down + keys::page_down + keys::page_down);
    ASSERT_TRUE(s.wait_for_row(23, "line 60<")) << s.screen();
    EXPECT_EQ("", s.row(24));
    EXPECT_TRUE(at(s, 24, 0));

    s.send(keys::page_up);
    ASSERT_TRUE(s.wait_for_row(24, "line 39<")) << s.screen();
    EXPECT_EQ("line 16<", s.row(1));
    EXPECT_TRUE(at(s, 24, 0));
}

// The window's top and bottom.
TEST_P(LongFileOnEachDevice, HomeAndEndGoToTheWindowsTopAndBottom) {
    s.send(keys::page_down + keys::page_down + keys::page_down + keys::page_up);
    ASSERT_TRUE(s.wait_for_row(24, "line 39<")) << s.screen();
    s.send(keys::home);
    ASSERT_TRUE(at(s, 1, 0)) << s.screen();
    EXPECT_TRUE(s.wait_for_row(0, "Ln 16 ")) << s.screen();
    s.send(keys::end);
    EXPECT_TRUE(at(s, 24, 0)) << s.screen();
    EXPECT_TRUE(s.wait_for_row(0, "Ln 39 ")) << s.screen();
}

// The file's top and end; nothing happens before the top or after the end.
TEST_P(LongFileOnEachDevice, FileTopAndEndAndNothingPastThem) {
    s.send(keys::page_down + keys::page_down);
    ASSERT_TRUE(s.wait_for_row(1, "line 45<")) << s.screen();
    s.type(ctrl('Q') + "R");
    ASSERT_TRUE(s.wait_for_row(1, "line 1<")) << s.screen();
    EXPECT_TRUE(at(s, 1, 0));
    s.send(keys::up + keys::left); // nothing before the top
    s.type(ctrl('Q') + "C");
    ASSERT_TRUE(s.wait_for_row(23, "line 60<")) << s.screen();
    EXPECT_TRUE(s.wait_for_row(0, "Ln 5 ")) << s.screen(); // page 2 of 56 lines
    EXPECT_EQ(1u, s.row(0).find("long.txt  /A           Pg 2 "));
    s.send(keys::down + keys::right); // nothing after the end
    s.type("!");
    ASSERT_TRUE(s.wait_for_row(24, "!")) << s.screen();
    EXPECT_EQ(0, s.bells());
}

INSTANTIATE_TEST_SUITE_P(Devices, EditingOnEachDevice, testing::ValuesIn(kDevices), device_name);
INSTANTIATE_TEST_SUITE_P(Devices, DraftOnEachDevice, testing::ValuesIn(kDevices), device_name);
INSTANTIATE_TEST_SUITE_P(Devices, LongFileOnEachDevice, testing::ValuesIn(kDevices), device_name);

} // namespace
} // namespace jex::e2e
