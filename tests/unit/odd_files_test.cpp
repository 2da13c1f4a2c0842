// Names that are not regular files (a directory, a FIFO, a device) are refused wherever a text
// is read, without waiting for anything: at start-up, ^KL, ^KR and the first Alt-F.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "editor/screen/display.h"
#include "platform/posix/posix_files.h"
#include "tests/support/editor_harness.h"

namespace jex {
namespace {

using test::ctrl;
using test::EditorRun;

const std::string kK = ctrl('K');
constexpr uint8_t kAltF = 0xA1;

struct OddName {
    const char* name;
    const char* notice;
};
const OddName kOddNames[] = {
    {"sub", "[[[ Is a Directory, Not a File ]]]"},
    {"pipe", "[[[ Not a Regular File ]]]"}, // a FIFO nobody writes to
    {"/dev/null", "[[[ Not a Regular File ]]]"},
};

// The run's directory gets a text, a directory and a FIFO; `notice` receives the message row
// when the editor waits with a message there, and a blank acknowledges it.
void prepare(EditorRun& run, std::string& notice) {
    run.platform.write_file("text.txt", "text\n");
    mkdir((run.platform.directory + "/sub").c_str(), 0755);
    ASSERT_EQ(mkfifo((run.platform.directory + "/pipe").c_str(), 0600), 0);
    run.platform.when_waiting = [&run, &notice] {
        const std::string row = run.row(first_text_row(run.ed()));
        if (row.find("[[[") == std::string::npos) return;
        notice = row;
        run.platform.type(" ");
    };
}

struct OddFiles : ::testing::Test {
    EditorRun r;
    std::string notice;
    void SetUp() override { prepare(r, notice); }
};

TEST_F(OddFiles, FileKindsAndOpening) {
    PosixFiles files;
    EXPECT_EQ(files.file_kind("text.txt"), FileKind::regular);
    EXPECT_EQ(files.file_kind("sub"), FileKind::directory);
    EXPECT_EQ(files.file_kind("pipe"), FileKind::other);
    EXPECT_EQ(files.file_kind("/dev/null"), FileKind::other);
    EXPECT_EQ(files.file_kind("missing"), FileKind::none);
    for (const char* name : {"sub", "pipe", "/dev/null", "missing"})
        EXPECT_LT(files.open_read(name), 0) << name;
    const int handle = files.open_read("text.txt");
    EXPECT_GE(handle, 0);
    files.close(handle);
}

TEST_F(OddFiles, RefusedAtStartUpAndTheNameIsNotKept) {
    for (const OddName& odd : kOddNames) {
        notice.clear();
        EditorRun run;
        prepare(run, notice);
        run.start(odd.name);
        EXPECT_NE(notice.find(odd.notice), std::string::npos) << odd.name << ": " << notice;
        EXPECT_EQ(run.ed().active.file_name, "") << odd.name;
        EXPECT_EQ(run.text(), "") << odd.name;
    }
}

// ^KL keeps the text, its name, its mode and the margins that follow the mode, even when the
// answer gave another mode letter.
TEST_F(OddFiles, LoadNewFileKeepsTheText) {
    r.start("text.txt");
    const uint8_t right_margin = r.ed().active.right_margin;
    for (const OddName& odd : kOddNames) {
        notice.clear();
        r.platform.type(kK + "l" + odd.name + "/n\r");
        r.resume();
        EXPECT_NE(notice.find(odd.notice), std::string::npos) << odd.name << ": " << notice;
        EXPECT_EQ(r.text(), "text\r") << odd.name;
        EXPECT_EQ(r.ed().active.file_name, "text.txt") << odd.name;
        EXPECT_EQ(r.ed().active.file_mode, 'A') << odd.name;
        EXPECT_EQ(r.ed().active.right_margin, right_margin) << odd.name;
        EXPECT_EQ(r.ed().backup_on_save, r.ed().cfg.make_backups) << odd.name;
    }
}

TEST_F(OddFiles, ReadFileReadsNothing) {
    r.start("text.txt");
    for (const OddName& odd : kOddNames) {
        notice.clear();
        r.platform.type(kK + "r" + odd.name + "\r");
        r.resume();
        EXPECT_NE(notice.find(odd.notice), std::string::npos) << odd.name << ": " << notice;
        EXPECT_EQ(r.text(), "text\r") << odd.name;
        EXPECT_EQ(r.ed().active.file_name, "text.txt") << odd.name;
        EXPECT_FALSE(r.ed().active.text_changed) << odd.name;
    }
}

TEST_F(OddFiles, SecondFileStaysEmptyAndUnnamed) {
    r.platform.type_key(kAltF);
    r.platform.type(std::string("pipe") + "\r");
    r.start("text.txt");
    EXPECT_NE(notice.find("[[[ Not a Regular File ]]]"), std::string::npos) << notice;
    EXPECT_TRUE(r.ed().second_file_active);
    EXPECT_EQ(r.ed().active.file_name, "");
    EXPECT_EQ(r.text(), "");
    EXPECT_EQ(r.ed().other.file_name, "text.txt");
}

} // namespace
} // namespace jex
