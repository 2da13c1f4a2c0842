// ^KI on a real terminal: the memory report of a file larger than the 64 KB store that holds
// it once its blanks are packed.
#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

TEST(MemoryReportE2e, ShowsTheTrueSizeOfAFileOver64KB) {
    // 1,150 lines of 61 bytes: 70,150 bytes, stored in 41 bytes a line.
    std::string text;
    for (int i = 0; i < 1150; ++i) {
        for (int w = 0; w < 20; ++w) text += "ab ";
        text += "\n";
    }
    ASSERT_EQ(70150u, text.size());
    PtySession s;
    s.write_file("big.txt", text);
    s.start_jex({"big.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "ab ab ab")) << s.screen();
    s.type(ctrl('K') + "I");
    ASSERT_TRUE(s.wait_for_text("Memory used:")) << s.screen();
    EXPECT_NE(std::string::npos, s.screen().find("File size: 70150 ")) << s.screen();
    EXPECT_NE(std::string::npos, s.screen().find("Memory used: 47150 ")) << s.screen();
}

} // namespace
} // namespace jex::e2e
