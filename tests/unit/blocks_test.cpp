// Blocks and place markers: locate_block's flags, the marking commands, copy, move and delete
// around the cursor, the room check of copy, and the jumps to the block start and to place
// markers. Texts are written in the notation of tests/support/text_notation.h. The commands on
// their keys are cases in tests/cases/blocks/.
#include "editor/text/blocks.h"

#include <gtest/gtest.h>

#include "tests/support/editor_harness.h"
#include "tests/support/text_notation.h"

namespace jex::test {
namespace {

// Undoes space packing: a stored byte with the high bit set stands for its low seven bits followed
// by one space, so E1h becomes "a ".
std::string expand(const std::string& raw) {
    std::string out;
    for (const char c : raw) {
        out += char(c & 0x7F);
        if (uint8_t(c) & 0x80) out += ' ';
    }
    return out;
}

// The commands are called directly as functions here, with neither start() nor the command loop in
// between.
class BlocksTest : public ::testing::Test {
  protected:
    // Must stay declared above the reference below: members are initialized in declaration order,
    // and that reference is bound through run.
    EditorRun run;
    Editor& ed = run.ed();

    // Runs a command on a text and returns the text after it.
    std::string apply(void (*command)(Editor&), const std::string& text) {
        put_marked_text(ed, text);
        // The fixture's editor serves every row of a table, so an error left by one row would
        // otherwise be read as the next row's result.
        ed.error = error_none;
        command(ed);
        return marked_text(ed);
    }
};

// Where a marker lies: in the text before the cursor or after it, and its index there.
struct Where {
    // The index counts stored bytes, markers included: in "a|b#cd#" the two markers lie at 1 and 4
    // after the cursor.
    bool before;
    int index;
};

// A position counts only when its found flag is true; the rows without that marker leave it as {}.
struct LocateCase {
    const char* text;
    // With no marker at all first_after is still true, and around is true for a lone marker before
    // the cursor, so neither flag means anything without the found flags.
    bool first_found, second_found, first_after, around;
    Where first, second;
};

TEST_F(BlocksTest, LocateBlockFlagsAndOffsets) {
    const LocateCase cases[] = {
        {"abc|def", false, false, true, false, {}, {}},
        {"a#b|cd", true, false, false, true, {true, 1}, {}},
        {"ab|c#d", true, false, true, false, {false, 1}, {}},
        {"#ab#c|d", true, true, false, false, {true, 0}, {true, 3}},
        {"a|b#cd#", true, true, true, false, {false, 1}, {false, 4}},
        {"a#b|c#d", true, true, false, true, {true, 1}, {false, 1}},
        // The first two markers met count; later ones are ignored.
        {"#a#b#|c#", true, true, false, false, {true, 0}, {true, 2}},
        {"|#a#b#", true, true, true, false, {false, 0}, {false, 2}},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.text);
        put_marked_text(ed, c.text);
        const BlockLocation b = locate_block(ed);
        EXPECT_EQ(b.first_found, c.first_found);
        EXPECT_EQ(b.second_found, c.second_found);
        EXPECT_EQ(b.first_after, c.first_after);
        EXPECT_EQ(b.around, c.around);
        const FileState& f = ed.active;
        // The text lies in two pieces, one from text_start and one from after_start, so the same
        // index gives a different offset on each side of the cursor.
        auto offset = [&](Where w) {
            return uint16_t(w.before ? f.text_start + w.index : f.after_start + w.index);
        };
        if (c.first_found) {
            EXPECT_EQ(b.first, offset(c.first));
        }
        if (c.second_found) {
            EXPECT_EQ(b.second, offset(c.second));
        }
    }
}

// Both texts are in marked notation, so a row checks the markers and the cursor's place along with
// the characters.
struct CommandCase {
    const char* name;
    void (*command)(Editor&);
    const char* before;
    const char* after;
    ErrorCode error;
};

// mark_begin drops the markers before the cursor and all but the last one after it; mark_end keeps
// the first one before the cursor and drops the rest. mark_end therefore needs a marker before the
// cursor, and without one it reports an error and leaves the text as it was.
TEST_F(BlocksTest, MarkingLeavesAtMostTwoMarkers) {
    const CommandCase cases[] = {
        {"begin", mark_begin, "ab|cd", "ab#|cd", error_none},
        // A begin before an earlier begin: the earlier marker is now the last one after the
        // cursor and stays, so the block runs from here to there.
        {"begin before begin", mark_begin, "|ab#cd", "#|ab#cd", error_none},
        {"begin keeps only the last marker after", mark_begin, "#a#b|c#d#", "ab#|cd#", error_none},
        {"end", mark_end, "#ab|cd", "#ab#|cd", error_none},
        {"end after an end moves the end", mark_end, "#ab#cd|e", "#abcd#|e", error_none},
        {"end keeps the first marker before", mark_end, "x#a#b|c#d", "x#ab#|cd", error_none},
        {"end before the only marker", mark_end, "ab|c#d", "ab|c#d", error_general},
        {"end without a marker", mark_end, "ab|cd", "ab|cd", error_general},
        {"unmark", unmark_block, "#a#b|c#d#", "ab|cd", error_none},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apply(c.command, c.before), c.after);
        EXPECT_EQ(ed.error, c.error);
    }
}

TEST_F(BlocksTest, MarkingMovesTheScreenColumnAndRedraws) {
    put_marked_text(ed, "ab|cd");
    ed.active.cursor_screen_col = 3;
    // Cleared first so that the full redraw seen below can only come from mark_begin.
    ed.redraw.redraw_level = redraw_none;
    mark_begin(ed);
    // The marker goes in before the cursor and takes up a column of its own, so column 3 becomes
    // 4.
    EXPECT_EQ(ed.active.cursor_screen_col, 4);
    EXPECT_EQ(ed.redraw.redraw_level, redraw_all);
}

// Copy and move put the block right after the cursor, which stays in front of it. Copy leaves the
// markers round the source and gives the new text none, while move and delete remove them. With
// the cursor inside the block copy and move refuse, but delete takes out the parts on both sides.
TEST_F(BlocksTest, CopyMoveAndDeleteAroundTheCursor) {
    const CommandCase cases[] = {
        {"copy, block before", copy_block, "x#abc#y|z", "x#abc#y|abcz", error_none},
        {"copy, block after", copy_block, "x|y#abc#z", "x|abcy#abc#z", error_none},
        {"copy, cursor inside", copy_block, "x#a|bc#", "x#a|bc#", error_general},
        {"copy, one marker", copy_block, "x#abc|", "x#abc|", error_general},
        {"copy, empty block", copy_block, "x##|y", "x##|y", error_none},
        {"copy keeps packed bytes", copy_block, "#a~b#|", "#a~b#|a~b", error_none},
        {"move, block before", move_block, "x#abc#y|z", "xy|abcz", error_none},
        {"move, block after", move_block, "x|y#abc#z", "x|abcyz", error_none},
        {"move, cursor inside", move_block, "x#a|bc#y", "x#a|bc#y", error_general},
        {"move, empty block", move_block, "a##b|c", "ab|c", error_none},
        {"delete, block before", delete_block, "x#abc#y|z", "xy|z", error_none},
        {"delete, block after", delete_block, "x|y#abc#z", "x|yz", error_none},
        {"delete, cursor inside", delete_block, "x#a|bc#y", "x|y", error_none},
        {"delete, one marker", delete_block, "x|#abc", "x|#abc", error_general},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apply(c.command, c.before), c.after);
        EXPECT_EQ(ed.error, c.error);
    }
}

TEST_F(BlocksTest, BlockCommandsRecountTheLineNumber) {
    EXPECT_EQ(apply(move_block, "#a\rb\r#c\r|d"), "c\r|a\rb\rd");
    EXPECT_EQ(ed.active.line_number, 2);
    EXPECT_EQ(apply(delete_block, "x\r#a\r|b\r#y"), "x\r|y");
    EXPECT_EQ(ed.active.line_number, 2);
    EXPECT_EQ(ed.redraw.redraw_level, redraw_all);
}

// The part deleted after the cursor is still in the buffer just below after_start: the end marker
// 02h last, with the "c" that preceded it one byte lower.
TEST_F(BlocksTest, DeleteWithTheCursorInsideLeavesTheEndMarkerForUndelete) {
    apply(delete_block, "x#a|bc#y");
    const FileState& f = ed.active;
    EXPECT_EQ(f.text()[f.after_start - 1], 0x02);
    EXPECT_EQ(f.text()[f.after_start - 2], 'c');
}

// A store of 48 bytes holds 43 bytes of text. The copy needs the content's size plus one free
// byte; when that is missing it packs spaces once and checks again.
TEST_F(BlocksTest, CopyChecksRoomAndPacksSpacesOnce) {
    struct RoomCase {
        const char* name;
        std::string text;
        bool copied;
    };
    // In the first row 38 bytes of text, 4 of content and 1 free make exactly 43; one more x makes
    // 44, and there is no space to pack. In the third row 36 + 9 + 1 = 46 is too much, but packing
    // four spaces gives 32 + 5 + 1 = 38. In the last row even the packed sum is 38 + 5 + 1 = 44.
    const RoomCase cases[] = {
        {"one byte stays free", "#abcd#" + std::string(32, 'x') + "|", true},
        {"one byte short", "#abcd#" + std::string(33, 'x') + "|", false},
        {"fits after packing", "#a b c d e#" + std::string(25, 'x') + "|", true},
        {"too big even packed", "#a b c d e#" + std::string(31, 'x') + "|", false},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a run of its own, because the limit has to be lowered before run.ed() is
        // first called and the fixture has already called it.
        EditorRun small;
        small.platform.memory_limit = 48;
        Editor& e = small.ed();
        put_marked_text(e, c.text);
        ASSERT_EQ(e.active.buffer_size, 48u);
        // Compared in expanded form, since packing changes the stored bytes but not the text they
        // stand for.
        const std::string before = expanded_text(e);
        copy_block(e);
        if (c.copied) {
            EXPECT_EQ(e.error, error_none);
            // The characters between the two markers: for "#abcd#" the second one is at 5, which
            // gives a length of 4.
            const std::string content = c.text.substr(1, c.text.find('#', 1) - 1);
            // Every text in the table ends at the cursor, so the copy comes out at the very end.
            EXPECT_EQ(expanded_text(e), before + content);
            EXPECT_EQ(expand(raw_after(e)), content); // the copy stands after the cursor
        } else {
            EXPECT_EQ(e.error, error_out_of_memory);
            // Holds also for the last row, where the spaces may have been packed before the copy
            // was refused.
            EXPECT_EQ(expanded_text(e), before);
        }
    }
}

// The cursor lands just behind the first marker, whichever side that marker is on; if it stands
// there already, it stays without an error.
TEST_F(BlocksTest, GoToBlockStart) {
    const CommandCase cases[] = {
        {"marker after", go_to_block_start, "a|b\rc#d#", "ab\rc#|d#", error_none},
        {"marker before", go_to_block_start, "a#b\rc|d", "a#|b\rcd", error_none},
        {"only the end marker before", go_to_block_start, "ab#|c", "ab#|c", error_none},
        {"no marker", go_to_block_start, "ab|c", "ab|c", error_general},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apply(c.command, c.before), c.after);
        EXPECT_EQ(ed.error, c.error);
    }
    // Run once more for the view: the jump passes one CR, and the line reached is placed at half
    // the window's height.
    apply(go_to_block_start, "a|b\rc#d#");
    EXPECT_EQ(ed.active.line_number, 2);
    EXPECT_EQ(ed.active.cursor_row, ed.cfg.screen_lines / 2);
    EXPECT_EQ(ed.redraw.redraw_level, redraw_all);
}

TEST_F(BlocksTest, NextPlaceMarkerVisitsMarkersInOrderAndWraps) {
    // Put in only once, so that each jump starts where the one before it ended; the fourth finds
    // nothing further on and wraps to the first marker.
    put_marked_text(ed, "|a@b\rc@d@e");
    const char* visits[] = {"a@|b\rc@d@e", "a@b\rc@|d@e", "a@b\rc@d@|e", "a@|b\rc@d@e"};
    const uint16_t lines[] = {1, 2, 2, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ed.error = error_none;
        next_place_marker(ed);
        EXPECT_EQ(marked_text(ed), visits[i]);
        EXPECT_EQ(ed.active.line_number, lines[i]);
        EXPECT_EQ(ed.error, error_none);
    }
    EXPECT_EQ(apply(next_place_marker, "ab|c"), "ab|c");
    EXPECT_EQ(ed.error, error_general);
}

// Goes through the real key table and loop, unlike the fixture's tests, to show that the error set
// by the command reaches the window's first row.
TEST(BlockKeys, ErrorIsShown) {
    EditorRun run;
    run.start();
    put_marked_text(run.ed(), "ab|c#d");
    run.platform.type(ctrl('K') + "K");
    run.resume();
    EXPECT_EQ(marked_text(run.ed()), "ab|c#d");
    EXPECT_NE(run.row(1).find("[[[ Error ]]]"), std::string::npos);
}

} // namespace
} // namespace jex::test
