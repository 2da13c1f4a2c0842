// Start-up from the command tail to the first key, and the ways out: ^KQ, ^KX, leave_file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/core/startup.h"
#include "editor/text/text_buffer.h"
#include "tests/support/editor_harness.h"

namespace jex {
namespace {

using test::ctrl;
using test::EditorRun;

// Runs the editor on the harness's simulated platform, from a command line to the state, text,
// screen or exit code it leaves. Files, memory limits, settings and typed keys are put in place
// before start, because the run goes on until the process exits or the typed keys run out; resume
// carries on from there with new keys. A run that stops for lack of keys has exited false, which
// is how a test tells waiting or editing from leaving. A message box is recognised by its "[[[ "
// on screen row 1.
bool message_shown(const EditorRun& run) {
    return run.row(1).find("[[[ ") != std::string::npos;
}

TEST(CommandTail, NamesTheFileAndItsMode) {
    // A 150-character name must come through uncut.
    const std::string long_name(150, 'n');
    struct Case {
        std::string tail, name;
        uint8_t mode;
    };
    const Case cases[] = {
        {"", "", 'A'},
        {" notes.txt", "notes.txt", 'A'},
        {" notes.txt/w", "notes.txt", 'W'},
        {" notes.txt w", "notes.txt", 'W'},
        {" Notes.TXT/N", "Notes.TXT", 'N'},
        {" notes.txt /w", "", 'A'}, // does not parse: no name, the mode as configured
        {" /w", "", 'W'},
        {" " + long_name, long_name, 'A'},
    };
    // For " Notes.TXT/N" the name keeps its case and the mode is N; a lower-case letter, as in
    // "/w", is stored as W. A tail that does not parse starts an unnamed text without a message.
    for (const Case& c : cases) {
        EditorRun run;
        run.start(c.tail);
        EXPECT_EQ(run.ed().active.file_name, c.name) << c.tail;
        EXPECT_EQ(run.ed().active.file_mode, c.mode) << c.tail;
        EXPECT_FALSE(message_shown(run)) << c.tail;
    }
}

// Each argument is one word: the first is the name whatever it holds, a second the mode letter.
TEST(CommandTail, EachArgumentIsOneWord) {
    struct Case {
        std::vector<std::string> args;
        std::string name;
        uint8_t mode;
    };
    // A blank inside an argument belongs to the name, whereas in a command tail it separates name
    // and mode. When the first argument carries its own mode, as in "notes.txt/w", that mode wins
    // over a second argument.
    const Case cases[] = {
        {{"my notes.txt"}, "my notes.txt", 'A'},
        {{"my notes.txt", "w"}, "my notes.txt", 'W'},
        {{"my notes.txt/n"}, "my notes.txt", 'N'},
        {{" lead and trail "}, " lead and trail ", 'A'},
        {{"a \"quoted\" name"}, "a \"quoted\" name", 'A'},
        {{"notes.txt", "W"}, "notes.txt", 'W'},
        {{"/w"}, "", 'W'},
        {{"notes.txt", "x"}, "", 'A'},    // not a mode letter: no name, the configured mode
        {{"notes.txt", "/w"}, "", 'A'},   // as the tail "notes.txt /w": does not parse
        {{"notes.txt", "wide"}, "", 'A'}, // a mode is one letter
        {{"notes.txt/w", "n"}, "notes.txt", 'W'},
        {{""}, "", 'A'},
    };
    for (const Case& c : cases) {
        EditorRun run;
        run.start_with(c.args);
        EXPECT_EQ(run.ed().active.file_name, c.name) << c.args[0];
        EXPECT_EQ(run.ed().active.file_mode, c.mode) << c.args[0];
    }
    // The name with a blank must also reach the file system whole, or the text would be empty.
    EditorRun run;
    run.platform.write_file("my notes.txt", "hello\n");
    run.start_with({"my notes.txt"});
    EXPECT_EQ(run.text(), "hello\r");
}

TEST(CommandTail, NamedFileIsReadAtStart) {
    EditorRun run;
    // In the text a line ends in CR alone, and the closing 0x1A is not kept: 11 bytes of file
    // become the 8 of "one\rtwo\r".
    run.platform.write_file("notes.txt", "one\r\ntwo\r\n\x1a");
    run.settings.config.make_backups = kYes;
    run.start(" notes.txt");
    EXPECT_EQ(run.text(), "one\rtwo\r");
    EXPECT_EQ(run.ed().active.line_number, 1);
    EXPECT_EQ(run.ed().backup_on_save, kYes);
}

TEST(CommandTail, MissingFileGivesAnEmptyTextUnderItsName) {
    EditorRun run;
    run.start(" new.txt");
    EXPECT_EQ(run.text(), "");
    EXPECT_EQ(run.ed().active.file_name, "new.txt");
    // No file was read under this name, so there is nothing to back up.
    EXPECT_EQ(run.ed().backup_on_save, kNo);
    EXPECT_FALSE(message_shown(run));
}

TEST(CommandTail, FileLargerThanTheTextStoreIsRefused) {
    // 400 bytes cannot fit the 256 that the platform grants below.
    const std::string big(400, 'x');
    {
        EditorRun run;
        run.platform.memory_limit = 256;
        run.platform.write_file("big.txt", big);
        run.start(" big.txt"); // the script ends while the message waits
        EXPECT_NE(run.row(1).find("[[[ Out of Memory ]]]"), std::string::npos);
    }
    EditorRun run;
    run.platform.memory_limit = 256;
    run.platform.write_file("big.txt", big);
    // Answers the message, so that start-up can go on to its end instead of stopping at the box.
    run.platform.type(" ");
    run.start(" big.txt");
    // The name is dropped together with the contents, so the empty text is not tied to the file
    // that was refused.
    EXPECT_EQ(run.ed().active.file_name, "");
    EXPECT_EQ(run.text(), "");
    EXPECT_EQ(run.ed().active.buffer_size, 256u);
}

TEST(StartUp, BackupOnSaveNeedsAFullReadAndTheOption) {
    // Both files fit and are read whole, so the option alone decides the result.
    const std::pair<uint8_t, const char*> cases[] = {{kYes, "all\r\n"}, {kNo, "all\r\n"}};
    for (const auto& [make_backups, content] : cases) {
        EditorRun run;
        run.platform.write_file("f.txt", content);
        run.settings.config.make_backups = make_backups;
        run.start(" f.txt");
        EXPECT_EQ(run.ed().backup_on_save, make_backups);
    }
}

TEST(StartUp, NoTextMemoryEndsSilently) {
    EditorRun run;
    run.platform.allocations_left = 0;
    // A copy taken before the start; comparing it afterwards shows that the screen was left
    // untouched.
    const std::vector<uint8_t> video = run.platform.video;
    run.start(" notes.txt");
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    // The failure comes before the editor takes over the display: no editor mode, no terminal
    // output, and exit code 0.
    EXPECT_FALSE(run.platform.editor_mode);
    EXPECT_TRUE(run.platform.terminal.empty());
    EXPECT_EQ(run.platform.video, video);
}

TEST(StartUp, SmallerTextStoreIsTaken) {
    EditorRun run;
    run.platform.memory_limit = 1000;
    run.start();
    // 1000 comes out as 992, which is 62 * 16; the 256 of the refused-file test, 16 * 16, is taken
    // whole.
    EXPECT_EQ(run.ed().active.buffer_size, 992u);
    EXPECT_TRUE(run.platform.editor_mode);
}

TEST(StartUp, IbmDisplayTakesTheAdaptersGeometry) {
    struct Case {
        VideoMode mode;
        uint8_t ruler;
        uint8_t columns, bottom_row, screen_lines;
        uint8_t segment_high;
    };
    // The bottom row is the number of rows less one, counted from 0, and the status line and the
    // ruler each take a line from the text: 25 rows give 24 lines, or 23 with the ruler; 50 rows
    // with it give 48. Mode 7 is the monochrome adapter, whose memory is at segment B000 instead
    // of B800.
    const Case cases[] = {
        {{3, 80, 25}, kNo, 80, 24, 24, 0xB8}, {{3, 80, 25}, kYes, 80, 24, 23, 0xB8},
        {{1, 40, 25}, kNo, 40, 24, 24, 0xB8}, {{3, 132, 50}, kYes, 132, 49, 48, 0xB8},
        {{7, 80, 25}, kNo, 80, 24, 24, 0xB0},
    };
    for (const Case& c : cases) {
        EditorRun run(c.mode.columns, c.mode.rows);
        run.platform.mode = c.mode;
        // These differ from the geometry in the cases, so a configured value that got through
        // would show.
        run.settings.config.screen_columns = 90; // not used on the IBM display
        run.settings.config.screen_lines = 30;
        run.settings.config.default_ruler = c.ruler;
        run.start();
        const Editor& ed = run.ed();
        EXPECT_EQ(ed.cfg.screen_columns, c.columns);
        EXPECT_EQ(ed.display.bottom_row, c.bottom_row);
        EXPECT_EQ(ed.cfg.screen_lines, c.screen_lines);
        EXPECT_EQ(ed.codes.video_segment[1], c.segment_high);
    }
}

TEST(StartUp, TerminalKeepsTheConfiguredGeometry) {
    struct Case {
        uint8_t ruler, fast_scroll;
        uint8_t screen_lines, scroll_count;
    };
    // The ruler costs one text line here too. Without fast_scroll both line sequences have count
    // 0.
    const Case cases[] = {{kNo, kNo, 24, 0}, {kYes, kNo, 23, 0}, {kNo, kYes, 24, 4}};
    for (const Case& c : cases) {
        EditorRun run(100, 40); // the platform's size does not count here
        run.settings.config.ibm_pc = kNo;
        run.settings.config.default_ruler = c.ruler;
        run.settings.config.fast_scroll = c.fast_scroll;
        run.start();
        const Editor& ed = run.ed();
        EXPECT_EQ(ed.cfg.screen_columns, 80);
        EXPECT_EQ(ed.display.bottom_row, 24);
        EXPECT_EQ(ed.cfg.screen_lines, c.screen_lines);
        EXPECT_EQ(ed.codes.term_insert_line.count, c.scroll_count);
        EXPECT_EQ(ed.codes.term_delete_line.count, c.scroll_count);
    }
}

TEST(StartUp, LiveSettingsFromTheConfiguration) {
    EditorRun run;
    ConfigBlock& c = run.settings.config;
    c.page_length = 60;
    c.left_margin = 5;
    c.right_margin = 65;
    c.block_marker_code = 0x1C;
    c.printer.lf_after_cr = kNo;
    c.macros.set_free_bytes(3); // damaged: recount puts it right
    run.start();
    const Editor& ed = run.ed();
    EXPECT_EQ(ed.live_page_length, 60);
    EXPECT_EQ(ed.active.left_margin, 5);
    EXPECT_EQ(ed.active.right_margin, 65);
    // The separator table follows the configured marker code: 0x1C is now in it and 0x02 is not.
    EXPECT_TRUE(ed.separator[0x1C]);
    EXPECT_FALSE(ed.separator[0x02]);
    // With lf_after_cr off the byte is 0xFF instead of a line feed; the untouched settings below
    // give 0x0A.
    EXPECT_EQ(ed.print_lf_byte, 0xFF);
    EXPECT_EQ(ed.cfg.macros.free_bytes(), kMacroFreeMax);

    EditorRun shipped;
    shipped.start();
    EXPECT_EQ(shipped.ed().print_lf_byte, 0x0A);
}

TEST(Quit, NoAnswersReturnToEditing) {
    // In "x?n" the first two keys are no answer and are passed over until n. The a typed
    // afterwards must be the whole text, which also shows that no answer key leaked into it.
    for (const std::string& answer : std::vector<std::string>{"n", "N", ctrl('N'), "\x1b", "x?n"}) {
        EditorRun run;
        run.platform.type(ctrl('K') + "q" + answer + "a");
        run.start();
        EXPECT_FALSE(run.exited) << answer;
        EXPECT_EQ(run.text(), "a") << answer; // editing went on
    }
}

TEST(Quit, YesAnswersEndTheProcess) {
    for (const std::string& answer : std::vector<std::string>{"y", "Y", ctrl('Y'), "q\ry"}) {
        EditorRun run;
        run.platform.type(ctrl('K') + ctrl('Q') + answer);
        run.start();
        EXPECT_TRUE(run.exited) << answer;
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_FALSE(run.platform.editor_mode);
    }
}

TEST(Quit, ExitClearsTheScreenOrSendsTheTerminalsExitString) {
    {
        EditorRun run;
        run.platform.type("abc" + ctrl('K') + "qy");
        run.start();
        ASSERT_TRUE(run.exited);
        for (int r = 0; r < 25; ++r) EXPECT_EQ(run.row(r), std::string(80, ' ')) << r;
    }
    EditorRun run;
    run.settings.config.ibm_pc = kNo;
    run.platform.type(ctrl('K') + "qy");
    run.start();
    ASSERT_TRUE(run.exited);
    const std::string sent(run.platform.terminal.begin(), run.platform.terminal.end());
    // Guards the subtraction below, which would wrap around on shorter output.
    ASSERT_GE(sent.size(), 4u);
    // The ANSI sequence that erases the display has to be the last thing sent.
    EXPECT_EQ(sent.substr(sent.size() - 4), "\x1b[2J");
}

TEST(SaveAndExit, UnnamedTextStaysWithError) {
    EditorRun run;
    run.platform.type("abc" + ctrl('K') + "x");
    run.start();
    EXPECT_FALSE(run.exited);
    // The keys have run out here, so the run stands at the error box with the text intact.
    EXPECT_NE(run.row(1).find("[[[ Error ]]]"), std::string::npos);
    EXPECT_EQ(run.text(), "abc");
}

TEST(SaveAndExit, NamedTextIsSavedThenTheProcessEnds) {
    EditorRun run;
    run.platform.type("abc" + ctrl('K') + ctrl('X'));
    run.start(" out.txt");
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    // Compares the typed text alone and leaves open how the file ends.
    EXPECT_EQ(run.platform.read_file("out.txt").substr(0, 3), "abc");
}

TEST(LeaveFile, WithTwoFilesOnlyTheActiveOneCloses) {
    EditorRun run;
    run.platform.write_file("first.txt", "first\r\n");
    run.start(" first.txt");
    Editor& ed = run.ed();
    // Open a second text by hand: the first becomes the other one.
    std::swap(ed.active, ed.other);
    ed.active.memory = run.platform.allocate_text(kTextSegmentBytes);
    ed.active.buffer_size = ed.active.memory.size;
    ed.active.file_name = "second.txt";
    clear_text(ed);
    ed.second_file_active = true;

    run.platform.type(ctrl('K') + "qy");
    // Resumes the same editor; a new start would lose the two texts set up by hand.
    run.resume();
    EXPECT_FALSE(run.exited);
    EXPECT_FALSE(ed.second_file_active);
    // Closing the active text moves the first one back into active and leaves other without
    // memory.
    EXPECT_EQ(ed.active.file_name, "first.txt");
    EXPECT_EQ(run.text(), "first\r");
    EXPECT_EQ(ed.other.memory.size, 0u);
    EXPECT_EQ(ed.other.memory.bytes, nullptr);

    // With one file left, the same keys now end the process.
    run.platform.type(ctrl('K') + "qy");
    run.resume();
    EXPECT_TRUE(run.exited);
}

} // namespace
} // namespace jex
