// Saves that fail at every step: a write that fails after any number of bytes, a failing
// create, flush, rename into place or backup. In every case the old file is byte-identical
// afterwards, the error is shown, and the text is still in memory and can be saved again.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "editor/screen/display.h"
#include "setup/setup_files.h"
#include "tests/support/editor_harness.h"
#include "tests/support/fault_plan.h"
#include "tests/support/setup_harness.h"

namespace jex::test {
namespace {

const std::string kK = ctrl('K');

// Names of the files in the current directory that a save may leave behind by mistake.
bool temporary_files_left(TestPlatform& p) {
    const auto names = p.list_directory(".");
    for (const std::string& name : *names)
        if (name.rfind(".jex", 0) == 0) return true;
    return false;
}

size_t entries(const std::string& dir) {
    size_t n = 0;
    DIR* d = opendir(dir.c_str());
    while (const dirent* e = d != nullptr ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    if (d != nullptr) closedir(d);
    return n;
}

ino_t inode(const std::string& name) {
    struct stat st {};
    stat(name.c_str(), &st);
    return st.st_ino;
}

// An editor on notes.txt (with its backup due), the text changed in memory.
struct FailingSave : ::testing::Test {
    EditorRun run;
    std::string old_file;
    std::string new_file; // what a save that works writes

    void start(const std::string& file) {
        old_file = file;
        new_file = "NEW" + file.substr(3);
        run.platform.write_file("notes.txt", old_file);
        run.platform.type("NEW"); // typed over the first three characters
        run.start("notes.txt");
    }
    std::string message() { return run.row(first_text_row(run.ed())); }

    // ^KS with the fault plan; then the fault is gone again.
    void save(const FaultPlan& plan) {
        run.platform.faults = plan;
        run.platform.type(kK + "S");
        run.resume();
        run.platform.faults = FaultPlan{};
    }
    // After a failed save: the error shown, nothing on disk changed, the text in memory.
    void expect_failed(const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(run.ed().error, error_io);
        EXPECT_NE(message().find("I/O Error"), std::string::npos) << message();
        EXPECT_EQ(run.platform.read_file("notes.txt"), old_file);
        if (run.platform.file_exists("notes.BAK")) {
            EXPECT_EQ(run.platform.read_file("notes.BAK"), old_file);
        }
        EXPECT_FALSE(temporary_files_left(run.platform));
        EXPECT_EQ(run.text().substr(0, 3), "NEW");
    }
    // Saving again, with nothing failing, works and makes the backup.
    void expect_saves_again() {
        save(FaultPlan{});
        EXPECT_EQ(run.ed().error, error_none);
        EXPECT_EQ(run.platform.read_file("notes.txt"), new_file);
        EXPECT_EQ(run.platform.read_file("notes.BAK"), old_file);
        EXPECT_FALSE(temporary_files_left(run.platform));
    }
};

TEST_F(FailingSave, AWriteThatFailsAfterAnyNumberOfBytes) {
    start("old line one\r\nold line two\r\n\x1a");
    for (long n = 0; n < long(new_file.size()); ++n) {
        FaultPlan plan;
        plan.write_budget = n;
        save(plan);
        expect_failed("after " + std::to_string(n) + " bytes");
    }
    expect_saves_again();
}

TEST_F(FailingSave, AWriteThatFailsAroundTheBufferPieces) {
    std::string file;
    while (file.size() < 40000) file += "a line of a long text, one of many\r\n";
    start(file + "\x1a");
    for (const long n : {0L, 16383L, 16384L, 16385L, 32768L, long(new_file.size()) - 1}) {
        FaultPlan plan;
        plan.write_budget = n;
        save(plan);
        expect_failed("after " + std::to_string(n) + " bytes");
    }
    expect_saves_again();
}

TEST_F(FailingSave, ACreateFlushRenameOrBackupThatFails) {
    struct Case {
        const char* what;
        FaultPlan plan;
    };
    const Case cases[] = {
        {"create", {.fail_create = true}},
        {"flush", {.fail_fsync = true}},
        {"rename into place", {.fail_rename_to = "notes.txt"}},
        {"backup", {.fail_rename_to = "notes.BAK"}},
    };
    start("old text\r\n\x1a");
    for (const Case& c : cases) {
        save(c.plan);
        expect_failed(c.what);
    }
    expect_saves_again();
}

// A file with a second link is rewritten in place: a failure halfway puts the old bytes back.
TEST_F(FailingSave, AFileWrittenInPlaceGetsItsOldBytesBack) {
    run.platform.write_file("notes.txt", "old line one\r\nold line two\r\n\x1a");
    ASSERT_EQ(link("notes.txt", "other.txt"), 0);
    const ino_t before = inode("notes.txt");
    start("old line one\r\nold line two\r\n\x1a");
    // The budget is spent on the backup copy first, then on the file itself.
    for (long n = 0; n < long(old_file.size() + new_file.size()); ++n) {
        FaultPlan plan;
        plan.write_budget = n;
        save(plan);
        expect_failed("after " + std::to_string(n) + " bytes");
        EXPECT_EQ(run.platform.read_file("other.txt"), old_file);
        EXPECT_EQ(inode("notes.txt"), before);
    }
    expect_saves_again();
    EXPECT_EQ(run.platform.read_file("other.txt"), new_file); // the links stay one file
}

TEST(FailingBlockWrite, SaysErrorAndLeavesTheFileAsItWas) {
    EditorRun run;
    run.settings.config.default_insert = kYes;
    run.platform.write_file("out.txt", "an older file\r\n\x1a");
    // A block around "two", then ^KW to out.txt, with a fault each time.
    run.platform.type("one " + kK + "B" + "two" + kK + "K" + " three");
    run.start();
    struct Case {
        const char* what;
        FaultPlan plan;
    };
    const Case cases[] = {
        {"write at once", {.write_budget = 0}},
        {"write halfway", {.write_budget = 2}},
        {"create", {.fail_create = true}},
        {"flush", {.fail_fsync = true}},
        {"rename into place", {.fail_rename_to = "out.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.platform.faults = c.plan;
        run.platform.type(kK + "W" + "out.txt\r");
        run.resume();
        run.platform.faults = FaultPlan{};
        EXPECT_EQ(run.ed().error, error_general);
        EXPECT_NE(run.row(first_text_row(run.ed())).find("Error"), std::string::npos);
        EXPECT_EQ(run.platform.read_file("out.txt"), "an older file\r\n\x1a");
        EXPECT_FALSE(temporary_files_left(run.platform));
    }
    run.platform.type(kK + "W" + "out.txt\r");
    run.resume();
    EXPECT_EQ(run.ed().error, error_none);
    EXPECT_EQ(run.platform.read_file("out.txt"), "two"); // a new text: no end mark
}

// JEXSETUP writes the executable, JXP and JXK files through one routine: it never leaves a
// file damaged or shortened, and the executable stays executable.
TEST(FailingSetupWrite, TheOldFileIsNeverDamaged) {
    struct File {
        const char* name;
        Bytes old_bytes;
        mode_t mode;
    };
    const File files[] = {
        {"jex", fake_executable(200, 200), 0751},
        {"printer.jxp", Bytes(240, 0x11), 0644},
        {"keys.jxk", Bytes(1024, 0x22), 0600},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        TempDir tmp;
        const std::string path = tmp.path(f.name);
        write_file(path, f.old_bytes);
        chmod(path.c_str(), f.mode);
        Bytes new_bytes = f.old_bytes;
        for (uint8_t& b : new_bytes) b = uint8_t(b ^ 0x5A);

        FaultPlan plan;
        const FileCalls calls = calls_with_faults(plan);
        auto expect_unharmed = [&](const std::string& what) {
            EXPECT_FALSE(setup::write_file_safely(path, new_bytes.data(), new_bytes.size(), calls))
                << what;
            EXPECT_EQ(read_file(path), f.old_bytes) << what;
            struct stat st {};
            stat(path.c_str(), &st);
            EXPECT_EQ(st.st_mode & 07777, f.mode) << what;
            EXPECT_EQ(entries(tmp.dir()), 1u) << what; // no temporary left
        };
        for (long n = 0; n < long(new_bytes.size()); ++n) {
            plan = FaultPlan{.write_budget = n};
            expect_unharmed("write after " + std::to_string(n) + " bytes");
        }
        plan = FaultPlan{.fail_create = true};
        expect_unharmed("create");
        plan = FaultPlan{.fail_fsync = true};
        expect_unharmed("flush");
        plan = FaultPlan{.fail_rename_to = f.name};
        expect_unharmed("rename");

        plan = FaultPlan{};
        EXPECT_TRUE(setup::write_file_safely(path, new_bytes.data(), new_bytes.size(), calls));
        EXPECT_EQ(read_file(path), new_bytes);
    }
}

} // namespace
} // namespace jex::test
