// The text buffer on its own: storage layout, packing, peeks, scans, line starts, columns with
// the forced line end, the undelete history slot and running out of memory.
#include "editor/text/text_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "tests/support/raw_text.h"
#include "tests/support/test_platform.h"
#include "tests/support/text_notation.h"

namespace jex {
namespace {

using test::expanded_text;
using test::raw_after;
using test::raw_before;
using test::set_raw_text;

// Only the buffer's own code may change its offsets: elsewhere they read as numbers and take
// no assignment.
static_assert(!std::is_assignable_v<BufferOffset&, uint16_t>);
static_assert(!std::is_copy_assignable_v<BufferOffset>);
static_assert(std::is_convertible_v<BufferOffset, uint16_t>);

struct Buffer {
    explicit Buffer(uint32_t store = 65536) { platform.memory_limit = store; }

    test::TestPlatform platform;
    SettingsImage settings = shipped_settings();
    Editor ed{platform, settings};
    FileState& f = ed.active;

    void text(const std::string& before, const std::string& after = "") {
        set_raw_text(ed, before, after);
        f.cursor_row = 5; // away from the window edges
    }
    uint8_t* t() { return f.text(); }
};

TEST(TextBuffer, EmptyTextAnswersAtBothEnds) {
    Buffer b;
    b.text("");
    clear_text(b.ed);
    EXPECT_EQ(b.f.before_end, 2);
    EXPECT_EQ(b.f.after_start, 65534);
    EXPECT_EQ(b.f.text_end, 65533);
    EXPECT_EQ(b.t()[2], kCR);
    EXPECT_EQ(b.t()[65534], kCR);
    EXPECT_EQ(count_before(b.ed), 0);
    EXPECT_EQ(count_after(b.ed), 0);
    EXPECT_EQ(free_space(b.ed), 65531);
    EXPECT_EQ(peek_before(b.ed), kCR);
    EXPECT_EQ(peek_after(b.ed), kCR);
    EXPECT_EQ(column_of_cursor(b.ed), 1);
    EXPECT_EQ(b.f.line_number, 1);
    EXPECT_EQ(find_line_start_back(b.ed, 1).kind, LineStart::at_top);
    EXPECT_EQ(find_line_start_forward(b.ed, 1).kind, LineStart::at_end);
}

TEST(TextBuffer, PeeksSeeThePackedSpaceOnTheirSide) {
    Buffer b;
    b.text("\xE1", "\xE2"); // "a " | "b "
    EXPECT_EQ(peek_before(b.ed), ' ');
    EXPECT_EQ(peek_after(b.ed), 'b');
}

TEST(TextBuffer, ColumnsCountTabsAndPackedSpaces) {
    struct Case {
        const char* before;
        uint8_t tab_spacing;
        uint8_t column;
    };
    const Case cases[] = {
        {"ab", 7, 3},
        {"\xE1"
         "b",
         7, 4},
        {"a\tb", 7, 10},
        {"\t", 7, 9},
        {"x\rab", 7, 3},
        {"ab\r", 7, 1},
        {"a\xA0", 7, 4},
        {"\xE1", 7, 3},
        {"a\tb", 3, 6},
        {"abcdefgh\t", 7, 17},
    };
    for (const Case& c : cases) {
        Buffer b;
        b.settings.config.tab_spacing = c.tab_spacing;
        b.text(c.before);
        EXPECT_EQ(column_of_cursor(b.ed), c.column) << c.before;
    }
}

// Each count may go on from the one before: whatever changed the bytes before the cursor in
// between (in place, at the same length), the line start or the tab spacing, the count is that
// of the line as it is now.
TEST(TextBuffer, ColumnsCountedOneAfterAnotherFollowTheText) {
    Buffer b;
    b.text("ab\tc");
    EXPECT_EQ(column_of_cursor(b.ed), 10);
    insert_before(b.ed, 'x');
    EXPECT_EQ(column_of_cursor(b.ed), 11); // counted on from the last count
    b.t()[b.f.before_end - 1] = 'y';       // the c, changed in place
    EXPECT_EQ(column_of_cursor(b.ed), 11);
    b.t()[b.f.text_start] = '\t'; // the a becomes a TAB
    EXPECT_EQ(column_of_cursor(b.ed), 19);
    b.settings.config.tab_spacing = 3;
    EXPECT_EQ(column_of_cursor(b.ed), 11);
    b.t()[b.f.text_start + 1] = kCR; // the b: the line now starts after it
    EXPECT_EQ(column_of_cursor(b.ed), 7);
    b.t()[b.f.text_start + 1] = 0xE2; // a packed "b ": the line starts at the text's start again
    EXPECT_EQ(column_of_cursor(b.ed), 11);
    step_back(b.ed); // the x goes after the cursor
    EXPECT_EQ(column_of_cursor(b.ed), 10);
    b.text("\xE1\xE2");
    EXPECT_EQ(column_of_cursor(b.ed), 5);
    step_back(b.ed); // of the packed byte only its space: the same bytes but one
    EXPECT_EQ(column_of_cursor(b.ed), 4);
    insert_before(b.ed, kCR);
    EXPECT_EQ(column_of_cursor(b.ed), 1);
    insert_before(b.ed, 'z');
    EXPECT_EQ(column_of_cursor(b.ed), 2);
    // Longer runs are counted in one pass: packed bytes, a TAB among them, a CR.
    b.text(std::string(20, '\xE1') + std::string(10, 'b'));
    EXPECT_EQ(column_of_cursor(b.ed), 51);
    b.text(std::string(20, 'a') + "\t" + std::string(10, 'b'));
    EXPECT_EQ(column_of_cursor(b.ed), 35);
    b.text(std::string(20, 'a') + "\r" + std::string(30, '\xE2'));
    EXPECT_EQ(column_of_cursor(b.ed), 61);
    b.text(std::string(30, 'a') + std::string(100, '\xE2'));
    EXPECT_EQ(column_of_cursor(b.ed), 231);
}

TEST(TextBuffer, ReadExpandedGivesThePackedSpaceWithoutAdvancing) {
    Buffer b;
    b.text("\xE1"
           "b\r");
    ExpandedReader r{b.f.text_start};
    std::string read;
    bool cr_seen = false;
    while (r.position <= b.f.before_end || r.pending) {
        const ExpandedChar c = read_expanded(b.ed, r);
        read += char(c.character);
        cr_seen = c.is_cr;
    }
    EXPECT_EQ(read, "a b\r");
    EXPECT_TRUE(cr_seen);
}

TEST(TextBuffer, PackSpacesFoldsIntoPrintableBytesOnly) {
    struct Case {
        std::string before, after;
        std::string packed_before, packed_after;
    };
    const Case cases[] = {
        {"a  ", "", "\xE1 ", ""},
        {"a   ", "", "\xE1\xA0", ""},
        {"a b", "",
         "\xE1"
         "b",
         ""},
        {" a", "", " a", ""},                // nothing before the first space
        {"\x01 \x7F ", "", "\x01 \xFF", ""}, // not after a control code; DEL takes one
        {"\xE1 ", "", "\xE1 ", ""},          // a packed byte is not packed again
        {"\r ", "", "\r ", ""},
        // After the cursor, back to front: a plain space just written takes the byte before.
        {"", "a  ", "", "a\xA0"},
        {"", "a b", "",
         "\xE1"
         "b"},
        {"", "  x", "", "\xA0x"},
        // The bytes on the two sides of the cursor are never joined.
        {"a", " b", "a", " b"},
    };
    for (const Case& c : cases) {
        Buffer b;
        b.text(c.before, c.after);
        const std::string text = expanded_text(b.ed);
        pack_spaces(b.ed);
        EXPECT_EQ(raw_before(b.ed), c.packed_before) << c.before << "|" << c.after;
        EXPECT_EQ(raw_after(b.ed), c.packed_after) << c.before << "|" << c.after;
        EXPECT_EQ(expanded_text(b.ed), text);
    }
}

TEST(TextBuffer, ScansReportOffsetBeyondTheMatchAndBytesLeft) {
    Buffer b;
    b.text("ab\rcd\ref");
    const uint16_t s = b.f.text_start; // "ab\rcd\ref" at s..s+7
    ScanResult r = scan_forward(b.ed, s, 8, kCR);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.position, s + 3);
    EXPECT_EQ(r.left, 5);
    r = scan_backward(b.ed, uint16_t(s + 7), 8, kCR);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.position, s + 4);
    EXPECT_EQ(r.left, 5);
    EXPECT_FALSE(scan_forward(b.ed, s, 2, kCR).found);
    EXPECT_FALSE(scan_forward(b.ed, s, 0, 'a').found);
    EXPECT_FALSE(scan_backward(b.ed, s, 0, 'a').found);
    EXPECT_FALSE(scan_forward(b.ed, s, 8, 'a' | 0x80).found); // raw: not the packed form
}

TEST(TextBuffer, LineStartsForward) {
    Buffer b;
    b.text("", "x\r");
    EXPECT_EQ(find_line_start_forward(b.ed, 1).kind, LineStart::no_further_line);

    b.text("", "x\ry");
    const uint16_t y = b.f.text_end;
    LineStartResult r = find_line_start_forward(b.ed, 1);
    EXPECT_TRUE(r.exact());
    EXPECT_EQ(r.position, y);
    r = find_line_start_forward(b.ed, 2);
    EXPECT_EQ(r.kind, LineStart::found);
    EXPECT_FALSE(r.exact());
    EXPECT_EQ(r.position, y);

    b.text("", "a\rb\rc\r");
    r = find_line_start_forward(b.ed, 5); // the final CR begins no line
    EXPECT_FALSE(r.exact());
    EXPECT_EQ(r.position, b.f.text_end - 1);
}

TEST(TextBuffer, LineStartsBack) {
    Buffer b;
    b.text("\ry");
    LineStartResult r = find_line_start_back(b.ed, 2);
    EXPECT_TRUE(r.exact());
    EXPECT_EQ(r.position, b.f.text_start);
    r = find_line_start_back(b.ed, 3);
    EXPECT_EQ(r.position, b.f.text_start);
    EXPECT_EQ(r.shortfall, 1);

    b.text("ab\r");
    EXPECT_EQ(find_line_start_back(b.ed, 1).kind, LineStart::at_line_start);
    r = find_line_start_back(b.ed, 2);
    EXPECT_TRUE(r.exact());
    EXPECT_EQ(r.position, b.f.text_start);

    b.text("ab\rcd\ref");
    r = find_line_start_back(b.ed, 1);
    EXPECT_EQ(r.position, b.f.text_start + 6);
    EXPECT_EQ(find_line_start_back(b.ed, 3).position, b.f.text_start);
}

TEST(TextBuffer, MovesKeepTheTextAndLeaveCopiesInTheHistory) {
    Buffer b;
    b.text("ab\rc", "d\ref");
    move_cursor_back_to(b.ed, b.f.text_start);
    EXPECT_EQ(raw_before(b.ed), "");
    EXPECT_EQ(raw_after(b.ed), "ab\rcd\ref");
    move_cursor_forward_to(b.ed, b.f.text_end);
    EXPECT_EQ(raw_before(b.ed), "ab\rcd\ref");
    EXPECT_EQ(raw_after(b.ed), "");
    const std::string history(reinterpret_cast<const char*>(b.t() + b.f.after_start - 8), 8);
    EXPECT_EQ(history, "ab\rcd\ref");

    // Out-of-range targets change nothing.
    move_cursor_forward_to(b.ed, uint16_t(b.f.after_start - 1));
    move_cursor_back_to(b.ed, uint16_t(b.f.before_end + 1));
    EXPECT_EQ(raw_before(b.ed), "ab\rcd\ref");
}

// The changes at the cursor that the commands are made of, on a text in the notation of
// text_notation.h ('|' the cursor, '~' a packed byte, '#' a block marker): the text after, the
// character a step passes or the byte a deletion takes, and whether the text counts as changed.
TEST(TextBuffer, ChangesAtTheCursor) {
    struct Case {
        const char* name;
        const char* before;
        int (*change)(Editor& ed); // the character or byte it returns, or -1
        const char* after;
        int returned;
        bool changed;
    } const cases[] = {
        {"step back", "ab|c", [](Editor& ed) -> int { return step_back(ed); }, "a|bc", 'b', false},
        {"step back splits a packed byte", "ab~|c", [](Editor& ed) -> int { return step_back(ed); },
         "ab| c", ' ', false},
        {"step forward", "a|bc", [](Editor& ed) -> int { return step_forward(ed); }, "ab|c", 'b',
         false},
        {"step forward splits a packed byte", "a|b~c",
         [](Editor& ed) -> int { return step_forward(ed); }, "ab| c", 'b', false},
        {"split the packed byte after the cursor", "a|b~c",
         [](Editor& ed) { return split_packed_after(ed), -1; }, "ab| c", -1, false},
        {"delete a line end", "a|\rb", [](Editor& ed) -> int { return delete_after(ed); }, "a|b",
         kCR, true},
        {"delete the character of a packed byte", "a|b~c",
         [](Editor& ed) -> int { return delete_after(ed); }, "a| c", 'b' | 0x80, true},
        {"drop to the line end", "ab|cd\re",
         [](Editor& ed) { return drop_text_after(ed, uint16_t(ed.active.after_start + 2)), -1; },
         "ab|\re", -1, true},
        {"drop nothing", "ab|cd",
         [](Editor& ed) { return drop_text_after(ed, ed.active.after_start), -1; }, "ab|cd", -1,
         false},
        {"drop and restore", "ab|cd\re",
         [](Editor& ed) {
             drop_text_after(ed, uint16_t(ed.active.after_start + 3));
             ed.active.text_changed = false;
             return restore_after(ed, 2), -1;
         },
         "ab|d\re", -1, true},
        {"take in stored bytes", "ab|c",
         [](Editor& ed) {
             ed.active.text()[ed.active.before_end + 1] = 'x';
             ed.active.text()[ed.active.before_end + 2] = 'y';
             return take_stored_before(ed, uint16_t(ed.active.before_end + 2)), -1;
         },
         "abxy|c", -1, true},
        {"take in no stored bytes", "ab|c",
         [](Editor& ed) { return take_stored_before(ed, ed.active.before_end), -1; }, "ab|c", -1,
         false},
        {"copy a block after the cursor", "x#ab#y|z",
         [](Editor& ed) { return copy_to_after(ed, uint16_t(ed.active.text_start + 2), 2), -1; },
         "x#ab#y|abz", -1, true},
        {"delete a block before the cursor", "x#ab#y|z",
         [](Editor& ed) {
             const uint16_t first = ed.active.text_start + 1;
             return delete_stored_range(ed, first, uint16_t(first + 3)), -1;
         },
         "xy|z", -1, true},
        {"delete a block after the cursor", "x|y#ab#z",
         [](Editor& ed) {
             const uint16_t first = uint16_t(ed.active.after_start + 1);
             return delete_stored_range(ed, first, uint16_t(first + 3)), -1;
         },
         "x|yz", -1, true},
        {"delete a block around the cursor", "x#a|b#z",
         [](Editor& ed) {
             const FileState& f = ed.active;
             return delete_stored_range(ed, uint16_t(f.text_start + 1),
                                        uint16_t(f.after_start + 1)),
                    -1;
         },
         "x|z", -1, true},
        {"remove the markers before but the first", "#a#b#|c#",
         [](Editor& ed) { return remove_all_before(ed, 0x02, true), -1; }, "#ab|c#", -1, false},
        {"remove the markers after but the last", "#a|#b#c#",
         [](Editor& ed) { return remove_all_after(ed, 0x02, true), -1; }, "#a|bc#", -1, false},
        {"remove every marker after", "#a|#b#",
         [](Editor& ed) { return remove_all_after(ed, 0x02, false), -1; }, "#a|b", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b;
        test::put_marked_text(b.ed, c.before);
        b.f.text_changed = false;
        EXPECT_EQ(c.change(b.ed), c.returned);
        EXPECT_EQ(test::marked_text(b.ed), c.after);
        EXPECT_EQ(b.f.text_changed, c.changed);
    }
}

TEST(TextBuffer, LineCountsFollowLongMoves) {
    Buffer b;
    b.text("", "a\rb\r\rc");
    b.ed.saved_position = b.f.before_end;
    move_cursor_forward_to(b.ed, uint16_t(b.f.text_end - 1)); // before the c
    count_lines_since(b.ed);
    EXPECT_EQ(b.f.line_number, 4);
    b.ed.saved_position = b.f.after_start;
    move_cursor_back_to(b.ed, uint16_t(b.f.text_start + 2)); // line 2
    uncount_lines_since(b.ed);
    EXPECT_EQ(b.f.line_number, 2);
    b.f.line_number = 99;
    recount_line_number(b.ed);
    EXPECT_EQ(b.f.line_number, 2);
}

TEST(TextBuffer, LongLineIsBrokenBeforeColumn255) {
    Buffer b;
    b.text(std::string(300, 'x'));
    EXPECT_EQ(column_of_cursor(b.ed), 47);
    EXPECT_EQ(b.f.line_number, 2);
    EXPECT_EQ(b.f.cursor_row, 6);
    EXPECT_EQ(raw_before(b.ed), std::string(254, 'x') + "\r" + std::string(46, 'x'));

    // Two breaks in one line.
    b.text(std::string(600, 'y'));
    EXPECT_EQ(column_of_cursor(b.ed), 600 - 2 * 254 + 1);
    EXPECT_EQ(b.f.line_number, 3);
}

TEST(TextBuffer, TabCarryingTheCountPast255StillBreaksTheLine) {
    Buffer b;
    // The TAB would run from column 249 to 256: the 8-bit count would wrap to 0.
    b.text(std::string(248, 'x') + "\tyy");
    EXPECT_EQ(column_of_cursor(b.ed), 11);
    EXPECT_EQ(raw_before(b.ed), std::string(248, 'x') + "\r\tyy");
    EXPECT_EQ(b.f.line_number, 2);
}

TEST(TextBuffer, BreakAtAPackedSpaceSplitsTheByte) {
    Buffer b;
    b.text(std::string(253, 'x') + "\xF8z"); // the 255th column is the packed space
    EXPECT_EQ(column_of_cursor(b.ed), 3);
    EXPECT_EQ(raw_before(b.ed), std::string(254, 'x') + "\r z");
}

TEST(TextBuffer, BreakNeedsAFreeByte) {
    // A full store with nothing to pack: the line stays whole and "Out of Memory" is set.
    Buffer full(304); // capacity 299
    full.text(std::string(299, 'x'));
    EXPECT_EQ(column_of_cursor(full.ed), 255);
    EXPECT_EQ(full.ed.error, error_out_of_memory);
    EXPECT_EQ(raw_before(full.ed), std::string(299, 'x'));
    EXPECT_EQ(full.f.line_number, 1);

    // Packing frees the byte: the break goes in and every character is kept.
    Buffer packable(304);
    const std::string line = "a  " + std::string(296, 'x');
    packable.text(line);
    EXPECT_EQ(free_space(packable.ed), 0);
    EXPECT_EQ(column_of_cursor(packable.ed), 300 - 254);
    EXPECT_EQ(packable.ed.error, error_none);
    EXPECT_EQ(expanded_text(packable.ed), line.substr(0, 254) + "\r" + line.substr(254));
}

TEST(TextBuffer, InsertionPacksBeforeItReportsOutOfMemory) {
    Buffer b(32); // capacity 27
    b.text(std::string(26, 'x'));
    EXPECT_EQ(free_space(b.ed), 1);
    EXPECT_TRUE(insert_before(b.ed, 'y'));
    EXPECT_EQ(free_space(b.ed), 0);
    EXPECT_FALSE(insert_before(b.ed, 'z'));
    EXPECT_FALSE(insert_after(b.ed, 'z'));
    EXPECT_EQ(b.ed.error, error_out_of_memory);
    EXPECT_EQ(raw_before(b.ed), std::string(26, 'x') + "y");

    b.ed.error = error_none;
    b.text("ab  cd  ", std::string(19, 'e'));
    EXPECT_EQ(free_space(b.ed), 0);
    EXPECT_TRUE(insert_after(b.ed, 'z'));
    EXPECT_EQ(b.ed.error, error_none);
    EXPECT_EQ(expanded_text(b.ed), "ab  cd  z" + std::string(19, 'e'));
}

TEST(TextBuffer, HistorySlotMovesTheNewestBytesDown) {
    Buffer b(48);
    b.text("a", "z");
    const uint16_t top = b.f.after_start;
    b.t()[top - 1] = '1';
    b.t()[top - 2] = '2';
    ASSERT_TRUE(open_history_slot(b.ed));
    EXPECT_EQ(b.t()[top - 2], '1');
    EXPECT_EQ(b.t()[top - 3], '2');
    EXPECT_EQ(raw_before(b.ed), "a");
    EXPECT_EQ(raw_after(b.ed), "z");

    b.text(std::string(42, 'x')); // one free byte
    EXPECT_FALSE(open_history_slot(b.ed));
}

TEST(TextBuffer, HistorySlotMovesAtMostTheNewest2303Bytes) {
    Buffer b;
    b.text("");
    const uint16_t top = b.f.after_start;
    for (uint32_t i = 3; i < top; ++i) b.t()[i] = uint8_t(i % 251);
    // 65,530 history bytes: 2,048 + 65,530 mod 256 = 2,298 of them move.
    const uint8_t below_moved = b.t()[top - 2300];
    const uint8_t last_moved = b.t()[top - 2298];
    ASSERT_TRUE(open_history_slot(b.ed));
    EXPECT_EQ(b.t()[top - 2299], last_moved);
    EXPECT_EQ(b.t()[top - 2300], below_moved);
}

} // namespace
} // namespace jex
