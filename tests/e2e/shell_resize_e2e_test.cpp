// Alt-S on a real terminal that is resized while the shell runs: when the shell ends, the
// emulated IBM screen is drawn at the new size at once, before any key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

TEST(ShellResizeE2e, TheScreenComesBackAtTheSizeTheTerminalHasNow) {
    PtySession s;
    const std::string wide_line = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNO"
                                  "PQRSTUVWXYZ0123456789end";
    ASSERT_EQ(85u, wide_line.size());
    s.write_file("notes.txt", wide_line + "\n");
    s.write_file("shell", "#!/bin/sh\necho in the shell\nread answer\n");
    chmod(s.path("shell").c_str(), 0755);
    s.set_env("SHELL", s.path("shell"));
    s.start_jex({"notes.txt"});
    ASSERT_TRUE(s.wait_for_row(1, wide_line.substr(0, 80))) << s.screen();
    EXPECT_EQ(80u, s.row(1).size());

    s.alt('s');
    ASSERT_TRUE(s.wait_for_text("in the shell")) << s.screen();
    s.resize(100, 30);
    s.type("\r"); // the shell ends
    ASSERT_TRUE(s.wait_until([&] { return s.row(1) == wide_line + "<"; })) << s.screen();
    EXPECT_TRUE(s.alternate_screen());
    EXPECT_EQ(" notes.txt  /A          Pg 1     Ln 1     Cl 1", s.row(0));
    EXPECT_EQ(0, s.cursor().col);
}

} // namespace
} // namespace jex::e2e
