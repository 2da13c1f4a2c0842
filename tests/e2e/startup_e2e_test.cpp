// JEX's start and end on a real terminal: the file named on the command line, ^KQ, the
// terminal's mode and screen given back on every way out.
#include <gtest/gtest.h>
#include <signal.h>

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

TEST_P(StartupOnEachDevice, StartsOnTheNamedFileAndQuitsWhenAnsweredYes) {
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

    s.type(ctrl('K') + "Q");
    ASSERT_TRUE(s.wait_for_text("Abandon edit? (Y/N):")) << s.screen();
    s.type("N");
    EXPECT_TRUE(s.wait_until([&] { return s.row(1).find("Abandon") == std::string::npos; }))
        << s.screen();
    EXPECT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
    EXPECT_TRUE(s.running());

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

TEST(StartupE2e, SignalsThatEndTheEditorGiveTheTerminalBack) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        for (const Device& device : kDevices) {
            SCOPED_TRACE(std::string(strsignal(sig)) + ", " + device.name);
            PtySession s;
            start_on_notes(s, device);
            ASSERT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
            s.send_signal(sig);
            const ExitStatus st = s.wait_exit();
            ASSERT_TRUE(st.ended) << s.screen();
            EXPECT_EQ(sig, st.signal);
            EXPECT_TRUE(PtySession::same_mode(s.mode_before(), s.mode()));
            EXPECT_FALSE(s.alternate_screen());
            if (device.ibm) {
                EXPECT_EQ(kUserScreen, s.row(0));
            }
        }
    }
}

TEST(StartupE2e, HelpAndVersionLeaveTheTerminalAlone) {
    struct Case {
        const char* option;
        const char* first_row;
    };
    for (const Case& c :
         {Case{"--version", "JEX " JEX_VERSION}, Case{"--help", "Usage: jex [NAME] [MODE]"}}) {
        SCOPED_TRACE(c.option);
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
}

INSTANTIATE_TEST_SUITE_P(Devices, StartupOnEachDevice, testing::ValuesIn(kDevices), device_name);

} // namespace
} // namespace jex::e2e
