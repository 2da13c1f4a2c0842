// Macros with the real program, for both display devices: a key patched into the executable's
// settings block is there at start and plays with ESC and its digit; ESC M plays a macro and
// ESC K stores it for ESC and a digit.
#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

// Each test of this suite runs once on each display device, on a copy of JEX whose key 5 holds
// "hi" with the no_repeat flag (keys 0 to 4 undefined), editing a new file.
class MacrosOnEachDevice : public testing::TestWithParam<Device> {
  protected:
    void SetUp() override {
        const bool ibm = GetParam().ibm;
        const std::string jex = s.patched_jex([&](SettingsImage& image) {
            image.config.ibm_pc = ibm ? kYes : kNo;
            uint8_t* defs = image.config.macros.macro_defs;
            defs[5] = 2;
            defs[6] = 'h' | 0x80;
            defs[7] = 'i';
        });
        s.start(jex, {"new.txt"});
        ASSERT_TRUE(s.wait_for_text("/A")) << s.screen();
    }
    PtySession s;
};

TEST_P(MacrosOnEachDevice, PatchedKeyIsThereAtTheStart) {
    s.type(keys::escape + "5");
    ASSERT_TRUE(s.wait_for_row(1, "hi")) << s.screen();
    EXPECT_TRUE(s.running());
}

TEST_P(MacrosOnEachDevice, MacroPlaysItsCountAndIsStoredOnAKey) {
    s.type(keys::escape + "M");
    ASSERT_TRUE(s.wait_for_text("Macro:")) << s.screen();
    s.type("ab\r");
    ASSERT_TRUE(s.wait_for_text("Repeat count ([Q],0-9/*):")) << s.screen();
    s.type("2");
    ASSERT_TRUE(s.wait_for_row(1, "abab")) << s.screen();
    s.wait_quiet();
    EXPECT_EQ(std::string::npos, s.row(1).find("ababa")) << s.screen(); // twice only

    // Stored as a quiet key: played once, and the screen is redrawn when it ends.
    s.type(keys::escape + "K");
    ASSERT_TRUE(s.wait_for_text("Key number ([N/Q],0-9):")) << s.screen();
    s.type("Q7");
    s.type(keys::escape + "7");
    ASSERT_TRUE(s.wait_for_row(1, "ababab")) << s.screen();
    s.wait_quiet();
    EXPECT_EQ(std::string::npos, s.row(1).find("abababab")) << s.screen(); // once only
    EXPECT_TRUE(s.running());
}

INSTANTIATE_TEST_SUITE_P(Devices, MacrosOnEachDevice, testing::ValuesIn(kDevices), device_name);

} // namespace
} // namespace jex::e2e
