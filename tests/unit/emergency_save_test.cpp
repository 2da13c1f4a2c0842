// The session ends under the editor (SIGHUP, SIGTERM, the terminal gone): every text that is
// not empty is written to a new emergency file beside its own, and the editor ends.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// A text without changes since it was loaded or saved whole is in its file already.
TEST(EmergencySave, OnlyTextsWithChangesAreSaved) {
    struct Case {
        const char* what;
        std::string keys;
        const char* main_sav;   // main.txt.SAV afterwards; nullptr: none
        const char* second_sav; // second.txt.SAV afterwards
    };
    const Case cases[] = {
        {"moved through only", ctrl('X') + ctrl('D') + ctrl('E'), nullptr, nullptr},
        {"saved after the change", "M" + ctrl('K') + "S", nullptr, nullptr},
        {"changed after the save", "M" + ctrl('K') + "SX", "MXin\n", nullptr},
        {"the second text unchanged", "M" + kAltF + "second.txt\r", "Main\n", nullptr},
        {"only the second text changed", kAltF + "second.txt\rS", nullptr, "Second\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRun run;
        run.platform.write_file("main.txt", "main\n");
        run.platform.write_file("second.txt", "second\n");
        run_until_hangup(run, "main.txt", c.keys);
        for (const auto& [name, sav] :
             {std::pair{"main.txt.SAV", c.main_sav}, std::pair{"second.txt.SAV", c.second_sav}}) {
            if (sav == nullptr)
                EXPECT_FALSE(run.platform.file_exists(name)) << name;
            else
                EXPECT_EQ(run.platform.read_file(name), sav);
        }
        EXPECT_FALSE(run.platform.file_exists("main.txt.1.SAV"));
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

// Where no file can be made, the next place is tried: the start directory, then the home
// directory, then the directory for temporary files.
TEST(EmergencySave, EachPlaceThatTakesNoFileGivesWayToTheNext) {
    struct Case {
        const char* what;
        std::string tail;
        std::vector<std::string> refusing; // directories that take no new file
        bool home_exists;
        std::string sav;
    };
    const Case cases[] = {
        {"its own directory", "sub/notes.txt", {}, true, "sub/notes.txt.SAV"},
        {"the start directory", "sub/notes.txt", {"sub"}, true, "notes.txt.SAV"},
        {"the home directory", "sub/notes.txt", {"sub", ""}, true, "home/notes.txt.SAV"},
        {"the temporary directory", "sub/notes.txt", {"sub", ""}, false, "tmp/notes.txt.SAV"},
        {"unnamed, at home", "", {""}, true, "home/JEX.SAV"},
        {"a bare name, at home", "notes.txt", {""}, true, "home/notes.txt.SAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRun run;
        ASSERT_EQ(mkdir("sub", 0755), 0);
        ASSERT_EQ(mkdir("tmp", 0755), 0);
        if (c.home_exists) {
            ASSERT_EQ(mkdir("home", 0755), 0);
        }
        run.platform.faults.no_new_files_in = c.refusing;
        run_until_hangup(run, c.tail, "text");
        EXPECT_EQ(run.platform.read_file(c.sav), "text");
        EXPECT_EQ(permissions(c.sav), 0600u);
        size_t saved = 0;
        for (const char* dir : {".", "sub", "home", "tmp"}) {
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(dir, ec))
                saved += e.path().string().ends_with(".SAV");
        }
        EXPECT_EQ(saved, 1u); // one file, in the first place that took it
    }
}

// A name with no room for ".SAV" (a directory entry holds at most 255 bytes) keeps its start.
TEST(EmergencySave, ANameWithNoRoomForTheSuffixIsShortened) {
    const std::string e_acute = "\xc3\xa9";
    struct Case {
        const char* what;
        std::string name;
        std::string sav;
    };
    const Case cases[] = {
        {"251 bytes: room", std::string(251, 'a'), std::string(251, 'a') + ".SAV"},
        {"252 bytes", std::string(252, 'a'), std::string(251, 'a') + ".SAV"},
        {"255 bytes", std::string(254, 'a') + "b", std::string(251, 'a') + ".SAV"},
        {"a character is not cut in two", std::string(250, 'a') + e_acute + "b",
         std::string(250, 'a') + ".SAV"},
        {"in a directory", "sub/" + std::string(255, 'c'), "sub/" + std::string(251, 'c') + ".SAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRun run;
        ASSERT_EQ(mkdir("sub", 0755), 0);
        run.platform.write_file(c.name, "old\n");
        run_until_hangup(run, c.name, "N");
        EXPECT_EQ(run.platform.read_file(c.sav), "Nld\n");
        EXPECT_EQ(run.platform.read_file(c.name), "old\n");
    }
    // The next free name is shortened to fit as well.
    EditorRun run;
    const std::string name(255, 'a');
    run.platform.write_file(std::string(251, 'a') + ".SAV", "older");
    run_until_hangup(run, name, "x");
    EXPECT_EQ(run.platform.read_file(std::string(251, 'a') + ".SAV"), "older");
    EXPECT_EQ(run.platform.read_file(std::string(249, 'a') + ".1.SAV"), "x");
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

TEST(EmergencySave, ASessionThatEndsDuringTheShellEndsWithoutTakingTheTerminalAgain) {
    EditorRun run;
    run.platform.write_file("notes.txt", "text\n");
    run.platform.type("N");
    run.start("notes.txt");
    const int entries = run.platform.editor_mode_entries;
    run.platform.during_shell = [&] { run.platform.hangup = true; };
    run.platform.type("\x9f"); // Alt-S
    run.resume();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.platform.shells_run, 1);
    EXPECT_EQ(run.platform.read_file("notes.txt.SAV"), "Next\n");
    EXPECT_EQ(run.platform.editor_mode_entries, entries);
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
