// The session ends under the editor (SIGHUP, SIGTERM, the terminal gone): every text that is
// not empty is written to a new emergency file beside its own, and the editor ends.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/editor_harness.h"

namespace jex::test {
namespace {

const std::string kAltF = "\xa1";

// Starts the editor on `tail`, types `keys`, then the session ends at the next key wait.
void run_until_hangup(EditorRun& run, const std::string& tail, const std::string& keys) {
    run.platform.type(keys);
    run.start(tail);
    ASSERT_FALSE(run.exited);
    run.platform.hangup = true;
    run.resume();
    ASSERT_TRUE(run.exited);
}

mode_t permissions(const std::string& name) {
    struct stat st {};
    lstat(name.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(EmergencySave, TheTextGoesBesideItsFileInItsOwnConventions) {
    struct Case {
        const char* name;
        const char* tail;
        std::string file; // notes.txt before
        std::string sav;  // notes.txt.SAV afterwards, "ONE" typed over the first word
    };
    const Case cases[] = {
        {"CR LF text", "notes.txt", "one\r\ntwo\r\n\x1a", "ONE\r\ntwo\r\n\x1a"},
        {"LF text", "notes.txt", "one\ntwo\n", "ONE\ntwo\n"},
        // Mode W: the soft line end and the soft blank at the line start survive.
        {"mode W", "notes.txt/W",
         "one two\xa0\x8d\n\xa0"
         "c\r\n\x1a",
         "ONE two\xa0\x8d\n\xa0"
         "c\r\n\x1a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRun run;
        run.platform.write_file("notes.txt", c.file);
        run_until_hangup(run, c.tail, "ONE");
        EXPECT_EQ(run.platform.read_file("notes.txt"), c.file); // the file itself untouched
        EXPECT_EQ(run.platform.read_file("notes.txt.SAV"), c.sav);
        EXPECT_EQ(permissions("notes.txt.SAV"), 0600u);
        EXPECT_FALSE(run.platform.editor_mode); // the terminal given back
    }
}

TEST(EmergencySave, NeverWritesOverAnExistingFileOrThroughALink) {
    EditorRun run;
    run.platform.write_file("notes.txt", "text\n");
    run.platform.write_file("notes.txt.SAV", "older");
    ASSERT_EQ(symlink("victim", "notes.txt.1.SAV"), 0); // dangling: must not be followed
    run_until_hangup(run, "notes.txt", "N");
    EXPECT_EQ(run.platform.read_file("notes.txt.SAV"), "older");
    EXPECT_FALSE(run.platform.file_exists("victim"));
    EXPECT_EQ(run.platform.read_file("notes.txt.2.SAV"), "Next\n");
}

TEST(EmergencySave, UnnamedTextsGoToJexSavAndEmptyTextsNowhere) {
    {
        EditorRun run;
        run.platform.write_file("JEX.SAV", "older");
        run_until_hangup(run, "", "hello\r");
        EXPECT_EQ(run.platform.read_file("JEX.SAV"), "older");
        EXPECT_EQ(run.platform.read_file("JEX.1.SAV"), "hello\n"); // a new text: LF line ends
    }
    {
        EditorRun run;
        run.platform.write_file("notes.txt", "gone");
        run_until_hangup(run, "notes.txt", ctrl('Y')); // the only line deleted: empty
        EXPECT_FALSE(run.platform.file_exists("notes.txt.SAV"));
        EXPECT_FALSE(run.platform.file_exists("JEX.SAV"));
    }
}

TEST(EmergencySave, BothTextsAreSaved) {
    EditorRun run;
    run.platform.write_file("main.txt", "main\n");
    run_until_hangup(run, "main.txt", "M" + kAltF + "second.txt\rsecond");
    EXPECT_EQ(run.platform.read_file("main.txt.SAV"), "Main\n");
    EXPECT_EQ(run.platform.read_file("second.txt.SAV"), "second");
}

TEST(EmergencySave, AFileWhoseDirectoryTakesNoFileIsSavedInTheStartDirectory) {
    EditorRun run;
    run_until_hangup(run, "no-such-dir/notes.txt", "kept");
    EXPECT_EQ(run.platform.read_file("notes.txt.SAV"), "kept");
}

TEST(EmergencySave, AFileThatCannotBeWrittenWholeIsRemovedAndTheTextGoesElsewhere) {
    EditorRun run;
    ASSERT_EQ(mkdir("sub", 0755), 0);
    run.platform.write_file("sub/notes.txt", "some text\n");
    run.platform.type("S");
    run.start("sub/notes.txt");
    run.platform.faults.write_budget = 3; // the first write stops short: a disk that is full
    run.platform.hangup = true;
    run.resume();
    ASSERT_TRUE(run.exited);
    EXPECT_FALSE(run.platform.file_exists("sub/notes.txt.SAV"));
    EXPECT_EQ(run.platform.read_file("notes.txt.SAV"), "Some text\n");
    EXPECT_EQ(run.platform.read_file("sub/notes.txt"), "some text\n");
}

TEST(EmergencySave, ALongReplaceEndsAtItsNextPoll) {
    EditorRun run;
    std::string file;
    for (int i = 0; i < 2000; ++i) file += "abc\n";
    run.platform.write_file("notes.txt", file);
    run.start("notes.txt");
    // Replace every abc; the session ends a hundred polls into the loop.
    run.platform.hangup_at_poll = run.platform.polls + 100;
    run.platform.type(ctrl('Q') + "Aabc\rxyz\r");
    run.platform.when_waiting = [&] {
        if (run.row(0).find("Chg (Y/N,*)?") != std::string::npos) run.platform.type("*");
    };
    run.resume();
    ASSERT_TRUE(run.exited);
    const std::string sav = run.platform.read_file("notes.txt.SAV");
    EXPECT_EQ(sav.size(), file.size());
    EXPECT_EQ(sav.substr(4, 4), "xyz\n");           // (the text's first bytes are never replaced)
    EXPECT_EQ(sav.substr(sav.size() - 4), "abc\n"); // the loop did not run to its end
}

} // namespace
} // namespace jex::test
