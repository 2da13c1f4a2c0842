// Files with the real program: saving keeps the text's line ends, its permission bits and a
// backup; the directory listing shows a name with a control code without sending it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

TEST(FilesE2e, SavingKeepsLineEndsPermissionsAndMakesABackup) {
    PtySession s;
    s.write_file("dos.txt", "hello\r\nworld\r\n\x1A");
    s.write_file("unix.txt", "hello\nworld\n");
    chmod(s.path("dos.txt").c_str(), 0640);
    s.start_jex({"dos.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "hello")) << s.screen();

    s.type(ctrl('V') + "Well, " + ctrl('K') + "S"); // insert mode on, then save
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("dos.BAK"); })) << s.screen();
    EXPECT_EQ("Well, hello\r\nworld\r\n\x1A", s.read_file("dos.txt"));
    EXPECT_EQ("hello\r\nworld\r\n\x1A", s.read_file("dos.BAK"));
    struct stat st {};
    stat(s.path("dos.txt").c_str(), &st);
    EXPECT_EQ(0640u, st.st_mode & 07777);

    s.type(ctrl('K') + "L" + "unix.txt\r");
    ASSERT_TRUE(s.wait_for_row(0, "unix.txt")) << s.screen();
    s.type("Oh, " + ctrl('K') + "X");
    const ExitStatus status = s.wait_exit();
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(0, status.code);
    EXPECT_EQ("Oh, hello\nworld\n", s.read_file("unix.txt"));
    EXPECT_EQ("hello\nworld\n", s.read_file("unix.BAK"));
}

TEST(FilesE2e, SavingThroughALoopOfLinksFailsAndChangesNothing) {
    PtySession s;
    ASSERT_EQ(0, symlink("b.txt", s.path("a.txt").c_str()));
    ASSERT_EQ(0, symlink("a.txt", s.path("b.txt").c_str()));
    s.start_jex({"a.txt"});
    ASSERT_TRUE(s.wait_for_row(0, "a.txt")) << s.screen();
    s.type("text" + ctrl('K') + "S");
    ASSERT_TRUE(s.wait_for_text("I/O Error")) << s.screen();
    s.type(" " + ctrl('K') + "Q" + "Y");
    EXPECT_TRUE(s.wait_exit().ended);
    char to[16] = {};
    EXPECT_GT(readlink(s.path("a.txt").c_str(), to, sizeof to - 1), 0);
    EXPECT_STREQ("b.txt", to);
    // Nothing beside the two links: no temporary file, no backup.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(s.directory()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt"}), names);
}

TEST(FilesE2e, DirectoryListingShowsControlCodesAsHighlightedLetters) {
    PtySession s;
    s.write_file("a\x1b"
                 "b.txt",
                 "");
    s.write_file("plain.txt", "");
    s.start_jex_on(false);
    ASSERT_TRUE(s.wait_for_row(0, "/A")) << s.screen();
    s.type(ctrl('K') + "F" + "\r");
    ASSERT_TRUE(s.wait_for_text("plain   .txt")) << s.screen();
    // The patched copy of the program lies in the directory too.
    EXPECT_EQ("a[b     .txt   jex     .      plain   .txt", s.row(2)) << s.screen();
    EXPECT_TRUE(s.cell(2, 1).reverse);
    EXPECT_FALSE(s.cell(2, 0).reverse);
    s.type(" " + ctrl('K') + "Q" + "Y");
    EXPECT_TRUE(s.wait_exit().ended);
}

} // namespace
} // namespace jex::e2e
