// Centring (^OC) and flush right (^OF) between the margins and the double-spacing switch
// (^OS); the case toggle's cases are in tests/cases/case-toggle/.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/text_session.h"

namespace jex {
namespace {

using test::ctrl;
using test::TextSession;

const std::string kCenter = ctrl('O') + "c";
const std::string kFlush = ctrl('O') + ctrl('F');

std::string blanks(int n) {
    return std::string(size_t(n), ' ');
}

// The text with packed bytes expanded and '|' at the cursor.
std::string cursor_text(const Editor& ed) {
    std::string out;
    for (const std::string& raw : {test::raw_before(ed), std::string("|"), test::raw_after(ed)})
        for (const char c : raw) {
            out += char(c & 0x7F);
            if (uint8_t(c) & 0x80) out += ' ';
        }
    return out;
}

struct Margins : TextSession {
    Margins(uint8_t left, uint8_t right) {
        file().left_margin = left;
        file().right_margin = right;
    }
};

// The cases of plain lines are in tests/cases/centre-and-flush/; a control byte reads better
// here.
TEST(CenterAndFlush, AControlCharacterTakesNoRoom) {
    struct Case {
        const char* what;
        uint8_t left, right;
        std::string line;     // marked text of the cursor's line
        std::string centered; // the line after ^OC, the cursor at its end
        std::string flushed;  // after ^OF
    };
    const Case cases[] = {
        {"a control character takes no room", 1, 10,
         "|ab\x04"
         "cd",
         blanks(3) + "ab\x04"
                     "cd",
         blanks(6) + "ab\x04"
                     "cd"},
    };
    for (const Case& c : cases) {
        for (const bool flush : {false, true}) {
            Margins s(c.left, c.right);
            s.text("above\r" + c.line + "\rbelow");
            s.keys(flush ? kFlush : kCenter);
            EXPECT_EQ(cursor_text(s.ed()),
                      "above\r" + (flush ? c.flushed : c.centered) + "|\rbelow")
                << c.what << (flush ? " (flush)" : " (centre)");
            EXPECT_EQ(s.ed().error, error_none) << c.what;
            EXPECT_EQ(s.shown_error(), "") << c.what;
        }
    }
}

TEST(CenterAndFlush, LinesThatCannotBePlaced) {
    for (const std::string& keys : {kCenter, kFlush}) {
        Margins wide(1, 70); // one column too wide: the blanks around it are gone all the same
        wide.text("|  " + std::string(71, 'w') + "  \rnext");
        wide.keys(keys);
        EXPECT_EQ(wide.ed().error, error_cannot_reformat);
        EXPECT_EQ(wide.shown_error(), "Cannot Reformat");
        EXPECT_EQ(wide.run.text(), std::string(71, 'w') + "\rnext");

        Margins blank(1, 70); // a line of blanks becomes empty
        blank.text("a\r  \t |\rb");
        blank.keys(keys);
        EXPECT_EQ(cursor_text(blank.ed()), "a\r|\rb");
        EXPECT_EQ(blank.ed().error, error_none);

        Margins off(1, 1); // no right margin: nothing happens
        off.text("  x|  ");
        off.keys(keys);
        EXPECT_EQ(cursor_text(off.ed()), "  x|  ");
        EXPECT_EQ(off.ed().error, error_none);
    }
}

TEST(DoubleSpacing, SwitchesTheFlagAndTheLineEnds) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    s.text("ab|cd");
    s.keys(ctrl('O') + "s");
    EXPECT_EQ(s.file().double_spacing, kYes);
    EXPECT_EQ(s.row(0).substr(56, 3), "DS ");
    EXPECT_EQ(cursor_text(s.ed()), "ab|cd"); // the text is not changed at once

    s.keys("\r"); // the Return key ends the line twice
    EXPECT_EQ(cursor_text(s.ed()), "ab\r\r|cd");
    s.keys(ctrl('N')); // ^N puts a filler line holding one blank behind its line end
    EXPECT_EQ(cursor_text(s.ed()), "ab\r\r|\r \rcd");

    s.keys(ctrl('O') + ctrl('S'));
    EXPECT_EQ(s.file().double_spacing, kNo);
    EXPECT_EQ(s.row(0).substr(56, 3), "   ");
    s.keys("\r");
    EXPECT_EQ(cursor_text(s.ed()), "ab\r\r\r|\r \rcd");
}

} // namespace
} // namespace jex
