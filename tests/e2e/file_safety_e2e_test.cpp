// Files with the real program where a slip used to lose work or give a wrong file: ^KL asks
// before it gives changes up and keeps the text on a bad answer, each text keeps its mode, a
// long line's split is told, names with blanks, names that are not regular files, a link's
// backup, and the save of an empty text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

TEST(FileSafetyE2e, LoadNewFileAsksBeforeItDropsChangesAndKeepsTheTextOnABadAnswer) {
    PtySession s;
    s.write_file("a.txt", "first\n");
    s.write_file("b.txt", "second\n");
    s.start_jex({"a.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "first")) << s.screen();

    // An empty answer: "Error", and the text, its name and mode are still there.
    s.type(ctrl('K') + "L");
    ASSERT_TRUE(s.wait_for_row(1, "New file:")) << s.screen();
    s.type("\r");
    ASSERT_TRUE(s.wait_for_row(1, "[[[ Error ]]]")) << s.screen();
    s.type(" ");
    ASSERT_TRUE(s.wait_for_row(1, "first")) << s.screen();
    EXPECT_NE(s.row(0).find("a.txt  /A"), std::string::npos) << s.screen();

    // A changed text: the question comes first, and N leaves everything as it was.
    s.type("X" + ctrl('K') + "L");
    ASSERT_TRUE(s.wait_for_row(1, "Abandon edit? (Y/N):")) << s.screen();
    s.type("n");
    ASSERT_TRUE(s.wait_for_row(1, "Xirst")) << s.screen();
    EXPECT_NE(s.row(0).find("a.txt"), std::string::npos) << s.screen();
    s.type(ctrl('K') + "L");
    ASSERT_TRUE(s.wait_for_row(1, "Abandon edit? (Y/N):")) << s.screen();
    s.type("y" + std::string("b.txt\r"));
    ASSERT_TRUE(s.wait_for_row(1, "second")) << s.screen();
    EXPECT_NE(s.row(0).find("b.txt"), std::string::npos) << s.screen();
    s.type(ctrl('K') + "Q" + "Y");
    EXPECT_TRUE(s.wait_exit().ended);
    EXPECT_EQ(s.read_file("a.txt"), "first\n");
}

// `jex doc.ws w`, Alt-F to prog.c/n, Alt-F back and ^KS: the document keeps its soft spaces and
// soft line ends, and closing the second text gives the first back in mode W.
TEST(FileSafetyE2e, EachTextKeepsItsOwnMode) {
    PtySession s;
    const std::string document = "soft\xA0\x8D\nhard\r\n\x1A";
    s.write_file("doc.ws", document);
    s.write_file("prog.c", "int x;\n");
    s.start_jex({"doc.ws", "w"});
    ASSERT_TRUE(s.wait_for_row(0, "doc.ws  /W")) << s.screen();
    s.alt('f');
    ASSERT_TRUE(s.wait_for_row(1, "New file:")) << s.screen();
    s.type("prog.c/n\r");
    ASSERT_TRUE(s.wait_for_row(0, "prog.c  /N")) << s.screen();
    s.alt('f');
    ASSERT_TRUE(s.wait_for_row(0, "doc.ws  /W")) << s.screen();
    s.type(ctrl('V') + "A" + ctrl('K') + "S");
    ASSERT_TRUE(s.wait_until([&] { return s.read_file("doc.ws") != document; })) << s.screen();
    EXPECT_EQ(s.read_file("doc.ws"), "Asoft\xA0\x8D\nhard\r\n\x1A");

    s.alt('f');
    ASSERT_TRUE(s.wait_for_row(0, "prog.c  /N")) << s.screen();
    s.type(ctrl('K') + "Q" + "Y");
    ASSERT_TRUE(s.wait_for_row(0, "doc.ws  /W")) << s.screen();
    s.type(ctrl('K') + "Q" + "Y");
    EXPECT_TRUE(s.wait_exit().ended);
    EXPECT_EQ(s.read_file("prog.c"), "int x;\n");
}

// The long-line notice is drawn over the text on either display device, and the text is shown
// again under it.
class LongLineOnEachDevice : public testing::TestWithParam<Device> {};

TEST_P(LongLineOnEachDevice, SplitIsToldAndSavingItAsksFirst) {
    const Device& device = GetParam();
    PtySession s;
    const std::string file = std::string(300, 'a') + "\n";
    s.write_file("long.txt", file);
    s.start_jex_on(device.ibm, {"long.txt"});
    ASSERT_TRUE(s.wait_for_row(0, "long.txt")) << s.screen();
    s.type(ctrl('Q') + "D");
    ASSERT_TRUE(s.wait_for_row(1, "[[[ Line Split at Column 255 ]]]")) << s.screen();
    s.type(" ");
    ASSERT_TRUE(s.wait_until([&] { return s.row(1).rfind(std::string(10, 'a'), 0) == 0; }))
        << s.screen();
    EXPECT_NE(s.row(0).find("Ln 2"), std::string::npos) << s.screen();

    s.type(ctrl('K') + "S");
    ASSERT_TRUE(s.wait_for_row(1, "File had bytes JEX changed; save anyway? (Y/N):")) << s.screen();
    s.type("n");
    s.type(ctrl('K') + "Q");
    ASSERT_TRUE(s.wait_for_row(1, "Abandon edit? (Y/N):")) << s.screen();
    s.type("y");
    EXPECT_TRUE(s.wait_exit().ended);
    EXPECT_EQ(s.read_file("long.txt"), file);
}

INSTANTIATE_TEST_SUITE_P(Devices, LongLineOnEachDevice, testing::ValuesIn(kDevices), device_name);

TEST(FileSafetyE2e, NamesWithBlanks) {
    PtySession s;
    s.write_file("my notes.txt", "notes\n");
    s.write_file("other file.txt", "other\n");
    s.start_jex({"my notes.txt"});
    ASSERT_TRUE(s.wait_for_row(0, "my notes.txt  /A")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(1, "notes")) << s.screen();

    s.type(ctrl('K') + "L" + "\"other file.txt\"/n\r");
    ASSERT_TRUE(s.wait_for_row(0, "other file.txt  /N")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(1, "other")) << s.screen();
    s.type(ctrl('V') + "An " + ctrl('K') + "X");
    const ExitStatus status = s.wait_exit();
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(s.read_file("other file.txt"), "An other\n");
    EXPECT_FALSE(s.file_exists("other"));
}

// A directory named at start-up, and a FIFO that nobody writes to named at ^KR, Alt-F and ^KL:
// each is refused at once with a message, and nothing waits for the FIFO.
TEST(FileSafetyE2e, NamesThatAreNotRegularFilesAreRefused) {
    PtySession s;
    ASSERT_EQ(mkdir(s.path("sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(s.path("pipe").c_str(), 0600), 0);
    s.start_jex({"sub"});
    ASSERT_TRUE(s.wait_for_row(1, "[[[ Is a Directory, Not a File ]]]")) << s.screen();
    s.type(" ");
    ASSERT_TRUE(s.wait_until([&] { return s.row(0).rfind("   /A", 0) == 0; })) << s.screen();

    s.type(ctrl('V') + "text" + ctrl('K') + "R" + "pipe\r");
    ASSERT_TRUE(s.wait_for_row(1, "[[[ Not a Regular File ]]]")) << s.screen();
    s.type(" ");
    ASSERT_TRUE(s.wait_for_row(1, "text")) << s.screen();

    s.type(ctrl('K') + "L" + "y" + "pipe\r");
    ASSERT_TRUE(s.wait_for_row(1, "[[[ Not a Regular File ]]]")) << s.screen();
    s.type(" ");
    ASSERT_TRUE(s.wait_for_row(1, "text")) << s.screen();

    s.alt('f');
    ASSERT_TRUE(s.wait_for_row(1, "New file:")) << s.screen();
    s.type("pipe\r");
    ASSERT_TRUE(s.wait_for_row(1, "[[[ Not a Regular File ]]]")) << s.screen();
    s.type(" ");
    ASSERT_TRUE(s.wait_for_row(0, "*")) << s.screen();
    s.type(ctrl('K') + "Q" + "Y");
    ASSERT_TRUE(s.wait_for_row(1, "text")) << s.screen();
    s.type(ctrl('K') + "Q" + "Y");
    EXPECT_TRUE(s.wait_exit().ended);
}

TEST(FileSafetyE2e, BackupOfALinkIsNamedAfterTheFileItPointsTo) {
    PtySession s;
    ASSERT_EQ(mkdir(s.path("dir").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(s.path("real").c_str(), 0755), 0);
    s.write_file("real/data.txt", "old\n");
    ASSERT_EQ(symlink("../real/data.txt", s.path("dir/link.txt").c_str()), 0);
    s.start_jex({"dir/link.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "old")) << s.screen();
    s.type(ctrl('V') + "new " + ctrl('K') + "X");
    ASSERT_TRUE(s.wait_exit().ended);
    EXPECT_EQ(s.read_file("real/data.txt"), "new old\n");
    EXPECT_EQ(s.read_file("real/data.BAK"), "old\n");
    EXPECT_FALSE(s.file_exists("real/link.BAK"));
    EXPECT_FALSE(s.file_exists("dir/link.BAK"));
    struct stat st {};
    ASSERT_EQ(lstat(s.path("dir/link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// ^KX of an emptied text asks: N stays in the editor with the file as it was, Y writes the
// empty file after making the backup.
TEST(FileSafetyE2e, EmptiedTextIsSavedAfterAQuestion) {
    PtySession s;
    s.write_file("notes.txt", "all of it\r\n\x1A");
    s.start_jex({"notes.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "all of it")) << s.screen();
    s.type(ctrl('Y') + ctrl('K') + "X");
    ASSERT_TRUE(s.wait_for_row(1, "Text is empty; save an empty file? (Y/N):")) << s.screen();
    s.type("n");
    ASSERT_TRUE(s.wait_until([&] { return s.row(1).find("(Y/N)") == std::string::npos; }))
        << s.screen();
    EXPECT_TRUE(s.running());
    EXPECT_EQ(s.read_file("notes.txt"), "all of it\r\n\x1A");

    s.type(ctrl('K') + "X");
    ASSERT_TRUE(s.wait_for_row(1, "Text is empty; save an empty file? (Y/N):")) << s.screen();
    s.type("y");
    const ExitStatus status = s.wait_exit();
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(s.read_file("notes.txt"), "\x1A"); // a CR LF text keeps its end-of-file byte
    EXPECT_EQ(s.read_file("notes.BAK"), "all of it\r\n\x1A");
}

} // namespace
} // namespace jex::e2e
