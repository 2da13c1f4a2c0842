// Alt-S on a real terminal: the shell gets the user's own screen and terminal mode, and the
// editor gets its own back afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

// Each test of this suite runs once on each display device.
class ShellOnEachDevice : public testing::TestWithParam<Device> {};

TEST_P(ShellOnEachDevice, ShellRunsInTheUsersModeAndTheEditorComesBack) {
    const bool ibm = GetParam().ibm;
    PtySession s;
    s.write_file("notes.txt", "hello world\r\n");
    s.write_file("shell", "#!/bin/sh\necho in the shell\nread answer\necho \"$answer\" > "
                          "answer.txt\n");
    chmod(s.path("shell").c_str(), 0755);
    s.set_env("SHELL", s.path("shell"));
    s.show_before_start("$ jex notes.txt\r\n");
    s.start_jex_on(ibm, {"notes.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();

    s.alt('s');
    ASSERT_TRUE(s.wait_for_text("in the shell")) << s.screen();
    EXPECT_NE(std::string::npos, s.screen().find("(Type EXIT to return to JEX)")) << s.screen();
    EXPECT_FALSE(s.alternate_screen());
    if (ibm) { // the message is on the user's own screen
        EXPECT_EQ("$ jex notes.txt", s.row(0));
    }
    EXPECT_TRUE(PtySession::same_mode(s.mode_before(), s.mode()));

    // A line typed at the shell is read with the terminal's own line editing.
    s.type("yes\r");
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("answer.txt"); }));
    EXPECT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
    EXPECT_EQ(ibm, s.alternate_screen());
    EXPECT_EQ("yes\n", s.read_file("answer.txt"));
    EXPECT_EQ(0u, s.mode().c_lflag & (ECHO | ICANON | ISIG));

    s.type(ctrl('K') + "Q");
    ASSERT_TRUE(s.wait_for_text("Abandon edit?")) << s.screen();
    s.type("Y");
    const ExitStatus st = s.wait_exit();
    ASSERT_TRUE(st.ended);
    EXPECT_EQ(0, st.code);
    EXPECT_TRUE(PtySession::same_mode(s.mode_before(), s.mode()));
}

INSTANTIATE_TEST_SUITE_P(Devices, ShellOnEachDevice, testing::ValuesIn(kDevices), device_name);

} // namespace
} // namespace jex::e2e
