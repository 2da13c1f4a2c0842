// Word wrap at the right margin, the fill up to the left margin, and the margin commands ^OL,
// ^OR and ^OX.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "editor/format/margins.h"
#include "tests/support/text_session.h"

namespace jex {
namespace {

using test::ctrl;
using test::TextSession;

const std::string a64(64, 'a');

// An editor in insert mode with the shipped document margins 1 and 70.
struct Typing : TextSession {
    Typing() {
        ed().cfg.default_insert = kYes;
        EXPECT_EQ(file().left_margin, 1);
        EXPECT_EQ(file().right_margin, 70);
    }
};

TEST(WordWrap, AWordPastTheMarginGoesToTheNextLine) {
    Typing s;
    s.text(a64 + " bcde|");
    s.keys("f"); // column 70: still inside
    EXPECT_EQ(s.marked(), a64 + " bcdef|");
    s.keys("g"); // column 71
    EXPECT_EQ(s.marked(), a64 + " \rbcdefg|");
    EXPECT_EQ(s.file().line_number, 2);
    EXPECT_EQ(s.file().cursor_col, 7);
    EXPECT_EQ(s.ed().error, error_none);

    // The carried word starts at the left margin; the blanks stay behind on the first line.
    Typing m;
    m.file().left_margin = 5;
    m.text(a64.substr(0, 62) + "   bcdef|");
    m.keys("g");
    EXPECT_EQ(m.marked(), a64.substr(0, 62) + "   \r    bcdefg|");
    EXPECT_EQ(m.file().cursor_col, 11);
}

TEST(WordWrap, AHyphenBeforeTheMarginTakesTheBreak) {
    const std::string a60(60, 'a');
    Typing s;
    s.text(a60 + " well-know|");
    s.keys("n");
    EXPECT_EQ(s.marked(), a60 + " well- \rknown|");

    Typing blank; // a hyphen that already has a blank behind it breaks there
    blank.text(a60 + " well- kno|");
    blank.keys("w");
    EXPECT_EQ(blank.marked(), a60 + " well- \rknow|");
}

TEST(WordWrap, NoRoomToBreakCannotReformat) {
    Typing s;
    s.text(std::string(70, 'x') + "|");
    s.keys("y");
    EXPECT_EQ(s.ed().error, error_cannot_reformat);
    EXPECT_NE(s.row(1).find("Cannot Reformat"), std::string::npos);
    EXPECT_EQ(s.run.text(), std::string(70, 'x') + "y"); // the typed character stays
    EXPECT_EQ(s.marked(), "|" + std::string(70, 'x') + "y");

    Typing margin; // the only blank lies left of the left margin
    margin.file().left_margin = 10;
    margin.text("abcd " + std::string(65, 'x') + "|");
    margin.keys("y");
    EXPECT_EQ(margin.ed().error, error_cannot_reformat);
    EXPECT_EQ(margin.shown_error(), "Cannot Reformat");
    EXPECT_EQ(margin.marked(), "abcd |" + std::string(65, 'x') + "y");
}

TEST(WordWrap, ControlCharactersTakeNoRoom) {
    Typing s;
    s.text("\x04" + a64 + " bcde|"); // a printer code at the start of the line
    s.keys("f");                     // text column 71, but the code takes no room
    EXPECT_EQ(s.ed().error, error_none);
    EXPECT_EQ(s.file().line_number, 1);
    EXPECT_EQ(s.marked(), "\x04" + a64 + " bcdef|");
    s.keys("g");
    EXPECT_EQ(s.marked(), "\x04" + a64 + " \rbcdefg|");
}

TEST(WordWrap, BlanksNeverWrap) {
    Typing s;
    s.text(a64 + " bcdef|");
    s.keys("  ");
    EXPECT_EQ(s.marked(), a64 + " bcdef  |");
    EXPECT_EQ(s.ed().error, error_none);

    Typing off; // no right margin, no wrap
    off.file().right_margin = 1;
    off.text(std::string(100, 'x') + "|");
    off.keys("y");
    EXPECT_EQ(off.ed().error, error_none);
    EXPECT_EQ(off.file().line_number, 1);
    EXPECT_EQ(off.marked(), std::string(100, 'x') + "y|");
}

TEST(WordWrap, DoubleSpacingPutsALineWithOneBlankBetweenTheParts) {
    Typing s;
    s.file().double_spacing = kYes;
    s.text(a64 + " bcdef|");
    s.keys("g");
    EXPECT_EQ(s.marked(), a64 + " \r \rbcdefg|");
    EXPECT_EQ(s.file().line_number, 3);
}

TEST(WordWrap, LeftMarginFillBeforeTheFirstCharacter) {
    Typing s;
    s.file().left_margin = 10;
    s.text("|");
    s.keys("w");
    EXPECT_EQ(s.marked(), std::string(9, ' ') + "w|");
    EXPECT_EQ(s.file().cursor_col, 11);
}

// The margins the ruler shows: the text columns of its [ and ] marks, 0 for a mark not shown.
std::pair<int, int> ruler_margins(TextSession& s) {
    const std::string ruler = s.row(1);
    return {int(ruler.find('[') + 1), int(ruler.find(']') + 1)};
}

TEST(Margins, SetLeftAndRightMargins) {
    TextSession s;
    s.ed().cfg.default_ruler = kYes;
    s.text(std::string(11, 'x') + "|"); // column 12
    s.keys(ctrl('O') + "l" + "\r");     // an empty reply takes the cursor's column
    EXPECT_EQ(s.file().left_margin, 12);
    EXPECT_EQ(ruler_margins(s), std::make_pair(12, 70));
    s.keys(ctrl('O') + ctrl('L') + "20\r");
    EXPECT_EQ(s.file().left_margin, 20);
    s.keys(ctrl('O') + "r" + "60\r");
    EXPECT_EQ(s.file().right_margin, 60);
    EXPECT_EQ(ruler_margins(s), std::make_pair(20, 60));
    s.keys(ctrl('O') + "R" + "5\r"); // not right of the left margin: the left margin goes
    EXPECT_EQ(s.file().left_margin, 1);
    EXPECT_EQ(s.file().right_margin, 5);
    EXPECT_EQ(ruler_margins(s), std::make_pair(1, 5));
    EXPECT_EQ(s.ed().error, error_none);
    EXPECT_EQ(s.shown_error(), "");
}

TEST(Margins, BadRepliesAndModeNSayError) {
    struct Case {
        std::string keys;
        uint8_t mode;
    };
    const Case cases[] = {
        {ctrl('O') + "L" + "70\r", 'A'},  // not left of the right margin
        {ctrl('O') + "L" + "0\r", 'A'},   // columns count from 1
        {ctrl('O') + "L" + "abc\r", 'A'}, // not a number
        {ctrl('O') + "L" + "256\r", 'A'}, {ctrl('O') + "R" + "0\r", 'A'},
        {ctrl('O') + "R" + "x\r", 'A'},   {ctrl('O') + "L", 'N'},
        {ctrl('O') + "R", 'N'},
    };
    for (const Case& c : cases) {
        TextSession s;
        s.ed().active.file_mode = c.mode;
        s.text("|");
        s.keys(c.keys);
        EXPECT_EQ(s.ed().error, error_general) << c.keys;
        EXPECT_EQ(s.shown_error(), "Error") << c.keys;
        EXPECT_EQ(s.file().left_margin, 1) << c.keys;
        EXPECT_EQ(s.file().right_margin, 70) << c.keys;
    }
}

TEST(Margins, ReleaseAndRestore) {
    TextSession s;
    s.file().left_margin = 10;
    s.file().right_margin = 60;
    s.text("|");
    s.keys(ctrl('O') + "x");
    EXPECT_EQ(s.file().left_margin, 1);
    EXPECT_EQ(s.file().right_margin, 1);
    EXPECT_EQ(s.row(0).substr(60, 3), "MR ");
    s.keys(ctrl('O') + ctrl('X'));
    EXPECT_EQ(s.file().left_margin, 10);
    EXPECT_EQ(s.file().right_margin, 60);
    EXPECT_EQ(s.file().held_right_margin, 1);
    EXPECT_EQ(s.row(0).substr(60, 3), "   ");

    // Setting a margin ends the release first.
    s.keys(ctrl('O') + "X" + ctrl('O') + "L" + "20\r");
    EXPECT_EQ(s.file().left_margin, 20);
    EXPECT_EQ(s.file().right_margin, 60);
    EXPECT_EQ(s.file().held_left_margin, 1);
    EXPECT_EQ(s.file().held_right_margin, 1);
}

TEST(Margins, LineMeasure) {
    TextSession s;
    s.text("a\x01\tb\x1A|\x04\rx");
    EXPECT_EQ(control_count(s.ed()), 3); // 01h, 1Ah and the 04h at the cursor; not the TAB
    s.text("ab|\rx");
    EXPECT_EQ(control_count(s.ed()), 0);
    s.file().right_margin = 250; // the 8-bit sum 250 + 1 + 5 must not wrap to a small limit
    s.text("\x01\x01\x01\x01\x01" + std::string(10, 'x') + "|");
    s.file().cursor_col = 16;
    EXPECT_FALSE(past_right_margin(s.ed()));
    s.file().right_margin = 5;
    EXPECT_TRUE(past_right_margin(s.ed()));
}

} // namespace
} // namespace jex
