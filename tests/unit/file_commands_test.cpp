// The ^K file commands, driven by keys on the test platform: the directory listing, erase,
// read, save with backups, block write, rename and load.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "editor/screen/display.h"
#include "tests/support/editor_harness.h"

namespace jex {
namespace {

using test::ctrl;
using test::EditorRun;

const std::string kK = ctrl('K');

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The first text row, where prompts and messages go.
int message_row(EditorRun& r) {
    return first_text_row(r.ed());
}

TEST(Directory, ListsMatchingFilesInFifteenColumnEntries) {
    EditorRun r;
    for (const char* name : {"notes.txt", "README", "a.c", ".hidden"})
        r.platform.write_file(name, "");
    r.platform.write_file("verylongname.text", "");
    mkdir((r.platform.directory + "/sub").c_str(), 0755);
    r.platform.write_file("sub/inner.txt", "");
    r.platform.type(kK + "f\r"); // the script ends while the listing waits for ESC or space
    r.start();
    const int row = message_row(r) + 1;
    EXPECT_EQ(r.row(row), std::string("README  .      ") + "a       .c     " + "notes   .txt   " +
                              "verylon~.te~   " + std::string(20, ' '));
    EXPECT_EQ(r.row(row + 1), std::string(80, '-'));

    r.platform.type(" " + kK + "f" + "sub\r");
    r.resume();
    EXPECT_EQ(trimmed(r.row(row)), "inner   .txt");
    r.platform.type(" " + kK + "f" + "sub/\r");
    r.resume();
    EXPECT_EQ(trimmed(r.row(row)), "inner   .txt");
}

TEST(Directory, StopsWithDotsWhenTheWindowIsFull) {
    EditorRun r(80, 8); // a window of 7 rows: 5 rows of entries below the prompt
    r.settings.config.default_ruler = kNo;
    for (int i = 0; i < 30; ++i) r.platform.write_file("f" + std::to_string(10 + i), "");
    r.platform.type(kK + "f\r");
    r.start();
    const int row = message_row(r) + 1;
    EXPECT_EQ(r.row(row).substr(0, 15), "f10     .      ");
    EXPECT_EQ(trimmed(r.row(row + 4)).substr(60), "f34     .      ...");
    EXPECT_EQ(r.row(row + 5), std::string(80, '-'));
}

// A new terminal size while the listing waits: the path is shown again on the message row and
// the directory is listed again in the new width, six entries to the row instead of five.
TEST(Directory, ListedAgainInTheNewWidthAfterANewTerminalSize) {
    EditorRun r;
    mkdir((r.platform.directory + "/sub").c_str(), 0755);
    std::string entries;
    for (int i = 1; i <= 6; ++i) {
        r.platform.write_file("sub/f" + std::to_string(i), "");
        entries += "f" + std::to_string(i) + std::string(6, ' ') + "." + std::string(6, ' ');
    }
    int waits = 0;
    std::string shown[3]; // the message row and the two below it, after the new size
    r.platform.when_waiting = [&] {
        switch (waits++) {
        case 0: // the listing waits
            r.platform.mode = {3, 100, 30};
            r.platform.resized = true;
            r.platform.type_empty_poll();
            break;
        case 1:
            for (int i = 0; i < 3; ++i) shown[i] = r.row(message_row(r) + i);
            r.platform.type(" ");
            break;
        default: break;
        }
    };
    r.platform.type(kK + "f" + "sub\r");
    r.start();
    EXPECT_EQ(trimmed(shown[0]), "Directory path: sub");
    EXPECT_EQ(shown[1], entries + std::string(10, ' '));
    EXPECT_EQ(shown[2], std::string(100, '-'));
    EXPECT_EQ(r.text(), ""); // the blank ended the listing
}

TEST(Directory, MissingDirectoryIsAnError) {
    EditorRun r;
    r.platform.type(kK + "f" + "nowhere\r");
    r.start();
    EXPECT_EQ(r.ed().error, error_general);
    EXPECT_NE(r.row(message_row(r)).find("Error"), std::string::npos);
}

TEST(EraseFile, DeletesTheNamedFileAndKeepsTheName) {
    EditorRun r;
    r.platform.write_file("text.txt", "hello");
    r.platform.write_file("gone.txt", "x");
    r.platform.type(kK + "e" + "gone.txt\r");
    r.start("text.txt");
    EXPECT_FALSE(r.platform.file_exists("gone.txt"));
    EXPECT_EQ(r.ed().active.file_name, "text.txt");
    EXPECT_EQ(r.row(0).find(" text.txt "), 0u) << r.row(0);
    EXPECT_EQ(r.ed().backup_on_save, kYes);
    EXPECT_EQ(r.ed().error, error_none);
    EXPECT_EQ(r.shown_error(), "");

    r.platform.type(kK + "e" + "gone.txt\r");
    r.resume();
    EXPECT_EQ(r.ed().error, error_general);
    EXPECT_EQ(r.shown_error(), "Error");
    EXPECT_EQ(r.ed().active.file_name, "text.txt");
}

TEST(ReadFile, InsertsTheFileAtTheCursor) {
    EditorRun r;
    r.settings.config.default_insert = kYes;
    r.platform.write_file("text.txt", "abcd\r\n");
    r.platform.write_file("ins.txt", "XY");
    r.platform.type(ctrl('D') + ctrl('D') + kK + "r" + "ins.txt\r" + "!");
    r.start("text.txt");
    EXPECT_EQ(r.text(), "ab!XYcd\r");
    EXPECT_EQ(r.ed().active.file_name, "text.txt");
    EXPECT_EQ(r.ed().backup_on_save, kYes);

    r.platform.type(kK + "r" + "missing.txt\r");
    r.resume();
    EXPECT_EQ(r.ed().error, error_io);
    EXPECT_EQ(r.shown_error(), "I/O Error");
    EXPECT_EQ(r.text(), "ab!XYcd\r");
}

TEST(SaveFile, EachSaveTurnsThePreviousVersionIntoTheBackup) {
    EditorRun r;
    r.settings.config.default_insert = kYes;
    r.platform.write_file("notes.txt", "one\r\n\x1A");
    r.platform.type("A" + kK + "s");
    r.start("notes.txt");
    EXPECT_EQ(r.platform.read_file("notes.txt"), "Aone\r\n\x1A");
    EXPECT_EQ(r.platform.read_file("notes.BAK"), "one\r\n\x1A");

    r.platform.type("B" + kK + "s");
    r.resume();
    EXPECT_EQ(r.platform.read_file("notes.txt"), "ABone\r\n\x1A");
    EXPECT_EQ(r.platform.read_file("notes.BAK"), "Aone\r\n\x1A");
    // The cursor is where it was.
    EXPECT_EQ(r.ed().active.cursor_col, 3);
}

TEST(SaveFile, NoNameIsAnError) {
    EditorRun r;
    r.platform.type(kK + "s");
    r.start();
    EXPECT_EQ(r.ed().error, error_general);
    EXPECT_EQ(r.shown_error(), "Error");
}

// An empty text is saved only when the user says so: Y writes an empty file (with the backup),
// N and ESC write nothing, and ^KX then stays in the editor.
TEST(SaveFile, EmptyTextAsksFirst) {
    for (const std::string& save : {kK + "s", kK + "x"}) {
        for (const std::string answer : {"n", "\x1b", "y"}) {
            const std::string what = save + " " + answer;
            EditorRun r;
            r.settings.config.make_backups = kYes;
            r.platform.write_file("notes.txt", "old\n");
            std::string question;
            r.platform.when_waiting = [&] {
                if (!question.empty()) return;
                question = trimmed(r.row(message_row(r)));
                r.platform.type(answer);
            };
            r.platform.type(ctrl('Y') + save);
            r.start("notes.txt");
            EXPECT_EQ(question, "Text is empty; save an empty file? (Y/N):") << what;
            const bool yes = answer == "y";
            EXPECT_EQ(r.platform.read_file("notes.txt"), yes ? "" : "old\n") << what;
            EXPECT_EQ(r.platform.file_exists("notes.BAK"), yes) << what;
            if (yes) {
                EXPECT_EQ(r.platform.read_file("notes.BAK"), "old\n") << what;
            }
            EXPECT_EQ(r.exited, yes && save == kK + "x") << what;
            EXPECT_NE(r.ed().error, error_io) << what;
        }
    }
}

// Through a symbolic link the backup is named after the file replaced, beside it.
TEST(SaveFile, BackupOfALinkedFileIsNamedAfterItsTarget) {
    EditorRun r;
    r.settings.config.default_insert = kYes;
    mkdir((r.platform.directory + "/dir").c_str(), 0755);
    mkdir((r.platform.directory + "/real").c_str(), 0755);
    r.platform.write_file("real/data.txt", "old\n");
    ASSERT_EQ(symlink("../real/data.txt", (r.platform.directory + "/dir/link.txt").c_str()), 0);
    r.platform.type("new " + kK + "s");
    r.start("dir/link.txt");
    EXPECT_EQ(r.platform.read_file("real/data.txt"), "new old\n");
    EXPECT_EQ(r.platform.read_file("real/data.BAK"), "old\n");
    EXPECT_FALSE(r.platform.file_exists("real/link.BAK"));
    EXPECT_FALSE(r.platform.file_exists("dir/link.BAK"));
    EXPECT_FALSE(r.platform.file_exists("dir/data.BAK"));
}

TEST(SaveFile, FailedSaveReportsAnIoError) {
    EditorRun r;
    r.platform.write_file("notes.txt", "keep\r\n");
    r.platform.type(kK + "n" + "nowhere/notes.txt\r" + kK + "s");
    r.start("notes.txt");
    EXPECT_EQ(r.ed().error, error_io);
    EXPECT_NE(r.row(message_row(r)).find("[[[ I/O Error ]]]"), std::string::npos);
    EXPECT_EQ(r.text(), "keep\r");
    EXPECT_EQ(r.platform.read_file("notes.txt"), "keep\r\n");
}

TEST(SaveFile, NewTextIsSavedWithLfLineEnds) {
    EditorRun r;
    r.settings.config.default_insert = kYes;
    r.platform.type("a\rb" + kK + "s");
    r.start("new.txt");
    EXPECT_EQ(r.platform.read_file("new.txt"), "a\nb");
}

TEST(RenameWork, NextSaveWritesTheNewNameWithoutBackup) {
    EditorRun r;
    r.platform.write_file("a.txt", "text\r\n");
    r.platform.write_file("b.txt", "old");
    r.platform.type(kK + "n" + "b.txt\r" + kK + "s");
    r.start("a.txt");
    EXPECT_EQ(r.ed().active.file_name, "b.txt");
    EXPECT_EQ(r.row(0).find(" b.txt "), 0u) << r.row(0);
    EXPECT_EQ(r.platform.read_file("b.txt"), "text\r\n\x1A");
    EXPECT_FALSE(r.platform.file_exists("b.BAK"));
    EXPECT_EQ(r.platform.read_file("a.txt"), "text\r\n");

    r.platform.type(kK + "n" + "c.txt /n\r");
    r.resume();
    EXPECT_EQ(r.ed().error, error_general);
    EXPECT_EQ(r.shown_error(), "Error");
    EXPECT_EQ(r.ed().active.file_name, "b.txt");
}

struct WriteBlock : ::testing::Test {
    EditorRun r;
    void SetUp() override {
        r.settings.config.default_insert = kYes;
        r.platform.write_file("t.txt", "x\r\n");
        r.start("t.txt");
    }
    // The text with block markers (02h) put in directly; the cursor at its end.
    void text(const std::string& raw) { test::set_raw_text(r.ed(), raw); }
};

TEST_F(WriteBlock, WritesTheBytesBetweenTheMarkers) {
    text("one \x02two \x02three");
    r.platform.type(kK + "w" + "blk.txt\r" + "!");
    r.resume();
    EXPECT_EQ(r.platform.read_file("blk.txt"), "two \x1A");
    EXPECT_EQ(r.text(), "one \x02two \x02three!"); // the cursor stayed at the end
    EXPECT_EQ(r.ed().active.file_name, "t.txt");
}

TEST_F(WriteBlock, ModeLetterAppliesToTheWriteOnly) {
    text("\x02"
         "a \rb\x02");
    r.platform.type(kK + "w" + "out.txt/w\r");
    r.resume();
    EXPECT_EQ(r.platform.read_file("out.txt"), "a\xA0\x8D\nb\x1A");
    EXPECT_EQ(r.ed().active.file_mode, 'A');
    EXPECT_EQ(r.ed().active.file_name, "t.txt");
    EXPECT_EQ(r.row(0).find(" t.txt  /A "), 0u) << r.row(0);

    // A mode N write: the settings that follow the mode come back with the letter.
    const uint8_t right_margin = r.ed().active.right_margin;
    r.platform.type(kK + "w" + "out.c/n\r");
    r.resume();
    EXPECT_EQ(r.platform.read_file("out.c"), "a \r\nb\x1A"); // the text is a CR LF one
    EXPECT_EQ(r.ed().active.file_mode, 'A');
    EXPECT_EQ(r.ed().active.right_margin, right_margin);
    EXPECT_EQ(r.ed().active.variable_tabs_on, kYes);
}

TEST_F(WriteBlock, NoCompleteBlockIsAnError) {
    for (const char* raw : {"no markers", "one \x02marker"}) {
        text(raw);
        r.platform.type(kK + "w" + "blk.txt\r");
        r.resume();
        EXPECT_EQ(r.ed().error, error_general) << raw;
        EXPECT_EQ(r.shown_error(), "Error") << raw;
        EXPECT_FALSE(r.platform.file_exists("blk.txt")) << raw;
        r.platform.type(" ");
    }
}

TEST(LoadNewFile, ReplacesTheText) {
    EditorRun r;
    r.platform.write_file("a.txt", "first\r\n");
    r.platform.write_file("b.txt", "second\r\n");
    r.platform.type(kK + "l" + "b.txt\r");
    r.start("a.txt");
    EXPECT_EQ(r.text(), "second\r");
    EXPECT_EQ(r.ed().active.file_name, "b.txt");
    EXPECT_EQ(r.ed().active.line_number, 1);
}

// An empty answer or a bad mode letter shows "Error" and changes nothing, as ^U would not.
TEST(LoadNewFile, AnswerThatDoesNotParseKeepsTheTextItsNameAndMode) {
    for (const char* answer : {"\r", "b.txt /w\r", "b.txt q\r", "   \r"}) {
        EditorRun r;
        r.platform.write_file("a.txt", "first\n");
        r.platform.write_file("b.txt", "second\n");
        r.platform.type(kK + "l" + answer);
        r.start("a.txt n"); // the script ends while the message waits
        EXPECT_EQ(r.ed().error, error_general) << answer;
        EXPECT_NE(r.row(message_row(r)).find("[[[ Error ]]]"), std::string::npos) << answer;
        EXPECT_EQ(r.text(), "first\r") << answer;
        EXPECT_EQ(r.ed().active.file_name, "a.txt") << answer;
        EXPECT_EQ(r.ed().active.file_mode, 'N') << answer;
        EXPECT_EQ(r.ed().backup_on_save, r.ed().cfg.make_backups) << answer;
    }
}

} // namespace
} // namespace jex
