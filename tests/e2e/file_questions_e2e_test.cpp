// Files that are not what the text holds, with the real program: a UTF-8 file whose bytes the
// load changes, a file another program rewrites while it is open, a file its owner may write
// but not read. JEX says so, and asks before a save writes over the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

constexpr char kJexChanged[] = "File had bytes JEX changed; save anyway? (Y/N):";
constexpr char kChangedOnDisk[] = "File changed on disk; overwrite? (Y/N):";
constexpr char kSetpriv[] = "/usr/bin/setpriv";
constexpr int kNobody = 65534;

// ^KS, answered: the question is waited for, and then for it to go.
void save_answering(PtySession& s, const char* question, const std::string& answer) {
    s.type(ctrl('K') + "S");
    ASSERT_TRUE(s.wait_for_text(question)) << s.screen();
    s.type(answer);
    ASSERT_TRUE(s.wait_until([&] { return s.screen().find(question) == std::string::npos; }))
        << s.screen();
}

const std::string kUtf8 = "This is caf\xC3\xA9.\n";

// The notice and the question on each display device, on a UTF-8 file whose two bytes of the
// é the load changed; the notice is acknowledged.
class FileQuestionsOnEachDevice : public testing::TestWithParam<Device> {
  protected:
    void SetUp() override {
        s.write_file("notes.txt", kUtf8);
        s.start_jex_on(GetParam().ibm, {"notes.txt"});
        ASSERT_TRUE(s.wait_for_text("[[[ 8-bit or Control Bytes Changed: 2 ]]]")) << s.screen();
        s.type(" ");
        ASSERT_TRUE(s.wait_for_row(1, "This is cafC).")) << s.screen();
    }
    PtySession s;
};

TEST_P(FileQuestionsOnEachDevice, AUtf8FileIsNotSavedOverAfterNo) {
    save_answering(s, kJexChanged, "N");
    s.wait_quiet();
    EXPECT_EQ(kUtf8, s.read_file("notes.txt"));
    EXPECT_FALSE(s.file_exists("notes.BAK"));
    // Asked again at the next save.
    save_answering(s, kJexChanged, keys::escape);
    s.wait_quiet();
    EXPECT_EQ(kUtf8, s.read_file("notes.txt"));
}

TEST_P(FileQuestionsOnEachDevice, AUtf8FileIsSavedOverAfterYesAndNotAskedAgain) {
    save_answering(s, kJexChanged, "Y");
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("notes.BAK"); })) << s.screen();
    EXPECT_EQ("This is cafC).\n", s.read_file("notes.txt"));
    EXPECT_EQ(kUtf8, s.read_file("notes.BAK"));

    // Answered once: ^KX saves and ends without asking again.
    s.type(ctrl('K') + "X");
    const ExitStatus status = s.wait_exit();
    ASSERT_TRUE(status.ended) << s.screen();
    EXPECT_EQ(0, status.code);
    EXPECT_EQ("This is cafC).\n", s.read_file("notes.txt"));
}

INSTANTIATE_TEST_SUITE_P(Devices, FileQuestionsOnEachDevice, testing::ValuesIn(kDevices),
                         device_name);

TEST(FileQuestionsE2e, AFileRewrittenByAnotherProgramIsNotOverwrittenUnasked) {
    PtySession s;
    s.write_file("shared.txt", "mine\n");
    s.start_jex({"shared.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "mine")) << s.screen();
    s.type("X");
    ASSERT_TRUE(s.wait_for_row(1, "Xine")) << s.screen();
    const std::string theirs = "theirs, written while JEX had the file open\n";
    ASSERT_EQ(0, std::system(("printf '%s' '" + theirs + "' > " + s.path("shared.txt")).c_str()));

    save_answering(s, kChangedOnDisk, "N");
    s.wait_quiet();
    EXPECT_EQ(theirs, s.read_file("shared.txt"));

    save_answering(s, kChangedOnDisk, "Y");
    ASSERT_TRUE(s.wait_until([&] { return s.read_file("shared.txt") == "Xine\n"; })) << s.screen();
    // The save is now the file the text knows: ^KX asks nothing.
    s.type(ctrl('K') + "X");
    EXPECT_TRUE(s.wait_exit().ended) << s.screen();
    EXPECT_EQ("Xine\n", s.read_file("shared.txt"));
}

TEST(FileQuestionsE2e, AFileItsOwnerCannotReadIsAnIoErrorAndNotOverwrittenUnasked) {
    PtySession s;
    s.write_file("locked.txt", "not to be lost\n");
    chmod(s.path("locked.txt").c_str(), 0200);
    std::vector<std::string> args{"locked.txt"};
    std::string program = JEX_BINARY;
    if (geteuid() == 0) {
        // Root reads any file: JEX runs as an unprivileged user who owns the file and the
        // directory.
        const std::string drop = std::string(kSetpriv) + " --reuid=" + std::to_string(kNobody) +
                                 " --regid=" + std::to_string(kNobody) + " --clear-groups ";
        if (access(kSetpriv, X_OK) != 0 || std::system((drop + "true").c_str()) != 0)
            GTEST_SKIP() << "no way to run JEX as a user who may not read the file";
        if (chown(s.directory().c_str(), kNobody, kNobody) != 0 ||
            chown(s.path("locked.txt").c_str(), kNobody, kNobody) != 0)
            GTEST_SKIP() << "cannot give the file to an unprivileged user";
        args = {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                "--clear-groups", JEX_BINARY, "locked.txt"};
        program = kSetpriv;
    }
    s.start(program, args);
    ASSERT_TRUE(s.wait_for_text("[[[ I/O Error ]]]")) << s.screen();
    EXPECT_NE(std::string::npos, s.row(0).find("locked.txt")) << s.screen();
    s.type(" mine");
    ASSERT_TRUE(s.wait_for_row(1, "mine")) << s.screen();

    save_answering(s, kChangedOnDisk, "N");
    s.wait_quiet();
    EXPECT_EQ("not to be lost\n", s.read_file("locked.txt"));

    save_answering(s, kChangedOnDisk, "Y");
    ASSERT_TRUE(s.wait_until([&] { return s.read_file("locked.txt") == "mine"; })) << s.screen();
    s.type(ctrl('K') + "Q" + "Y");
    EXPECT_TRUE(s.wait_exit().ended) << s.screen();
}

} // namespace
} // namespace jex::e2e
