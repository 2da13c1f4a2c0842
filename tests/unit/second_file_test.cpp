// The second file (Alt-F) and the shell (Alt-S), driven by keys on the test platform.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/editor_harness.h"

namespace jex {
namespace {

using test::ctrl;
using test::EditorRun;
using test::raw_before;

struct SecondFile : ::testing::Test {
    EditorRun r;
    void SetUp() override {
        r.settings.config.default_insert = kYes;
        r.platform.write_file("first.txt", "first text\r\n");
        r.platform.write_file("second.txt", "second\r\n");
    }
    void alt_f() { r.platform.type_key(kAltF); }
};

TEST_F(SecondFile, SwitchingBackFindsTheFirstFileAsItWasLeft) {
    r.platform.type(ctrl('D') + ctrl('D') + ctrl('D'));
    alt_f();
    r.platform.type("second.txt/n\r" + ctrl('D'));
    r.start("first.txt");
    EXPECT_TRUE(r.ed().second_file_active);
    EXPECT_EQ(r.ed().active.file_name, "second.txt");
    EXPECT_EQ(r.text(), "second\r");
    EXPECT_EQ(r.ed().active.right_margin, 1); // mode N settings

    alt_f();
    r.resume();
    EXPECT_EQ(r.ed().active.file_name, "first.txt");
    EXPECT_EQ(raw_before(r.ed()), "fir");
    EXPECT_EQ(r.ed().active.cursor_col, 4);
    // The mode letter and the margins are the file's own.
    EXPECT_EQ(r.ed().active.file_mode, 'A');
    EXPECT_EQ(r.ed().active.right_margin, r.ed().cfg.right_margin);

    alt_f();
    r.resume();
    EXPECT_EQ(r.ed().active.file_name, "second.txt");
    EXPECT_EQ(raw_before(r.ed()), "s");
}

// Each text keeps its mode letter and the settings that follow it through Alt-F, a save and
// the closing of the other text: the mode W document is saved with its soft spaces and line
// ends while the second text is in mode N.
TEST_F(SecondFile, EachTextKeepsItsOwnMode) {
    r.platform.write_file("doc.ws", "one\xA0\x8D\ntwo\r\n\x1A");
    r.platform.write_file("prog.c", "int x;\n");
    alt_f();
    r.platform.type("prog.c/n\r");
    alt_f();
    r.platform.type(ctrl('K') + "s");
    r.start("doc.ws w");
    EXPECT_EQ(r.ed().active.file_name, "doc.ws");
    EXPECT_EQ(r.ed().active.file_mode, 'W');
    EXPECT_EQ(r.row(0).substr(1, 12), "doc.ws  /W  ");
    EXPECT_EQ(r.ed().active.variable_tabs_on, kYes);
    EXPECT_EQ(r.platform.read_file("doc.ws"), "one\xA0\x8D\ntwo\r\n\x1A");
    EXPECT_EQ(r.ed().other.file_mode, 'N');
    EXPECT_EQ(r.ed().other.variable_tabs_on, kNo);

    // A second text named without a letter starts in the configured mode; closing it gives
    // the first text back in its own.
    alt_f();
    r.platform.type(ctrl('K') + "q" + "y");
    r.resume();
    EXPECT_FALSE(r.ed().second_file_active);
    EXPECT_EQ(r.ed().active.file_mode, 'W');
    alt_f();
    r.platform.type("second.txt\r");
    r.resume();
    EXPECT_EQ(r.ed().active.file_mode, r.ed().cfg.default_file_mode);
    EXPECT_EQ(r.ed().cfg.default_file_mode, 'A'); // the configured default is left as it is
    r.platform.type(ctrl('K') + "q" + "y");
    r.resume();
    EXPECT_EQ(r.ed().active.file_mode, 'W');
    EXPECT_EQ(r.row(0).substr(1, 12), "doc.ws  /W  ");
}

TEST_F(SecondFile, QuittingTheSecondFileReturnsToTheFirst) {
    alt_f();
    r.platform.type("second.txt\r" + ctrl('K') + "q" + "y");
    r.start("first.txt");
    EXPECT_FALSE(r.ed().second_file_active);
    EXPECT_EQ(r.ed().active.file_name, "first.txt");
    EXPECT_EQ(r.text(), "first text\r");
    EXPECT_FALSE(r.exited);

    r.platform.type(ctrl('K') + "q" + "y");
    r.resume();
    EXPECT_TRUE(r.exited);
}

TEST_F(SecondFile, EmptyAnswerLeavesTheSecondFileEmptyAndUnnamed) {
    alt_f();
    r.platform.type("\r ");
    r.start("first.txt");
    EXPECT_TRUE(r.ed().second_file_active);
    EXPECT_EQ(r.ed().active.file_name, "");
    EXPECT_EQ(r.text(), "");
    EXPECT_EQ(r.ed().other.file_name, "first.txt");
}

TEST_F(SecondFile, NoMemoryForTheSecondText) {
    r.platform.allocations_left = 1; // the first text takes it
    alt_f();
    r.start("first.txt");
    EXPECT_EQ(r.ed().error, error_out_of_memory);
    EXPECT_EQ(r.shown_error(), "Out of Memory");
    EXPECT_FALSE(r.ed().second_file_active);
    EXPECT_EQ(r.ed().active.file_name, "first.txt");
    EXPECT_EQ(r.row(0).find(" first.txt "), 0u) << r.row(0);
    EXPECT_EQ(r.text(), "first text\r");
}

TEST(DosShell, UnsplitsTheWindowRunsTheShellAndRedraws) {
    EditorRun r;
    r.platform.type(ctrl('O') + "w");
    r.platform.type_key(kAltS);
    r.start();
    EXPECT_EQ(r.platform.shells_run, 1);
    EXPECT_FALSE(r.ed().display.window_split);
    const std::string terminal(r.platform.terminal.begin(), r.platform.terminal.end());
    EXPECT_NE(terminal.find("(Type EXIT to return to JEX)\r\n"), std::string::npos);
    EXPECT_EQ(r.ed().error, error_none);
    EXPECT_EQ(r.shown_error(), "");
}

// The terminal took another size while the shell ran: the editor takes it when the shell
// ends and draws the screen at that size, before any key comes.
TEST(DosShell, ANewSizeFromTheShellsTimeIsTakenWhenItEnds) {
    EditorRun r;
    r.platform.write_file("notes.txt", "hello\r\n");
    r.platform.during_shell = [&] {
        r.platform.mode = {3, 100, 30};
        r.platform.resized = true;
    };
    r.platform.type_key(kAltS);
    r.start("notes.txt");
    EXPECT_EQ(r.ed().cfg.screen_columns, 100);
    EXPECT_EQ(r.ed().display.bottom_row, 29);
    EXPECT_EQ(r.row(0).size(), 100u);
    EXPECT_EQ(r.row(0).substr(0, 14), " notes.txt  /A");
    EXPECT_EQ(r.row(1).substr(0, 6), "hello<");
}

TEST(DosShell, ShellThatCannotStartIsAnError) {
    EditorRun r;
    r.platform.shell_starts = false;
    r.platform.type_key(kAltS);
    r.start();
    EXPECT_EQ(r.ed().error, error_general);
    EXPECT_EQ(r.shown_error(), "Error");
}

} // namespace
} // namespace jex
