// JEX's start and end on a real terminal: the file named on the command line, ^KQ, the
// terminal's mode and screen given back on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>
#include <tuple>

#include "config/version.h"
#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

// Each test of this suite runs once on each display device.
class StartupOnEachDevice : public testing::TestWithParam<Device> {};

const char kUserScreen[] = "$ jex notes.txt";
const char kText[] = "hello world\r\nsecond line\r\n";

// Starts JEX on notes.txt after the terminal has shown the user's own screen.
void start_on_notes(PtySession& s, const Device& device) {
    s.write_file("notes.txt", kText);
    s.show_before_start(std::string(kUserScreen) + "\r\n");
    s.start_jex_on(device.ibm, {"notes.txt"});
}

// Waits for JEX to show notes.txt.
void wait_for_notes(PtySession& s) {
    ASSERT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(2, "second line")) << s.screen();
}

TEST_P(StartupOnEachDevice, StartsOnTheNamedFileInRawMode) {
    const Device& device = GetParam();
    PtySession s;
    start_on_notes(s, device);
    ASSERT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
    EXPECT_TRUE(s.wait_for_row(2, "second line")) << s.screen();
    EXPECT_TRUE(s.wait_for_row(0, "notes.txt")) << s.screen();
    EXPECT_EQ(device.ibm, s.alternate_screen());

    // Raw while it runs: keys reach the editor as they are, output goes out as it is.
    const termios raw = s.mode();
    EXPECT_EQ(0u, raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
    EXPECT_EQ(0u, raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR));
    EXPECT_EQ(0u, raw.c_oflag & OPOST);
}

TEST_P(StartupOnEachDevice, QuitAnsweredNoStaysInTheEditor) {
    PtySession s;
    start_on_notes(s, GetParam());
    wait_for_notes(s);
    s.type(ctrl('K') + "Q");
    ASSERT_TRUE(s.wait_for_text("Abandon edit? (Y/N):")) << s.screen();
    s.type("N");
    EXPECT_TRUE(s.wait_until([&] { return s.row(1).find("Abandon") == std::string::npos; }))
        << s.screen();
    EXPECT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
    EXPECT_TRUE(s.running());
}

TEST_P(StartupOnEachDevice, QuitAnsweredYesEndsAndGivesTheTerminalBack) {
    const Device& device = GetParam();
    PtySession s;
    start_on_notes(s, device);
    wait_for_notes(s);
    s.type(ctrl('K') + "q");
    ASSERT_TRUE(s.wait_for_text("Abandon edit? (Y/N):")) << s.screen();
    s.type("Y");
    const ExitStatus st = s.wait_exit();
    ASSERT_TRUE(st.ended) << s.screen();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(0, st.code);
    EXPECT_TRUE(PtySession::same_mode(s.mode_before(), s.mode()));
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_EQ(kText, s.read_file("notes.txt")); // abandoned: not saved
    if (device.ibm) {
        EXPECT_EQ(kUserScreen, s.row(0)); // the user's screen as it was
        EXPECT_EQ("", s.row(1));
    } else {
        EXPECT_EQ(std::string::npos, s.screen().find("hello world")); // term_exit cleared it
    }
}

// Each signal that ends the editor, on each display device.
class SignalOnEachDevice : public testing::TestWithParam<std::tuple<int, Device>> {};

TEST_P(SignalOnEachDevice, EndsTheEditorAndGivesTheTerminalBack) {
    const auto& [sig, device] = GetParam();
    PtySession s;
    start_on_notes(s, device);
    ASSERT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
    expect_ended_by_signal(s, sig);
    if (device.ibm) {
        EXPECT_EQ(kUserScreen, s.row(0));
    }
}

std::string signal_and_device_name(const testing::TestParamInfo<std::tuple<int, Device>>& info) {
    const auto& [sig, device] = info.param;
    const char* name = sig == SIGTERM  ? "Term"
                       : sig == SIGHUP ? "Hup"
                       : sig == SIGINT ? "Int"
                                       : "Quit";
    return std::string(name) + (device.ibm ? "IbmDisplay" : "Terminal");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalOnEachDevice,
                         testing::Combine(testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                                          testing::ValuesIn(kDevices)),
                         signal_and_device_name);

// --version and --help print their first row and end without touching the terminal's mode.
struct OptionCase {
    const char* name; // the test's
    const char* option;
    const char* first_row;
};
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.option;
}
class InformationOption : public testing::TestWithParam<OptionCase> {};

TEST_P(InformationOption, LeavesTheTerminalAlone) {
    const OptionCase& c = GetParam();
    PtySession s;
    s.start_jex({c.option});
    const ExitStatus st = s.wait_exit();
    ASSERT_TRUE(st.ended);
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(0, st.code);
    EXPECT_EQ(c.first_row, s.row(0));
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_TRUE(PtySession::same_mode(s.mode_before(), s.mode()));
}

INSTANTIATE_TEST_SUITE_P(StartupE2e, InformationOption,
                         testing::Values(OptionCase{"Version", "--version", "JEX " JEX_VERSION},
                                         OptionCase{"Help", "--help", "Usage: jex [NAME] [MODE]"}),
                         [](const testing::TestParamInfo<OptionCase>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Devices, StartupOnEachDevice, testing::ValuesIn(kDevices), device_name);

} // namespace
} // namespace jex::e2e
