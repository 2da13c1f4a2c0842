// The window split with its frozen picture, zap, the 43-line mode, the ruler toggle, the display
// switches, and a new geometry after the terminal was resized.
#include "editor/screen/window.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/screen/screen_update.h"
#include "editor/text/cursor_movement.h"
#include "tests/support/editor_harness.h"

namespace jex::test {
namespace {

const std::string kEsc = "\x1b";
const std::string kRule(80, '-');

std::string line_text(int i) {
    return "line" + std::string(i < 10 ? "0" : "") + std::to_string(i);
}

std::string lines(int first, int last) {
    std::string s;
    for (int i = first; i <= last; ++i) s += line_text(i) + "\r";
    return s;
}

class Window : public ::testing::Test {
  protected:
    EditorRun run;
    Editor& ed = run.ed();

    std::string sent() const {
        return std::string(run.platform.terminal.begin(), run.platform.terminal.end());
    }
    // Starts on a text of 40 lines with the cursor on line `line` of the window's rows.
    void start_on_line(int line) {
        run.platform.write_file("lines.txt", lines(1, 40));
        run.start(" lines.txt");
        for (int i = 1; i < line; ++i) cursor_down(ed);
    }
    void keys(const std::string& k) {
        run.platform.type(k);
        run.resume();
    }
    // Row `row` shows line `line` (as its first characters).
    void expect_line(int row, int line) {
        EXPECT_EQ(run.row(row).substr(0, 6), line_text(line)) << "row " << row;
    }
};

TEST_F(Window, SplitFreezesThePictureBelowTheBorder) {
    start_on_line(5);
    keys("\x0fW");
    EXPECT_TRUE(ed.display.window_split);
    EXPECT_EQ(ed.cfg.screen_lines, 12);
    EXPECT_EQ(ed.active.cursor_row, 1);
    for (int row = 1; row <= 12; ++row) expect_line(row, row + 4);
    EXPECT_EQ(run.row(13), kRule);
    for (int row = 14; row <= 24; ++row) expect_line(row, row - 9);
    EXPECT_EQ(run.text(), lines(1, 40)); // the text is as it was

    // Editing goes on above the border; the frozen rows stay.
    keys(std::string(20, '\x18')); // down to line 25, which the window shows on row 12
    expect_line(1, 14);
    expect_line(12, 25);
    EXPECT_EQ(run.row(13), kRule);
    expect_line(14, 5);

    keys("\x0fW");
    EXPECT_FALSE(ed.display.window_split);
    EXPECT_EQ(ed.cfg.screen_lines, 24);
    expect_line(13, 26);
    expect_line(24, 37);
}

TEST_F(Window, SplitBelowTheRulerPutsTheBorderOnTheSameScreenRow) {
    run.settings.config.default_ruler = kYes;
    start_on_line(5);
    keys("\x0fW");
    EXPECT_EQ(ed.cfg.screen_lines, 11);
    expect_line(2, 5);
    expect_line(12, 15);
    EXPECT_EQ(run.row(13), kRule);
    expect_line(14, 5);
    expect_line(24, 15);
    EXPECT_EQ(run.row(1).substr(0, 6), "[----T"); // the ruler (variable tabs in mode A)
}

TEST_F(Window, SplitRefusedOnAWindowOfFewerThanFourteenLines) {
    run.settings.config.ibm_pc = kNo;
    run.settings.config.screen_lines = 13;
    start_on_line(1);
    run.platform.terminal.clear();
    keys("\x0fW ");
    EXPECT_FALSE(ed.display.window_split);
    EXPECT_EQ(ed.cfg.screen_lines, 13);
    EXPECT_NE(sent().find("[[[ Error ]]]"), std::string::npos);
    EXPECT_EQ(run.text(), lines(1, 40));
}

TEST_F(Window, ZapBlanksTheScreenAndEndsASplit) {
    start_on_line(3);
    run.platform.type("x");
    EXPECT_THROW(zap_screen(ed), ScriptFinished);
    for (const int row : {0, 1, 24}) EXPECT_EQ(run.row(row), std::string(80, ' '));
    EXPECT_EQ(run.platform.cursor_row, 26); // below the screen

    keys("\x0fW\x0fZ\x1b");
    EXPECT_FALSE(ed.display.window_split);
    EXPECT_EQ(ed.cfg.screen_lines, 24);
    EXPECT_EQ(run.row(0).substr(0, 15), " lines.txt  /A ");
    expect_line(1, 3);
    expect_line(13, 15);
    expect_line(24, 26);
}

TEST_F(Window, ZapScreenStaysBlankAfterANewTerminalSize) {
    start_on_line(3);
    run.platform.mode = {3, 100, 30};
    run.platform.resized = true;
    run.platform.type_empty_poll(); // the editor waits, and meanwhile the size changes
    run.platform.type("x");         // not a key that ends the zap
    EXPECT_THROW(zap_screen(ed), ScriptFinished);
    EXPECT_EQ(ed.cfg.screen_columns, 100);
    for (const int row : {0, 1, 29}) EXPECT_EQ(run.row(row), std::string(100, ' '));
    EXPECT_EQ(run.platform.cursor_row, 31); // below the screen
}

TEST_F(Window, RulerToggleKeepsTheTextOnItsScreenRows) {
    run.settings.config.ibm_pc = kNo;
    start_on_line(5);
    settle_view(ed);
    ed.redraw.redraw_level = redraw_none;

    // Cursor on window row 5: only the ruler is drawn.
    run.platform.terminal.clear();
    toggle_ruler(ed);
    EXPECT_EQ(ed.cfg.screen_lines, 23);
    EXPECT_EQ(ed.active.cursor_row, 4);
    EXPECT_EQ(ed.redraw.redraw_level, redraw_none);
    EXPECT_EQ(sent().find(kEsc + "[02;01H"), 0u);
    EXPECT_NE(sent().find("[----T----"), std::string::npos);
    EXPECT_EQ(sent().find(kEsc + "[03;01H"), std::string::npos);

    // Hidden again with text above to fill row 1: only row 1 is drawn.
    run.platform.terminal.clear();
    toggle_ruler(ed);
    EXPECT_EQ(ed.cfg.screen_lines, 24);
    EXPECT_EQ(ed.active.cursor_row, 5);
    EXPECT_EQ(sent(), kEsc + "[02;01Hline01<" + kEsc + "[0K");
}

TEST_F(Window, RulerToggleOnTheTopRowRedrawsTheWindow) {
    start_on_line(1);
    settle_view(ed);
    ed.redraw.redraw_level = redraw_none;
    toggle_ruler(ed);
    EXPECT_EQ(ed.active.cursor_row, 1);
    EXPECT_EQ(ed.redraw.redraw_level, redraw_all);
    ed.redraw.redraw_level = redraw_none;
    // Hidden with too few lines above the cursor: the whole window again.
    toggle_ruler(ed);
    EXPECT_EQ(ed.active.cursor_row, 2);
    EXPECT_EQ(ed.redraw.redraw_level, redraw_all);
    settle_view(ed);
    EXPECT_EQ(ed.active.cursor_row, 1);
}

// The platform reports the terminal's own height again once the mode is set.
struct EgaPlatform : TestPlatform {
    using TestPlatform::TestPlatform;
    void set_video_mode(uint8_t m) override {
        TestPlatform::set_video_mode(m);
        mode.rows = terminal_rows;
    }
};

struct TallScreen {
    EgaPlatform platform{80, 50};
    SettingsImage settings = shipped_settings();
    Editor ed{platform, settings};
    TallScreen() {
        ed.display.bottom_row = 49;
        ed.cfg.screen_lines = 49;
    }
};

TEST(FortyThreeLines, AltETwiceOnATallTerminal) {
    TallScreen s;
    s.ed.cfg.block_cursor = kYes;
    toggle_43_lines(s.ed);
    EXPECT_EQ(s.ed.error, error_none);
    EXPECT_EQ(s.ed.display.bottom_row, 42);
    EXPECT_EQ(s.ed.cfg.screen_lines, 42);
    EXPECT_EQ(s.platform.mode.rows, 43);
    EXPECT_EQ(s.platform.cursor_end, 9);
    EXPECT_EQ(s.ed.redraw.redraw_level, redraw_all);

    toggle_43_lines(s.ed);
    EXPECT_EQ(s.ed.display.bottom_row, 49);
    EXPECT_EQ(s.ed.cfg.screen_lines, 49);
    EXPECT_EQ(s.platform.mode.mode, 2);
    EXPECT_EQ(s.platform.cursor_start, 1);
    EXPECT_EQ(s.platform.cursor_end, 13); // a block cursor

    s.ed.cfg.block_cursor = kNo;
    s.ed.cfg.default_ruler = kYes;
    toggle_43_lines(s.ed);
    toggle_43_lines(s.ed);
    EXPECT_EQ(s.platform.cursor_end, 2);
    EXPECT_EQ(s.ed.cfg.screen_lines, 48); // one row for the ruler
}

TEST_F(Window, AltERefusedOnA25RowTerminalAndOnTheTerminalDevice) {
    start_on_line(1);
    run.platform.type_key(0x92);
    run.platform.type(" ");
    run.resume();
    EXPECT_EQ(ed.display.bottom_row, 24);
    EXPECT_EQ(ed.cfg.screen_lines, 24);
    EXPECT_EQ(run.platform.mode.rows, 25);

    ed.error = error_none;
    run.settings.config.ibm_pc = kNo;
    toggle_43_lines(ed);
    EXPECT_EQ(ed.error, error_invalid_key);
    EXPECT_EQ(ed.display.bottom_row, 24);
}

TEST_F(Window, AltEThroughEscEscEndsASplit) {
    EditorRun tall(80, 50);
    tall.platform.write_file("lines.txt", lines(1, 60));
    tall.platform.type("\x0fW\x1b\x1b"
                       "e");
    tall.start(" lines.txt");
    EXPECT_FALSE(tall.ed().display.window_split);
    EXPECT_EQ(tall.ed().display.bottom_row, 42);
    EXPECT_EQ(tall.ed().cfg.screen_lines, 42);
    EXPECT_EQ(tall.row(42).substr(0, 6), "line42");
}

TEST_F(Window, InsertHardReturnAndHyphenationSwitches) {
    start_on_line(1);
    run.platform.type_key(0xD2); // Ins
    run.resume();
    EXPECT_EQ(ed.cfg.default_insert, kYes);
    EXPECT_EQ(run.row(0).substr(51, 3), "INS");
    keys("\x16"); // ^V
    EXPECT_EQ(ed.cfg.default_insert, kNo);
    EXPECT_EQ(run.row(0).substr(51, 3), "   ");

    EXPECT_EQ(run.row(1).substr(0, 7), "line01<");
    keys("\x0f"
         "d");
    EXPECT_EQ(ed.active.hard_cr_display, kNo);
    EXPECT_EQ(run.row(1).substr(0, 7), "line01 ");

    keys("\x0fH");
    EXPECT_EQ(ed.cfg.hyphenation_enabled, kNo);
    keys("\x0f\x08");
    EXPECT_EQ(ed.cfg.hyphenation_enabled, kYes);
}

TEST_F(Window, ResizeTakesTheNewGeometryAndRedraws) {
    start_on_line(20);
    keys("\x0fW");
    run.platform.mode = {3, 100, 15};
    apply_resize(ed);
    EXPECT_EQ(ed.cfg.screen_columns, 100);
    EXPECT_EQ(ed.display.bottom_row, 14);
    EXPECT_EQ(ed.cfg.screen_lines, 14);
    EXPECT_FALSE(ed.display.window_split);
    EXPECT_EQ(ed.active.cursor_row, 1);
    EXPECT_EQ(run.row(0).substr(0, 15), " lines.txt  /A ");
    EXPECT_EQ(run.row(0).substr(80), std::string(20, ' '));
    expect_line(1, 20);
    expect_line(14, 33);
    EXPECT_EQ(run.row(1).substr(6), "<" + std::string(93, ' '));

    // The terminal device keeps its configured size.
    run.settings.config.ibm_pc = kNo;
    run.platform.mode = {3, 120, 40};
    apply_resize(ed);
    EXPECT_EQ(ed.cfg.screen_columns, 100);
    EXPECT_EQ(ed.display.bottom_row, 14);
}

} // namespace
} // namespace jex::test
