// The status line fields at their columns, the file name as the status line shows it, the
// ruler, the help screens and their keys, the memory report and the page length.
#include "editor/screen/help_screens.h"
#include "editor/screen/memory_report.h"
#include "editor/screen/ruler.h"
#include "editor/screen/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "config/version.h"
#include "editor/core/keyboard.h"
#include "editor/screen/display.h"
#include "editor/screen/screen_update.h"
#include "tests/support/editor_harness.h"
#include "tests/support/raw_text.h"

namespace jex::test {
namespace {

// Checks what the screen functions draw by comparing screen rows, attributes or the bytes sent to
// a terminal. Most tests call a function directly on the fixture's editor without starting it, so
// they set the geometry, margins and modes they need themselves; other widths get an EditorRun of
// their own. Commands that read keys go through run_with_keys, which tells a finished command from
// one still waiting. Tests that loop over cases share one editor, so state left by one case, such
// as the redraw level, is reset before the next. The StatusWords tests run the whole editor with
// start and resume.
class StatusLine : public ::testing::Test {
  protected:
    EditorRun run;
    // Members are initialised in the order of declaration: run must exist before ed, and ed before
    // f. As f refers to ed.active itself, it names whichever text is active.
    Editor& ed = run.ed();
    FileState& f = ed.active;

    std::string status() const { return run.row(0); }
    std::string sent() const {
        return std::string(run.platform.terminal.begin(), run.platform.terminal.end());
    }
    // Runs a command that waits for keys, with `keys` typed; false when it was still waiting
    // when they ran out.
    bool run_with_keys(void (*command)(Editor&), const std::string& keys) {
        run.platform.type(keys);
        try {
            command(ed);
        } catch (const ScriptFinished&) {
            return false;
        }
        return true;
    }
};

TEST_F(StatusLine, FileNameAndModeFromColumnOne) {
    struct Case {
        std::string name;
        uint8_t mode;
        std::string shown; // from column 1
    };
    // The directory is left out, and 19 characters fit between column 1 and the mode: 1 + 19 + 2
    // blanks + "/A" ends just before "Pg" at column 24. The 25-character name keeps 18 characters
    // and gets "~" as the 19th. Control bytes appear 0x40 higher, so 0x1B becomes "[" and 0x01
    // becomes "A".
    const Case cases[] = {
        {"/home/ann/letters/MAY.TXT", 'W', "MAY.TXT  /W "},
        {"notes", 'N', "notes  /N "},
        {"", 'A', "  /A "},
        {"nineteen_chars_abcd", 'A', "nineteen_chars_abcd  /APg"},
        {"dir/a_name_of_twenty_five.txt", 'A', "a_name_of_twenty_f~  /APg"},
        {"a\x1b"
         "b\x01",
         'A', "a[bA  /A "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.file_name = c.name;
        f.file_mode = c.mode;
        redraw_status_line(ed);
        EXPECT_EQ(status().substr(1, c.shown.size()), c.shown);
        // Column 0 is kept for the "*" that marks a second open file.
        EXPECT_EQ(status()[0], ' ');
        for (int col = 0; col < 80; ++col) EXPECT_EQ(run.platform.attr_at(0, col), 0x7F);
    }
}

TEST_F(StatusLine, NamesSendNoControlBytesToTheTerminal) {
    // Without the IBM display, output goes out as bytes, where a raw ESC from a name could act as
    // a command to the terminal.
    run.settings.config.ibm_pc = kNo;
    f.file_name = std::string("x\x1b[2J\x7f\xff.txt");
    redraw_status_line(ed);
    const std::string bytes = sent();
    // ESC turns into "[", while 0x7F and 0xFF turn into "?".
    EXPECT_NE(bytes.find("x[[2J??.txt  /A"), std::string::npos);
    EXPECT_EQ(bytes.find('\xff'), std::string::npos);
}

TEST_F(StatusLine, TemplateNumbersAndFlagsAtTheirColumns) {
    ed.second_file_active = true;
    run.settings.config.default_insert = kYes;
    f.double_spacing = kYes;
    f.held_right_margin = 70;
    // The template comes first, because the numbers are then written into its fields.
    redraw_status_line(ed);
    ed.redraw.page_number = 3;
    ed.redraw.page_line = 12345;
    f.cursor_col = 254;
    show_status_numbers(ed);
    const std::string s = status();
    EXPECT_EQ(s[0], '*');
    EXPECT_EQ(s.substr(24, 8), "Pg 3    ");
    // The widest line number here, five digits, fills the field; shorter values are padded with
    // blanks, so that digits of an older, longer number do not stay behind.
    EXPECT_EQ(s.substr(33, 8), "Ln 12345");
    EXPECT_EQ(s.substr(42, 8), "Cl 254  ");
    EXPECT_EQ(s.substr(51, 3), "INS");
    EXPECT_EQ(s.substr(56, 3), "DS ");
    EXPECT_EQ(s.substr(60, 3), "MR ");

    run.settings.config.default_insert = kNo;
    f.double_spacing = kNo;
    // A held margin of 70 shows MR and a value of 1 shows none.
    f.held_right_margin = 1;
    show_insert_flag(ed);
    show_double_spacing_flag(ed);
    show_margin_release_flag(ed);
    // A flag that is off is overwritten with blanks, so the line from column 50 to its end must be
    // empty.
    EXPECT_EQ(status().substr(50), std::string(30, ' '));

    // Twelve characters from column 67 end at column 78, which leaves the last of the 80 columns
    // free.
    show_status_word(ed, "Chg (Y/N,*)?", 12);
    EXPECT_EQ(status().substr(67, 13), "Chg (Y/N,*)? ");
}

TEST_F(StatusLine, NumbersAreWrittenEvenWhileOutputIsSuppressed) {
    ed.display.output_suppressed = true;
    ed.redraw.page_number = 7;
    show_status_numbers(ed);
    // The page number's field is columns 27 to 31. The flag must still be set afterwards, so that
    // later output stays suppressed.
    EXPECT_EQ(status().substr(27, 5), "7    ");
    EXPECT_TRUE(ed.display.output_suppressed);
}

// Held on the IBM display, the status line writes nothing and leaves the output where writing
// it leaves it: the output position, the colour, the column count and the hardware cursor.
TEST_F(StatusLine, HeldOnTheIbmDisplayItEndsAsWrittenWithoutWriting) {
    struct Shown {
        uint16_t offset;
        uint8_t attribute, columns_left, cursor_row, cursor_col;
        bool operator==(const Shown&) const = default;
    };
    // The widths from 52 to 62 cut the line inside or just before the flag fields at 51, 56 and
    // 60; the smallest ones cut it within the name.
    for (const uint8_t columns : {1, 2, 20, 52, 55, 57, 61, 62, 80, 132}) {
        for (const char* name : {"", "notes", "dir/a_name_of_twenty_five.txt"}) {
            EditorRun r(columns, 25);
            Editor& e = r.ed();
            e.cfg.screen_columns = columns;
            e.active.file_name = name;
            // Sets the same starting state before both calls, so a difference at the end can come
            // only from the redraw itself.
            const auto redraw = [&](bool held) {
                e.display.output_offset = 14;
                e.display.columns_left = 81;
                e.display.current_attribute = 0x70;
                r.platform.set_cursor_position(5, 5);
                e.display.output_suppressed = held;
                redraw_status_line(e);
                e.display.output_suppressed = false;
                return Shown{e.display.output_offset, e.display.current_attribute,
                             e.display.columns_left, r.platform.cursor_row, r.platform.cursor_col};
            };
            const std::vector<uint8_t> blank = r.platform.video;
            // The held redraw goes first, while the screen is still blank; after the written one,
            // the comparison with blank would prove nothing.
            const Shown held = redraw(true);
            EXPECT_TRUE(r.platform.video == blank) << int(columns) << " " << name;
            EXPECT_TRUE(redraw(false) == held) << int(columns) << " " << name;
        }
    }
}

TEST_F(StatusLine, PageLengthZeroShowsPageZeroAndTheFileLine) {
    // 299 line ends make 300 lines. With a page length of 0 there are no pages to count in, so Ln
    // gives the line in the file.
    set_raw_text(ed, std::string(299, '\r'));
    ed.live_page_length = 0;
    redraw_everything(ed);
    EXPECT_EQ(status().substr(24, 17), "Pg 0     Ln 300  ");
}

TEST_F(StatusLine, NarrowScreenCutsTheStatusLineAtItsLastColumn) {
    EditorRun narrow(40, 25);
    // The width is set by hand, because start, which would take it from the display, is not
    // called.
    narrow.settings.config.screen_columns = 40;
    narrow.ed().active.file_name = "report.txt";
    redraw_status_line(narrow.ed());
    show_status_numbers(narrow.ed());
    // The name part fills 15 columns, 9 blanks lead to column 24, and 16 characters remain up to
    // column 39. The last blank of the Ln field is cut off, and Cl and the flags have no room.
    EXPECT_EQ(narrow.row(0).substr(0, 40),
              " report.txt  /A" + std::string(9, ' ') + "Pg 1     Ln 1   ");
    // What does not fit must be dropped, not carried over to the next row.
    EXPECT_EQ(narrow.row(1), std::string(40, ' '));
}

// In the expected strings "I" is a fixed tab every 8 columns, "T" a variable tab stop, "[" and "]"
// the margins, "-" the space between them and "." the space outside. Margins count from 1 and
// screen columns from 0, so a right margin of 70 puts "]" at column 69. A tab mark wins where both
// fall on one column.
struct RulerCase {
    const char* name;
    uint8_t shift;
    bool variable;
    uint8_t left, right;
    std::string ruler; // its start
};

TEST_F(StatusLine, Ruler) {
    const std::string fixed =
        std::string("I-------I-------I-------I-------I-------I-------I-------") +
        "I-------I----]..I.......";
    // With a left margin of 9 the mark falls on column 8, where "I" hides "[", and the right
    // margin of 20 gives "]" at column 19. Shifted by 32, a left margin of 34 appears at column 34
    // - 1 - 32 = 1. Variable stops are also drawn beyond the right margin.
    const RulerCase cases[] = {
        {"fixed tabs", 0, false, 1, 70, fixed},
        {"tab marks over margin marks", 0, false, 9, 20, "I.......I-------I--]....I"},
        {"variable tabs", 0, true, 1, 70,
         "[----T" + std::string(8, '-') + "T" + std::string(19, '-') + "T"},
        {"variable tabs beyond the margin", 0, true, 1, 20,
         "[----T" + std::string(8, '-') + "T----]" + std::string(14, '.') + "T"},
        {"shifted by 32", 32, false, 34, 70, "I[------I"},
        {"right margin 1", 0, false, 1, 1, "I.......I"},
    };
    run.settings.config.default_ruler = kYes;
    for (const RulerCase& c : cases) {
        SCOPED_TRACE(c.name);
        f.horizontal_shift = c.shift;
        f.variable_tabs_on = c.variable ? kYes : kNo;
        f.left_margin = c.left;
        f.right_margin = c.right;
        redraw_ruler(ed);
        EXPECT_EQ(run.row(1).substr(0, c.ruler.size()), c.ruler);
        EXPECT_EQ(run.platform.attr_at(1, 0), 0x7F);
    }

    // With the ruler off, row 1 belongs to the text: the word planted there has to survive the
    // redraw.
    run.settings.config.default_ruler = kNo;
    move_to(ed, 1, 0);
    put_chars(ed, reinterpret_cast<const uint8_t*>("text"), 4);
    redraw_ruler(ed);
    EXPECT_EQ(run.row(1).substr(0, 4), "text");
}

TEST_F(StatusLine, RulerOnAWideScreenFillsEveryColumn) {
    EditorRun wide(200, 25);
    wide.settings.config.screen_columns = 200;
    wide.settings.config.default_ruler = kYes;
    wide.ed().active.left_margin = 1;
    wide.ed().active.right_margin = 70;
    redraw_ruler(wide.ed());
    // Column 192 is 24 * 8, so a tab mark stands there. The seven columns after it, up to the
    // edge, lie beyond the right margin of 70 and are dots.
    EXPECT_EQ(wide.row(1).substr(192, 8), "I.......");
}

// Row 2 of the main help screen and, below it, of the ^K page. The tests use them to tell which of
// the two is showing.
const std::string kMainRow2 =
    " ^E, [Up]  up    |    ^W  line up      |^V, [Ins] ins on/off|   ^G  char right  ";
const std::string kBlocksRow2 =
    "             BLOCKS       |        FILES        |      CONTROL" + std::string(18, ' ');

TEST_F(StatusLine, HelpShowsThePageOfTheKeyTyped) {
    struct Case {
        std::string keys;
        int row;
        std::string text;
    };
    // A page opens by the letter in either case or by its control code: k, K and 0x0B all give the
    // ^K page.
    const Case cases[] = {
        {"k", 2, kBlocksRow2},
        {"K", 2, kBlocksRow2},
        {"\x0b", 2, kBlocksRow2},
        {"x?\x0b", 2, kBlocksRow2}, // other keys leave the main screen in place
        {"[", 2, "         SCREEN SHIFT         |       MACROS         |    MACRO PROGRAMS"},
        {"\x1b", 5,
         "                              |  ESC-0..9  use key   |  ESC-=,~  tests, loops"},
        {"o", 7, "   ^OD  hard CR display     |    ^OH  hyphenation    |" + std::string(26, ' ')},
        {"p", 4, "       ^PI  hard tab       |   @nn  start at pg nn     \"...\"  header"},
        {"q", 8, "  ^QF  find string  (\"_\"=wildcard/case flag)     ^QA  replace found string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // On an open page the a is ignored and ESC ends the help, though on the main screen ESC
        // opens a page. If a had ended it, ESC would be left over and the check for an empty
        // script would fail.
        ASSERT_TRUE(run_with_keys(help_screens, c.keys + "a\x1b"));
        EXPECT_EQ(run.row(c.row).substr(0, c.text.size()), c.text);
        // The help starts at row 1 and its closing rule is nine rows below.
        EXPECT_EQ(run.row(1 + 9), std::string(80, '-'));
        EXPECT_EQ(run.platform.attr_at(c.row, 79), 0x7F);
        EXPECT_EQ(ed.redraw.redraw_level, redraw_all);
        EXPECT_TRUE(run.platform.script.empty());
        // Cleared so that the next case has to ask for the full redraw itself.
        ed.redraw.redraw_level = redraw_none;
    }
}

TEST_F(StatusLine, HelpMainScreenStaysUntilABlank) {
    EXPECT_FALSE(run_with_keys(help_screens, "x"));
    EXPECT_EQ(run.row(2), kMainRow2);
    EXPECT_EQ(run.row(10),
              "-------------------(PRESS ESC, ^K, ^O, ^P, ^Q FOR SUBMENUS)---------------------");
    EXPECT_EQ(run.row(11), std::string(80, ' '));

    EXPECT_TRUE(run_with_keys(help_screens, " "));
    // Leaving the help does not repaint the text; its picture stays until the requested redraw_all
    // is carried out.
    EXPECT_EQ(run.row(2), kMainRow2);
    EXPECT_EQ(ed.redraw.redraw_level, redraw_all);
}

TEST_F(StatusLine, HelpBelowTheRuler) {
    run.settings.config.default_ruler = kYes;
    ASSERT_TRUE(run_with_keys(help_screens, "k "));
    // The ruler keeps row 1, so the whole help moves down one row: row 2 becomes 3 and the rule
    // moves from 10 to 11.
    EXPECT_EQ(run.row(3), kBlocksRow2);
    EXPECT_EQ(run.row(11), std::string(80, '-'));
}

TEST_F(StatusLine, MemoryReportFigures) {
    struct Case {
        const char* name;
        std::string text;
        bool lf_text;
        uint8_t mode;
        std::string figures;
    };
    // "ab c\rd" has 6 characters but uses 5 bytes, as the blank is packed. As a file it has 7
    // bytes with CR LF and 6 with LF alone; mode W counts 7 even for an LF text. Free is 65531
    // less the memory used.
    const Case cases[] = {
        {"empty text", "", false, 'A', "File size: 0         Memory used: 0         Free: 65531"},
        {"CR LF text", "ab c\rd", false, 'A',
         "File size: 7         Memory used: 5         Free: 65526"},
        {"LF text", "ab c\rd", true, 'A',
         "File size: 6         Memory used: 5         Free: 65526"},
        {"LF text in mode W", "ab c\rd", true, 'W',
         "File size: 7         Memory used: 5         Free: 65526"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_raw_text(ed, c.text);
        f.lf_text = c.lf_text;
        f.file_mode = c.mode;
        ASSERT_TRUE(run_with_keys(memory_info, "xq "));
        // The row adds up to 80 columns for a JEX_VERSION of four characters: 28 + 4 + 4 + 44. A
        // longer version needs fewer blanks here.
        EXPECT_EQ(run.row(1), std::string(28, ' ') + "JEX " JEX_VERSION + std::string(44, ' '));
        EXPECT_EQ(run.row(2).substr(0, 12), std::string(12, ' '));
        EXPECT_EQ(run.row(2).substr(12, c.figures.size()), c.figures);
        EXPECT_EQ(run.row(3), std::string(80, '-'));
        EXPECT_EQ(ed.redraw.redraw_level, redraw_all);
    }
}

// Packed blanks and CR LF line ends make a file larger than the 64 KB that hold it: the size
// is shown whole, the largest with a sixth digit.
TEST_F(StatusLine, MemoryReportShowsTheTrueSizeOfALargeText) {
    struct Case {
        std::string text;
        std::string figures;
    } const cases[] = {
        {std::string(40000, '\r'), "File size: 80000     Memory used: 40000     Free: 25531"},
        {std::string(65531, '\xE1'), "File size: 131062     Memory used: 65531     Free: 0"},
    };
    for (const Case& c : cases) {
        set_raw_text(ed, c.text);
        f.lf_text = false;
        ASSERT_TRUE(run_with_keys(memory_info, " "));
        EXPECT_EQ(run.row(2).substr(12, c.figures.size()), c.figures);
    }
}

// A new terminal size while a help screen or the memory report waits: the repainted screen
// shows it again in the new width, the same wait takes the blank that ends it, and once it has
// ended a further new size shows the text.
TEST_F(StatusLine, HelpAndMemoryReportAreShownAgainAfterANewTerminalSize) {
    run.start(); // an empty text in the window
    const std::string main_rule =
        "-------------------(PRESS ESC, ^K, ^O, ^P, ^Q FOR SUBMENUS)---------------------";
    const std::string wide_rule(100, '-');
    struct Case {
        const char* name;
        void (*command)(Editor&);
        std::string keys; // typed before the size changes
        int row;
        std::string text;
        int rule_row;
        std::string rule;
    };
    const Case cases[] = {
        {"main screen", help_screens, "", 2, kMainRow2 + std::string(20, ' '), 10,
         main_rule + std::string(20, ' ')},
        {"page", help_screens, "k", 2, kBlocksRow2 + std::string(20, ' '), 10, wide_rule},
        {"memory report", memory_info, "", 1,
         std::string(28, ' ') + "JEX " JEX_VERSION + std::string(64, ' '), 3, wide_rule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int waits = 0;
        std::string shown, shown_rule;
        // Called when the command waits with no keys left. The first call changes the size and
        // queues an empty poll, so that the command can notice it without a key. The second finds
        // the screen drawn again, records it and types the blank that ends the wait.
        run.platform.when_waiting = [&] {
            if (waits++ == 0) { // the screen waits, and meanwhile the size changes
                run.platform.mode = {3, 100, 30};
                run.platform.resized = true;
                run.platform.type_empty_poll();
            } else if (waits == 2) {
                shown = run.row(c.row);
                shown_rule = run.row(c.rule_row);
                run.platform.type(" ");
            }
        };
        ASSERT_TRUE(run_with_keys(c.command, c.keys));
        // The hook refers to locals of this loop and must not outlive them.
        run.platform.when_waiting = nullptr;
        EXPECT_EQ(ed.cfg.screen_columns, 100);
        EXPECT_EQ(shown, c.text);
        EXPECT_EQ(shown_rule, c.rule);

        // The command has ended, so this size change is handled while get_key waits. The text is
        // empty, so the row must come out blank at the new width, with nothing of the help or
        // report left.
        run.platform.mode = {3, 90, 30};
        run.platform.resized = true;
        run.platform.type_empty_poll();
        run.platform.type("z");
        EXPECT_EQ(get_key(ed), 'z');
        EXPECT_EQ(run.row(c.row), std::string(90, ' '));
    }
}

TEST_F(StatusLine, PageLength) {
    struct Case {
        std::string answer;
        uint8_t live_before, live_after;
        ErrorCode error;
    };
    // 300 does not fit the 8-bit length; like a letter, it gives an error and leaves the length in
    // force unchanged.
    const Case cases[] = {
        {"12\r", 56, 12, error_none},     {"0\r", 56, 0, error_none},
        {"300\r", 20, 20, error_general}, {"x\r", 20, 20, error_general},
        {"\r", 20, 56, error_none}, // the configured length, not the one in force
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ed.live_page_length = c.live_before;
        ed.error = error_none;
        ASSERT_TRUE(run_with_keys(page_length, c.answer));
        EXPECT_EQ(ed.live_page_length, c.live_after);
        EXPECT_EQ(ed.error, c.error);
    }
    EXPECT_EQ(run.row(1).substr(0, 13), "Page length: ");
}

// On a screen narrower than 79 columns the status words stand at the end of the status line,
// its last column free, over whatever was there; afterwards the line is as it was.
TEST(StatusWords, OnANarrowScreenAtTheEndOverWhatComesBackAfterwards) {
    for (const uint8_t columns : {uint8_t(78), uint8_t(60), uint8_t(40)}) {
        SCOPED_TRACE(int(columns));
        EditorRun run(columns);
        run.platform.write_file("notes.txt", ".abc.abc\r\n");
        run.start("notes.txt");
        const std::string before = run.row(0);
        ASSERT_EQ(before.size(), columns);

        // ^Q waits for its key, then ^QR goes to the top, where the cursor is.
        std::string waiting;
        int cursor_col = 0;
        run.platform.when_waiting = [&] {
            // Acts on the first wait alone; at the next one the script stays empty and resume
            // returns.
            if (!waiting.empty()) return;
            waiting = run.row(0);
            cursor_col = run.platform.cursor_col;
            run.platform.type("R");
        };
        run.platform.type(ctrl('Q'));
        run.resume();
        // The three characters of the word end one column before the edge, and the cursor waits in
        // that free column.
        EXPECT_EQ(waiting.substr(columns - 4), " ^Q ");
        EXPECT_EQ(waiting.substr(0, columns - 4), before.substr(0, columns - 4));
        EXPECT_EQ(cursor_col, columns - 1);
        // The part covered by the word must come back exactly, whichever field it was.
        EXPECT_EQ(run.row(0), before);

        std::string asked;
        run.platform.when_waiting = [&] {
            if (asked.empty()) {
                asked = run.row(0);
                // y replaces the first match and ESC stops at the second, hence ".xyz.abc".
                run.platform.type("y\x1b");
            }
        };
        run.platform.type(ctrl('Q') + "Aabc\rxyz\r");
        run.resume();
        run.platform.when_waiting = nullptr;
        // Twelve characters and the free column: at 60 columns the question starts at column 47.
        EXPECT_EQ(asked.substr(columns - 13), "Chg (Y/N,*)? ");
        EXPECT_EQ(run.text(), ".xyz.abc\r");
        EXPECT_EQ(run.row(0).find("Chg"), std::string::npos);
        // The fields further right may have changed with the cursor, so just " notes.txt  /A" is
        // compared.
        EXPECT_EQ(run.row(0).substr(0, 14), before.substr(0, 14)); // the name and mode
    }
}

// From 79 columns on they keep column 67.
TEST(StatusWords, From79ColumnsOnAtColumn67) {
    EditorRun run(79);
    run.start();
    run.platform.type(ctrl('K'));
    run.resume();
    // At 79 columns the twelve-column field from 67 just fits, ending at the last column, 78. The
    // word is padded with blanks to that width, and the cursor stands right behind its three
    // characters, at column 70.
    EXPECT_EQ(run.row(0).substr(67), " ^K         ");
    EXPECT_EQ(run.platform.cursor_col, 70);
}

} // namespace
} // namespace jex::test
