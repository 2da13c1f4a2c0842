// Files with the real program: saving keeps the text's line ends, its permission bits and a
// backup; the directory listing shows a name with a control code without sending it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

// JEX on dos.txt (CR LF line ends, an end mark, mode 0640), with unix.txt (LF) beside it.
void start_on_dos_file(PtySession& s) {
    s.write_file("dos.txt", "hello\r\nworld\r\n\x1A");
    s.write_file("unix.txt", "hello\nworld\n");
    chmod(s.path("dos.txt").c_str(), 0640);
    s.start_jex({"dos.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "hello")) << s.screen();
}

TEST(FilesE2e, SavingKeepsLineEndsPermissionsAndMakesABackup) {
    PtySession s;
    start_on_dos_file(s);
    s.type(ctrl('V') + "Well, " + ctrl('K') + "S"); // insert mode on, then save
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("dos.BAK"); })) << s.screen();
    EXPECT_EQ("Well, hello\r\nworld\r\n\x1A", s.read_file("dos.txt"));
    EXPECT_EQ("hello\r\nworld\r\n\x1A", s.read_file("dos.BAK"));
    struct stat st {};
    stat(s.path("dos.txt").c_str(), &st);
    EXPECT_EQ(0640u, st.st_mode & 07777);
}

// A file loaded with ^KL has its own line ends: ^KX saves it with them, and a backup.
TEST(FilesE2e, AFileLoadedLaterIsSavedWithItsOwnLineEnds) {
    PtySession s;
    start_on_dos_file(s);
    s.type(ctrl('K') + "L" + "unix.txt\r");
    ASSERT_TRUE(s.wait_for_row(0, "unix.txt")) << s.screen();
    s.type(ctrl('V') + "Oh, " + ctrl('K') + "X");
    const ExitStatus status = s.wait_exit();
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(0, status.code);
    EXPECT_EQ("Oh, hello\nworld\n", s.read_file("unix.txt"));
    EXPECT_EQ("hello\nworld\n", s.read_file("unix.BAK"));
    EXPECT_EQ("hello\r\nworld\r\n\x1A", s.read_file("dos.txt"));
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

// A pipe whose writer never writes, held open by the test, with a few bytes waiting in it.
struct HeldPipe {
    int fd = -1;
    explicit HeldPipe(const std::string& path) {
        if (mkfifo(path.c_str(), 0600) == 0) fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0 && write(fd, "data", 4) != 4) fd = -1;
    }
    ~HeldPipe() {
        if (fd >= 0) close(fd);
    }
    // What is still waiting in the pipe: nothing was taken from it.
    std::string waiting() const {
        char bytes[16] = {};
        const ssize_t n = read(fd, bytes, sizeof bytes);
        return n > 0 ? std::string(bytes, size_t(n)) : "";
    }
};

TEST(FilesE2e, APipeNamedAtStartUpIsNotReadAndTheEditorAnswersSignals) {
    PtySession s;
    HeldPipe pipe(s.path("pipe"));
    ASSERT_GE(pipe.fd, 0);
    s.start_jex({"pipe"});
    ASSERT_TRUE(s.wait_until([&] { return !s.row(0).empty(); })) << s.screen();
    s.send_signal(SIGTERM);
    const ExitStatus st = s.wait_exit();
    ASSERT_TRUE(st.ended) << "the editor waits on the pipe";
    EXPECT_EQ(SIGTERM, st.signal);
    EXPECT_EQ("data", pipe.waiting());
}

TEST(FilesE2e, ReadingInAPipeOrATerminalIsRefused) {
    PtySession s;
    HeldPipe pipe(s.path("pipe"));
    ASSERT_GE(pipe.fd, 0);
    s.write_file("notes.txt", "kept\n");
    s.start_jex({"notes.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "kept")) << s.screen();
    for (const char* name : {"pipe", "/dev/tty"}) {
        SCOPED_TRACE(name);
        s.type(ctrl('K') + "R" + name + "\r");
        ASSERT_TRUE(s.wait_for_text("[[[ Not a Regular File ]]]")) << s.screen();
        s.type(" ");
        ASSERT_TRUE(s.wait_until([&] { return s.screen().find("[[[") == std::string::npos; }))
            << s.screen();
    }
    // The keys still reach the editor, not a read of the terminal as a file.
    s.type(ctrl('V') + "Still " + ctrl('K') + "X"); // insert mode on
    ASSERT_TRUE(s.wait_exit().ended) << s.screen();
    EXPECT_EQ("Still kept\n", s.read_file("notes.txt"));
    EXPECT_EQ("data", pipe.waiting());
}

// A file size limit (ulimit -f) makes the save fail as an I/O error instead of ending the
// editor: the text stays in the editor, the file as it was, and no partial file is left. A file
// with a second link is rewritten in place, so that the failure happens in the file itself.
TEST(FilesE2e, ASaveBeyondTheFileSizeLimitIsAnIoError) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "single");
        PtySession s;
        std::string text;
        for (int i = 0; text.size() < 39000; ++i) text += "line " + std::to_string(i) + "\n";
        s.write_file("big.txt", text);
        std::vector<std::string> files{"big.txt"};
        if (linked) {
            ASSERT_EQ(0, link(s.path("big.txt").c_str(), s.path("link.txt").c_str()));
            files.push_back("link.txt");
        }
        s.start("/bin/bash", {"-c", "ulimit -f 16; exec " JEX_BINARY " big.txt"});
        ASSERT_TRUE(s.wait_for_row(1, "line 0")) << s.screen();
        s.type("X");
        s.type(ctrl('K') + "S");
        ASSERT_TRUE(s.wait_for_text("I/O Error")) << s.screen();
        EXPECT_TRUE(s.running());
        EXPECT_EQ(text, s.read_file("big.txt"));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(s.directory()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(files, names);

        s.type(" ");
        ASSERT_TRUE(s.wait_for_row(1, "Xine 0")) << s.screen();
        expect_quit_cleanly(s);
    }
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
