// Insertion, deletion and undelete through the command loop: typing in both modes, ^P codes,
// the line-end keys, the deletions and what the undelete history gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/text_session.h"

namespace jex {
namespace {

using test::ctrl;
using test::TextSession;

const std::string kDel = "\xD3", kDown = "\xD0";

struct EditCase {
    const char* before;
    std::string keys;
    const char* after;
};

// Each case in a fresh editor; `insert` chooses the mode, `mode` the file mode letter.
void expect_edits(const EditCase* begin, const EditCase* end, bool insert, uint8_t mode = 'A') {
    for (const EditCase* c = begin; c != end; ++c) {
        TextSession s;
        s.ed().cfg.default_insert = insert ? kYes : kNo;
        s.ed().active.file_mode = mode;
        s.text(c->before);
        s.keys(c->keys);
        EXPECT_EQ(s.marked(), c->after) << "from " << c->before;
        EXPECT_EQ(s.ed().error, error_none) << "from " << c->before;
    }
}

TEST(Editing, OverwriteReplacesTheCharacterAtTheCursor) {
    const EditCase cases[] = {
        {"a|bc", "x", "ax|c"},
        {"ab|", "xy", "abxy|"},       // at the end of the text the line grows
        {"ab|\rcd", "x", "abx|\rcd"}, // and at a line end
        {"a|\tb", "x", "ax|b"},       // a TAB is replaced like any character
        {"|a~b", "x", "x| b"},        // a packed character goes, its space stays
    };
    expect_edits(std::begin(cases), std::end(cases), false);
}

TEST(Editing, InsertPutsTheCharacterBeforeTheCursor) {
    const EditCase cases[] = {
        {"a|bc", "xy", "axy|bc"},        {"|", "a b", "a b|"},
        {"ab|\rcd", "\r", "ab\r|\rcd"},  {"ab|cd", "\r", "ab\r|cd"},
        {"ab|cd", ctrl('N'), "ab|\rcd"},
    };
    expect_edits(std::begin(cases), std::end(cases), true);
}

TEST(Editing, NewLineOnTheBottomRowScrollsTheWindow) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    s.text(test::numbered_lines(23) + "line24|\rmore");
    ASSERT_EQ(s.file().cursor_row, 24);
    s.keys("\rxy");
    EXPECT_EQ(s.file().line_number, 25);
    EXPECT_EQ(s.file().cursor_row, 24);
    EXPECT_EQ(s.row(1).substr(0, 6), "line2<");
    EXPECT_EQ(s.row(23).substr(0, 7), "line24<");
    EXPECT_EQ(s.row(24).substr(0, 3), "xy<");
}

TEST(Editing, TypingLeftOfTheLeftMarginFillsUpToIt) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    s.file().left_margin = 5;
    s.text("|");
    s.keys("a");
    EXPECT_EQ(s.marked(), "    a|");
    EXPECT_EQ(s.file().cursor_col, 6);

    // In overwrite mode the cursor first moves along the line; only a short line grows.
    s.ed().cfg.default_insert = kNo;
    s.text("|abcdef");
    s.keys("x");
    EXPECT_EQ(s.marked(), "abcdx|f");
    s.text("ab|");
    s.keys("x");
    EXPECT_EQ(s.marked(), "ab  x|");
}

TEST(Editing, CodeInsertion) {
    const EditCase cases[] = {
        {"a|b", ctrl('P') + " ", "a|b"}, // space cancels
        {"a|b", ctrl('P') + "z", "a@|b"},    {"a|b", ctrl('P') + ctrl('Z'), "a@|b"},
        {"a|b", ctrl('P') + "H", "a\x08|b"}, // a backspace code for the printer
        {"a|b", ctrl('P') + "m", "a\r|b"},   {"a|b", ctrl('P') + "i", "a\t|b"},
        {"a|b", ctrl('P') + "[", "a\x1B|b"},
    };
    expect_edits(std::begin(cases), std::end(cases), true);

    // Code insertion follows the mode: in overwrite mode the code takes the next character's
    // place, and a TAB from ^PI is a TAB even with variable tabs on.
    TextSession s;
    s.text("a|bc");
    ASSERT_NE(s.file().variable_tabs_on, kNo);
    s.keys(ctrl('P') + "B" + "\x1B"); // refused: the block marker code
    EXPECT_EQ(s.marked(), "a|bc");
    s.keys(ctrl('P') + "I");
    EXPECT_EQ(s.marked(), "a\t|c");
    s.keys(ctrl('P') + "A");
    EXPECT_EQ(s.marked(), "a\t\x01|");
}

TEST(Editing, RefusedKeysSayInvalidKey) {
    const std::string refused[] = {
        ctrl('P') + "1",     ctrl('P') + "B",     ctrl('P') + ctrl('B'), ctrl('P') + "\xD3",
        std::string("\x1D"), std::string("\x1F"), std::string("\xBB"), // ^], ^_, F1
    };
    for (const std::string& keys : refused) {
        TextSession s;
        s.text("a|b");
        s.keys(keys);
        EXPECT_EQ(s.ed().error, error_invalid_key) << int(uint8_t(keys.back()));
        EXPECT_NE(s.row(1).find("Invalid Key"), std::string::npos);
        EXPECT_EQ(s.marked(), "a|b");
    }
}

TEST(Editing, UndeleteCharacter) {
    const EditCase cases[] = {
        {"|abc", ctrl('G') + ctrl('G') + ctrl('G') + ctrl('U') + ctrl('U') + ctrl('U'), "|abc"},
        {"|a~b", ctrl('G'), "| b"},
        {"|a~b", ctrl('G') + ctrl('U'), "|a b"},
        {"ab|\rcd", ctrl('G') + ctrl('U'), "ab|\rcd"},
    };
    expect_edits(std::begin(cases), std::end(cases), false);

    // A run of Del keeps only the last character it deleted.
    TextSession s;
    s.text("ab|");
    s.keys(kDel + kDel);
    EXPECT_EQ(s.marked(), "|");
    s.keys(ctrl('U'));
    EXPECT_EQ(s.marked(), "|a");
    s.keys(ctrl('U'));
    EXPECT_EQ(s.marked().size(), 3u);
    EXPECT_NE(s.marked()[1], 'b');
}

// ^QU brings back exactly the text the last ^Y, ^QY or ^Q Del removed, after the cursor
// wherever it now stands, while those bytes lie intact in the free area; otherwise it inserts
// nothing and rings the bell.
TEST(Editing, UndeleteLine) {
    const std::string kUndeleteLine = ctrl('Q') + "u", kRight = "\xCD", kLeft = "\xCB";
    struct Case {
        const char* name;
        const char* before;
        std::string keys;
        const char* after;
        bool bell;
    } const cases[] = {
        {"^Y on a line reached by moving down", "|one\rtwo\rthree", kDown + ctrl('Y'),
         "one\r|two\rthree", false},
        {"^Y inside the line", "|one\rtwo\rthree", kDown + kRight + kRight + ctrl('Y'),
         "one\r|two\rthree", false},
        {"^Y on a line reached by moving up", "one\rtwo\r|three", "\xC8" + ctrl('Y'),
         "one\r|two\rthree", false},
        {"^Y on the first line", "o|ne\rtwo", ctrl('Y'), "|one\rtwo", false},
        {"^Y on the last line", "one\rt|wo", ctrl('Y'), "one\r|two", false},
        {"^QY", "ab|cd\ref", ctrl('Q') + "y", "ab|cd\ref", false},
        {"^Q Del", "one\rtw|o\rthree", ctrl('Q') + kDel, "one\r|two\rthree", false},
        // The cursor moved on: the text comes back where it stands now.
        {"at the cursor after moving down", "|one\rtwo\rthree", ctrl('Y') + kDown,
         "two\r|one\rthree", false},
        {"after characters deleted since", "a\r|b\rcd", ctrl('Y') + ctrl('G'), "a\r|b\rd", false},
        {"after a packed character deleted since", "a\r|b\rc~d", ctrl('Y') + ctrl('G'), "a\r|b\r d",
         false},
        {"a deletion of nothing keeps the last one", "one\r|two\rthree",
         ctrl('Y') + ctrl('Q') + "d" + ctrl('Q') + "y", "one\rthree|two\r", false},
        // Moving left copies text over the deleted line.
        {"overwritten by a move to the left", "one\r|two\rthree", ctrl('Y') + kLeft, "one|\rthree",
         true},
        {"only once", "one\r|two", ctrl('Y') + kUndeleteLine, "one\r|two", true},
        {"undeleted characters are no longer free", "one\r|two\rx", ctrl('Y') + ctrl('U'),
         "one\r|\rx", true},
        {"no line deleted", "|abc", ctrl('G'), "|bc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextSession s;
        s.ed().cfg.default_insert = kNo;
        s.text(c.before);
        s.keys(c.keys);
        s.run.platform.terminal.clear();
        s.keys(kUndeleteLine);
        EXPECT_EQ(s.marked(), c.after);
        const auto& sent = s.run.platform.terminal;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x07) != 0, c.bell);
        EXPECT_EQ(s.ed().error, error_none);
    }
}

TEST(Editing, UndeleteLineKeepsTheLineNumberAndTheCursorBeforeTheText) {
    TextSession s;
    s.text("one\rtw|o\rthree");
    s.keys(ctrl('Q') + kDel + ctrl('Q') + ctrl('U'));
    EXPECT_EQ(s.marked(), "one\r|two\rthree");
    EXPECT_EQ(s.file().line_number, 2);
}

TEST(Editing, CarriageReturnInOverwriteModeMovesToTheNextLine) {
    const EditCase document[] = {
        {"a|bc~ \rnext", "\r", "abc\r|next"}, // the blanks before the line end go
        {"a|bc", "\r", "abc\r|"},             // at the end of the text a line is added
        {"|ab\r", "\r", "ab\r|"},
    };
    expect_edits(std::begin(document), std::end(document), false, 'W');
    const EditCase program[] = {
        {"a|bc  \rnext", "\r", "abc  \r|next"},
    };
    expect_edits(std::begin(program), std::end(program), false, 'N');
}

TEST(Editing, DoubleSpacing) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    s.file().double_spacing = kYes;
    s.text("ab|cd");
    s.keys("\r");
    EXPECT_EQ(s.marked(), "ab\r\r|cd");
    EXPECT_EQ(s.file().line_number, 3);
    s.keys(ctrl('N'));
    EXPECT_EQ(s.marked(), "ab\r\r|\r \rcd");

    s.ed().cfg.default_insert = kNo;
    s.text("a|b\rc\rd");
    s.keys("\r");
    EXPECT_EQ(s.marked(), "ab\rc\r|d");
}

TEST(Editing, FullStoreLosesNothing) {
    const std::string full(43, 'a'); // a store of 48 bytes holds 43
    TextSession s(48);
    s.ed().cfg.default_insert = kYes;
    s.text("|" + full);
    s.keys("x");
    EXPECT_EQ(s.ed().error, error_out_of_memory);
    EXPECT_NE(s.row(1).find("Out of Memory"), std::string::npos);
    EXPECT_EQ(s.marked(), "|" + full);

    s.ed().cfg.default_insert = kNo; // overwrite deletes nothing when the insertion fails
    s.text("|" + full);
    s.keys("x");
    EXPECT_EQ(s.marked(), "|" + full);

    // Deleting a packed character from a full store keeps the rest of the text.
    s.text("|a~" + full.substr(1));
    s.keys(ctrl('G') + ctrl('U'));
    EXPECT_EQ(s.marked(), "| " + full.substr(1));

    // Packing makes room: a text with folded spaces takes further characters.
    s.ed().cfg.default_insert = kYes;
    s.text("|a    " + full.substr(5));
    s.keys("xy");
    EXPECT_EQ(s.ed().error, error_none);
    EXPECT_EQ(s.run.text(), "xya    " + full.substr(5));
}

} // namespace
} // namespace jex
