// Replace and line undelete with the real program, checked in the file it saves: replace-all
// changes a match at the text's very first character, and ^QU brings back the line deleted
// last, or nothing.
#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

// Replace-all offers every match: the first one is the text's first character, and the last
// ends with its last byte, its blank packed into the byte before it in the store.
TEST(ReplaceE2e, ReplaceAllChangesTheMatchesAtTheTextsFirstAndLastCharacters) {
    PtySession s;
    s.write_file("letter.txt", "Colour one\ncolour two\nto be or not to be");
    s.start_jex({"letter.txt"});
    ASSERT_TRUE(s.wait_for_row(3, "to be or not to be")) << s.screen();
    s.type(ctrl('Q') + "A_colour\rcolor\r");
    ASSERT_TRUE(s.wait_for_text("Chg (Y/N,*)?")) << s.screen();
    EXPECT_EQ(1, s.cursor().row);
    EXPECT_EQ(0, s.cursor().col);
    s.type("*");
    ASSERT_TRUE(s.wait_for_row(2, "color two")) << s.screen();
    EXPECT_EQ("color one<", s.row(1));
    s.type(ctrl('Q') + "Ato be\r2b\r");
    ASSERT_TRUE(s.wait_for_text("Chg (Y/N,*)?")) << s.screen();
    s.type("*");
    ASSERT_TRUE(s.wait_for_row(3, "2b or not 2b")) << s.screen();
    s.type(ctrl('K') + "S");
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("letter.BAK"); })) << s.screen();
    EXPECT_EQ("color one\ncolor two\n2b or not 2b", s.read_file("letter.txt"));
}

// Each test of this suite runs once on each display device, on a file of three lines, the
// cursor on the second.
class UndeleteOnEachDevice : public testing::TestWithParam<Device> {
  protected:
    void SetUp() override {
        s.write_file("notes.txt", "first line\nsecond line\nthird line\n");
        s.start_jex_on(GetParam().ibm, {"notes.txt"});
        ASSERT_TRUE(s.wait_for_row(3, "third line")) << s.screen();
        s.send(keys::down);
        ASSERT_TRUE(s.wait_until([&] { return s.cursor().row == 2; })) << s.screen();
    }
    PtySession s;
};

// ^Y in the middle of a line, ^QU: the whole line is back, the cursor at its start.
TEST_P(UndeleteOnEachDevice, LineUndeleteBringsBackTheDeletedLine) {
    s.type(ctrl('D') + ctrl('D') + ctrl('D') + ctrl('D') + ctrl('D') + ctrl('Y'));
    ASSERT_TRUE(s.wait_for_row(2, "third line")) << s.screen();
    s.type(ctrl('Q') + "U");
    ASSERT_TRUE(s.wait_for_row(2, "second line")) << s.screen();
    EXPECT_TRUE(s.wait_for_row(3, "third line")) << s.screen();
    EXPECT_TRUE(s.wait_until([&] { return s.cursor().col == 0; })) << s.screen();
}

// Moving up after ^Y copies text over the deleted line: ^QU rings the bell and inserts nothing.
TEST_P(UndeleteOnEachDevice, LineUndeleteAfterTheLineIsOverwrittenRingsTheBell) {
    s.send(keys::down);
    s.type(ctrl('Y'));
    ASSERT_TRUE(s.wait_until([&] { return s.row(3).empty(); })) << s.screen();
    s.send(keys::up);
    const int bells = s.bells();
    s.type(ctrl('Q') + "U");
    ASSERT_TRUE(s.wait_until([&] { return s.bells() > bells; })) << s.screen();

    s.type(ctrl('K') + "S");
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("notes.BAK"); })) << s.screen();
    EXPECT_EQ("first line\nsecond line\n", s.read_file("notes.txt"));
}

INSTANTIATE_TEST_SUITE_P(Devices, UndeleteOnEachDevice, testing::ValuesIn(kDevices), device_name);

} // namespace
} // namespace jex::e2e
