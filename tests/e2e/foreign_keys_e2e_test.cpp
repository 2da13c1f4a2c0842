// A character from outside ASCII typed on a real terminal (an é in UTF-8): the editor cannot
// store it and says so, once for the character, and keeps the text as it was.
#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

// Each test of this suite runs once on each display device, on a file holding "cafe".
class ForeignKeysOnEachDevice : public testing::TestWithParam<Device> {
  protected:
    void SetUp() override {
        s.write_file("notes.txt", "cafe\n");
        s.start_jex_on(GetParam().ibm, {"notes.txt"});
        ASSERT_TRUE(s.wait_for_row(1, "cafe")) << s.screen();
    }
    PtySession s;
};

TEST_P(ForeignKeysOnEachDevice, AnAccentedLetterIsOneInvalidKeyAndTheTextStays) {
    s.send("\xc3\xa9");
    ASSERT_TRUE(s.wait_for_text("Invalid Key")) << s.screen();
    s.type(" ");
    ASSERT_TRUE(s.wait_until([&] { return s.screen().find("Invalid Key") == std::string::npos; }))
        << s.screen();
    // Typed text is taken again at once: no second message was waiting.
    s.type("x");
    ASSERT_TRUE(s.wait_for_row(1, "xafe")) << s.screen();
    EXPECT_EQ(std::string::npos, s.screen().find("Invalid Key")) << s.screen();

    s.type(ctrl('K') + "S");
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("notes.BAK"); })) << s.screen();
    EXPECT_EQ("xafe\n", s.read_file("notes.txt"));
}

// At a prompt the character is left out of the answer and the bell rings.
TEST_P(ForeignKeysOnEachDevice, AtAPromptAnAccentedLetterRingsTheBellAndIsLeftOut) {
    s.type(ctrl('Q') + "F");
    ASSERT_TRUE(s.wait_for_text("Find string:")) << s.screen();
    const int bells = s.bells();
    s.send("\xc3\xa9");
    ASSERT_TRUE(s.wait_until([&] { return s.bells() == bells + 1; })) << s.screen();
    s.type("fe\r");
    ASSERT_TRUE(s.wait_until([&] { return s.cursor().row == 1 && s.cursor().col == 2; }))
        << s.screen();
    EXPECT_EQ(std::string::npos, s.screen().find("Not Found")) << s.screen();
    EXPECT_TRUE(s.wait_for_row(1, "cafe")) << s.screen();
}

INSTANTIATE_TEST_SUITE_P(Devices, ForeignKeysOnEachDevice, testing::ValuesIn(kDevices),
                         device_name);

} // namespace
} // namespace jex::e2e
