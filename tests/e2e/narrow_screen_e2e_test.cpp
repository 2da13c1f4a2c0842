// A screen narrower than 80 columns, for both display devices: the words that wait at the end
// of the status line (a prefix, the replace question) are seen, and the status line is whole
// again afterwards.
#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

constexpr int kColumns = 60;
constexpr char kStatus[] = " notes.txt  /A          Pg 1     Ln 1     Cl 1";

// Each test of this suite runs once on each display device, on a screen of 60 columns.
class NarrowScreenOnEachDevice : public testing::TestWithParam<Device> {
  protected:
    void SetUp() override {
        s.write_file("notes.txt", ".abc.abc\n");
        if (GetParam().ibm) {
            s.start_jex({"notes.txt"});
        } else {
            s.start(s.patched_jex([](SettingsImage& image) {
                image.config.ibm_pc = kNo;
                image.config.screen_columns = kColumns;
            }),
                    {"notes.txt"});
        }
        ASSERT_TRUE(s.wait_for_row(1, ".abc.abc")) << s.screen();
    }
    PtySession s{kColumns, 25};
};

TEST_P(NarrowScreenOnEachDevice, StatusLineFitsTheScreen) {
    EXPECT_EQ(kStatus, s.row(0));
}

// The prefix word in the last columns but one, the cursor right after it.
TEST_P(NarrowScreenOnEachDevice, PrefixWordStandsAtTheEndOfTheStatusLine) {
    s.type(ctrl('K'));
    ASSERT_TRUE(s.wait_until([&] { return s.row(0).ends_with(" ^K"); })) << s.screen();
    EXPECT_EQ(56u, s.row(0).rfind(" ^K"));
    EXPECT_EQ(0, s.cursor().row);
    EXPECT_EQ(kColumns - 1, s.cursor().col);
    EXPECT_EQ(".abc.abc<", s.row(1)); // nothing spilt into the text
    s.type("H");                      // ^KH: no such command
    ASSERT_TRUE(s.wait_for_text("Invalid Key")) << s.screen();
    s.type(" ");
    EXPECT_TRUE(s.wait_until([&] { return s.row(0) == kStatus; })) << s.screen();
}

TEST_P(NarrowScreenOnEachDevice, ReplaceQuestionStandsAtTheEndOfTheStatusLine) {
    s.type(ctrl('Q') + "Aabc\rxyz\r");
    ASSERT_TRUE(s.wait_until([&] { return s.row(0).ends_with("Chg (Y/N,*)?"); })) << s.screen();
    EXPECT_EQ(kColumns - 13, int(s.row(0).rfind("Chg (Y/N,*)?")));
    s.type("y");
    ASSERT_TRUE(s.wait_for_row(1, ".xyz.abc")) << s.screen();
    ASSERT_TRUE(s.wait_until([&] { return s.row(0).ends_with("Chg (Y/N,*)?"); })) << s.screen();
    s.type(keys::escape);
    EXPECT_TRUE(s.wait_until([&] {
        return s.row(0).starts_with(" notes.txt  /A") && s.row(0).find("Chg") == std::string::npos;
    })) << s.screen();
}

INSTANTIATE_TEST_SUITE_P(Devices, NarrowScreenOnEachDevice, testing::ValuesIn(kDevices),
                         device_name);

} // namespace
} // namespace jex::e2e
