// The command loop, the table lookup, the prefixes and the key translations, with tables of
// recording commands, so that the routing of every key is seen whichever commands exist.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/core/command_loop.h"
#include "editor/core/command_tables.h"
#include "editor/core/key_translations.h"
#include "editor/core/prompts.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/editing.h"
#include "tests/support/editor_harness.h"

namespace jex {
namespace {

using test::ctrl;
using test::EditorRun;

// The commands that ran: table letter and the key each received.
struct Ran {
    // One letter for each recording command: m, q, o, k, e and a for the tables, p for the
    // prompting command. The key is the one in the editor when the command runs, so it shows the
    // translations already applied.
    char table;
    uint8_t key;
    bool operator==(const Ran&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Ran& r) {
    // Without the cast the key would be printed as a character, not as a number.
    return out << r.table << ':' << std::hex << int(r.key);
}
// Global because commands are plain function pointers and cannot carry a list of their own. It
// outlives each test, so a test has to clear it before recording.
std::vector<Ran> ran;

void ran_main(Editor& ed) {
    ran.push_back({'m', ed.key});
}
void ran_q(Editor& ed) {
    ran.push_back({'q', ed.key});
}
void ran_o(Editor& ed) {
    ran.push_back({'o', ed.key});
}
void ran_k(Editor& ed) {
    ran.push_back({'k', ed.key});
}
void ran_esc(Editor& ed) {
    ran.push_back({'e', ed.key});
}
void ran_alt(Editor& ed) {
    ran.push_back({'a', ed.key});
}
// Records only after read_line has returned, so a prompt that is abandoned leaves no entry.
void ran_prompting(Editor& ed) {
    read_line(ed);
    ran.push_back({'p', ed.key});
}

constexpr CommandEntry kMainEntries[] = {
    {0x0B, k_prefix}, {0x0F, o_prefix}, {0x11, q_prefix}, {0x1B, esc_prefix}};
// The first number is the count of entries and must match the array; a key found in none of them
// goes to the default command, which here records it.
constexpr CommandTable kMainTable = {4, ran_main, kMainEntries};
constexpr CommandTable kQTable = {0, ran_q, nullptr};
constexpr CommandTable kOTable = {0, ran_o, nullptr};
// The ^K table is searched with the key already folded to a control code, so P is entered as 10h.
constexpr CommandEntry kKEntries[] = {{'P' & 0x1F, ran_prompting}};
constexpr CommandTable kKTable = {1, ran_k, kKEntries};
// Two keys of the ESC table's own, its default the real one.
constexpr CommandEntry kEscEntries[] = {{0xC8, ran_esc}, {'K', ran_esc}};
// Keeping the real default lets keys that are not in this table travel on to the ^K table, which
// the ESC test relies on.
constexpr CommandTable kEscTable = {2, esc_default, kEscEntries};
constexpr CommandTable kAltTable = {0, ran_alt, nullptr};

// An editor started on an empty text whose tables record instead of acting.
struct Routing : ::testing::Test {
    EditorRun run;
    void SetUp() override {
        ran.clear();
        // The tables go in after start(), because start() applies the delete options to the main
        // table it finds.
        run.start();
        Editor& ed = run.ed();
        // The main table is held by value and the others by pointer, so the tables pointed to must
        // outlive the editor; these are constants of the file.
        ed.main_table = kMainTable;
        ed.q_table = &kQTable;
        ed.o_table = &kOTable;
        ed.k_table = &kKTable;
        ed.esc_table = &kEscTable;
        ed.alt_table = &kAltTable;
    }
    // Types the keys (extended keys as KeyCodes) and runs the loop over them.
    std::vector<Ran> keys(std::initializer_list<uint8_t> codes) {
        for (const uint8_t k : codes) run.platform.type_key(k);
        run.resume();
        // Gives back everything recorded since the last clear, not just this call's share, so a
        // test that calls it twice must clear the list in between.
        return ran;
    }
};

constexpr uint8_t kEscKey = 0x1B;

TEST(KeyTranslations, MapEachKeyOfTheirContext) {
    struct Case {
        uint8_t (*translate)(uint8_t);
        uint8_t in, out;
    };
    // Each translation is checked at the edges of its range as well: to_control folds 'S' and 's'
    // to 13h and '_' to 1Fh but leaves '`' and the space alone, and to_letter turns 1Ah into 'Z'
    // but leaves ESC as it is.
    const Case cases[] = {
        {to_arrows, 0x05, kUp},       {to_arrows, 0x18, kDown},       {to_arrows, 0x13, kLeft},
        {to_arrows, 0x04, kRight},    {to_arrows, 0x7F, kDelKey},     {to_arrows, 0x08, 0x08},
        {to_arrows, 'e', 'e'},        {to_arrows_h, 0x08, kLeft},     {to_arrows_h, 0x05, kUp},
        {to_arrows_h, 0x7F, kDelKey}, {to_up_only, 0x05, kUp},        {to_up_only, 0x18, 0x18},
        {to_up_only, 0x13, 0x13},     {to_upper, 'a', 'A'},           {to_upper, 'z', 'Z'},
        {to_upper, '{', '{'},         {to_upper, 0xE1, 0xE1},         {to_upper, '`', '`'},
        {to_control, 's', 0x13},      {to_control, 'S', 0x13},        {to_control, 0x13, 0x13},
        {to_control, '@', 0x00},      {to_control, '_', 0x1F},        {to_control, '`', '`'},
        {to_control, ' ', ' '},       {to_control, kDelKey, kDelKey}, {to_letter, 0x06, 'F'},
        {to_letter, 0x00, '@'},       {to_letter, 0x1A, 'Z'},         {to_letter, kEscKey, kEscKey},
        {to_letter, 'f', 'F'},        {to_letter, ' ', ' '},          {to_letter, 0xA1, 0xA1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.translate(c.in), c.out) << std::hex << "key " << int(c.in);
}

// The search does not stop at the first match: 'x' stands at entries 0 and 2, and the later one
// runs. An entry added at the end of a table thus overrides an earlier one for the same key.
TEST(Dispatch, KeepsTheLastMatchingEntryAndHandsTheCommandItsKey) {
    ran.clear();
    const CommandEntry entries[] = {{'x', ran_q}, {'y', ran_o}, {'x', ran_k}};
    const CommandTable table = {3, ran_main, entries};
    EditorRun run;
    // Called without the loop, so the key that the command records must have been stored by
    // dispatch itself.
    dispatch(run.ed(), table, 'x');
    dispatch(run.ed(), table, 'y');
    dispatch(run.ed(), table, 'z');
    EXPECT_EQ(ran, (std::vector<Ran>{{'k', 'x'}, {'o', 'y'}, {'m', 'z'}}));
    EXPECT_EQ(lookup(table, 'x'), ran_k);
}

// 05h, 18h, 13h, 04h and 7Fh arrive as extended keys, while ^H stays 08h, so Backspace can have a
// command other than Left's.
TEST_F(Routing, MainTableTakesKeysAfterToArrows) {
    EXPECT_EQ(keys({'a', 0x05, 0x18, 0x13, 0x04, 0x7F, 0x08, kDelKey, 0xBB}),
              (std::vector<Ran>{{'m', 'a'},
                                {'m', kUp},
                                {'m', kDown},
                                {'m', kLeft},
                                {'m', kRight},
                                {'m', kDelKey},
                                {'m', 0x08},
                                {'m', kDelKey},
                                {'m', 0xBB}}));
}

// The letter is folded to a control code first and turned into an arrow second: 's' becomes 13h,
// then Left. In the other order 's' would stay 13h, as to_arrows does not touch letters. ^H counts
// as Left here, and 'a' ends as 01h because no arrow belongs to it.
TEST_F(Routing, QPrefixFoldsLettersAndArrows) {
    const uint8_t q = 0x11;
    EXPECT_EQ(keys({q,    's', q,     'S', q,    0x13, q,       'h', q,   'H', q,
                    0x08, q,   kLeft, q,   0x7F, q,    kDelKey, q,   'e', q,   'a'}),
              (std::vector<Ran>{{'q', kLeft},
                                {'q', kLeft},
                                {'q', kLeft},
                                {'q', kLeft},
                                {'q', kLeft},
                                {'q', kLeft},
                                {'q', kLeft},
                                {'q', kDelKey},
                                {'q', kDelKey},
                                {'q', kUp},
                                {'q', 0x01}}));
}

// 'e' is folded to 05h and then becomes Up, but 's' and ^X remain 13h and 18h.
TEST_F(Routing, OPrefixTranslatesOnlyUp) {
    const uint8_t o = 0x0F;
    EXPECT_EQ(keys({o, 0x18, o, kDown, o, 'e', o, 0x05, o, 's'}),
              (std::vector<Ran>{{'o', 0x18}, {'o', kDown}, {'o', kUp}, {'o', kUp}, {'o', 0x13}}));
}

// No arrow translation takes place: ^S stays 13h, a real Left stays Left, and 7Fh does not become
// Del.
TEST_F(Routing, KPrefixFoldsLettersOnly) {
    const uint8_t k = 0x0B;
    EXPECT_EQ(keys({k, 's', k, 'S', k, 0x13, k, kLeft, k, 0x7F}),
              (std::vector<Ran>{{'k', 0x13}, {'k', 0x13}, {'k', 0x13}, {'k', kLeft}, {'k', 0x7F}}));
}

// Arrows are translated before letters are folded, so ^E becomes Up and finds the ESC table's
// entry, while 'e' misses it and reaches the ^K table as 05h.
TEST_F(Routing, EscPrefixRules) {
    Editor& ed = run.ed();
    // ESC ^E and ESC Up are the ESC table's; ESC K is its own key, not ^KK; ESC e, ESC E and
    // ESC ^Y go on to the ^K table; ESC ^H becomes Left there.
    EXPECT_EQ(keys({kEscKey, 0x05, kEscKey, kUp, kEscKey, 'k', kEscKey, 'e', kEscKey, 'E', kEscKey,
                    0x19, kEscKey, 0x08}),
              (std::vector<Ran>{{'e', kUp},
                                {'e', kUp},
                                {'e', 'K'},
                                {'k', 0x05},
                                {'k', 0x05},
                                {'k', 0x19},
                                {'k', kLeft}}));
    // Shows that ^Y was let through, although the letter Y is refused below.
    EXPECT_EQ(ed.error, error_none);

    // ESC Y is refused before it could reach ^KY.
    ran.clear();
    EXPECT_TRUE(keys({kEscKey, 'y'}).empty());
    EXPECT_NE(run.row(1).find("[[[ Invalid Key ]]]"), std::string::npos);
}

// The letter, its capital and its control code all reach the Alt table as the capital: 06h becomes
// 'F'.
TEST_F(Routing, EscEscIsTheAltPrefix) {
    EXPECT_EQ(keys({kEscKey, kEscKey, 'f', kEscKey, kEscKey, 'F', kEscKey, kEscKey, 0x06}),
              (std::vector<Ran>{{'a', 'F'}, {'a', 'F'}, {'a', 'F'}}));
}

// Uses the tables the editor starts with, not the recording ones. ESC and space leave a prefix
// silently, and a key without a command shows the message.
TEST(PrefixTables, CancelKeysDoNothingAndOthersAreRefused) {
    struct Case {
        std::string keys;
        bool refused;
    };
    const Case cases[] = {
        {"\x1b\x1b\x1b", false},     {"\x1b\x1b ", false},        {"\x1b\x1bx", true},
        {ctrl('Q') + "\x1b", false}, {ctrl('Q') + " ", false},    {ctrl('O') + "\x1b", false},
        {ctrl('O') + " ", false},    {ctrl('K') + "\x1b", false}, {ctrl('K') + " ", false},
        {ctrl('K') + "]", true},
    };
    for (const Case& c : cases) {
        EditorRun run;
        // Typed before start(), which already runs the loop over the waiting keys, so no resume()
        // is needed.
        run.platform.type(c.keys);
        run.start();
        const bool shown = run.row(1).find("[[[ Invalid Key ]]]") != std::string::npos;
        EXPECT_EQ(shown, c.refused) << c.keys;
        // Neither a cancelling nor a refused key may fall through and be inserted as text.
        EXPECT_EQ(run.text(), "") << c.keys;
    }
}

TEST(MainTable, CodeZeroDoesNothing) {
    EditorRun run;
    run.start();
    dispatch(run.ed(), run.ed().main_table, 0x00);
    EXPECT_EQ(run.ed().error, error_none);
    EXPECT_EQ(run.text(), "");
}

TEST(MainTable, DeleteOptionsRebindBackspaceAndDel) {
    // ^H, ^G and Del with commands of their own, to see which one each key runs afterwards.
    struct Case {
        uint8_t bs_deletes_left, del_deletes_right;
        Command bs, del;
    };
    // With bs_deletes_left ^H takes over Del's command, and with del_deletes_right Del takes over
    // ^G's. When both are set, ^H must get the command Del had before its own change: ran_k, not
    // ran_o.
    const Case cases[] = {
        {kNo, kNo, ran_q, ran_k},
        {kYes, kNo, ran_k, ran_k},
        {kNo, kYes, ran_q, ran_o},
        {kYes, kYes, ran_k, ran_o},
    };
    for (const Case& c : cases) {
        EditorRun run;
        Editor& ed = run.ed();
        // Set before start(), since that is where the options are applied to the entries.
        ed.main_table_entries = {{0x07, ran_o}, {0x08, ran_q}, {kLeft, ran_q}, {kDelKey, ran_k}};
        ed.main_table = {4, ran_main, ed.main_table_entries.data()};
        run.settings.config.bs_deletes_left = c.bs_deletes_left;
        run.settings.config.del_deletes_right = c.del_deletes_right;
        run.start();
        EXPECT_EQ(lookup(ed.main_table, 0x08), c.bs);
        EXPECT_EQ(lookup(ed.main_table, kDelKey), c.del);
        // ^G only lends its command, and Left keeps its own even though it began with the same one
        // as ^H.
        EXPECT_EQ(lookup(ed.main_table, 0x07), ran_o);
        EXPECT_EQ(lookup(ed.main_table, kLeft), ran_q);
    }
}

TEST(MainTable, DeleteOptionsOnTheShippedTable) {
    struct Case {
        uint8_t options; // both bs_deletes_left and del_deletes_right
        Command bs, del;
    };
    const Case cases[] = {{kNo, character_left, delete_left_command},
                          {kYes, delete_left_command, delete_right_command}};
    for (const Case& c : cases) {
        EditorRun run;
        run.settings.config.bs_deletes_left = c.options;
        run.settings.config.del_deletes_right = c.options;
        run.start();
        const CommandTable& table = run.ed().main_table;
        // The keys pass through to_arrows first, as they do in the loop, which is why 7Fh and Del
        // must find the same command.
        EXPECT_EQ(lookup(table, to_arrows(0x08)), c.bs);
        EXPECT_EQ(lookup(table, to_arrows(kDelKey)), c.del);
        EXPECT_EQ(lookup(table, to_arrows(0x7F)), c.del);
        EXPECT_EQ(lookup(table, to_arrows(0x13)), character_left);
        EXPECT_EQ(lookup(table, kLeft), character_left);
        EXPECT_EQ(lookup(table, 0x07), delete_right_command);
    }
    // The constant table itself is left as shipped.
    EXPECT_EQ(lookup(main_command_table, 0x08), character_left);
}

TEST_F(Routing, PrefixWordWaitsOnTheStatusLineAndIsBlankedAfter) {
    const uint8_t highlight = run.settings.config.highlight_attribute;
    run.platform.type(ctrl('Q'));
    run.resume(); // the script ends while the prefix waits for its key
    // Row 0 is the status line, and the prefix word has a field of twelve columns there, starting
    // at 67.
    EXPECT_EQ(run.row(0).substr(67, 12), " ^Q         ");
    EXPECT_EQ(run.platform.attr_at(0, 68), highlight);
    // Right behind the three characters " ^Q" that start at column 67.
    EXPECT_EQ(run.platform.cursor_col, 70);
    // The prefix has to be typed again, as the earlier one is not resumed. If it were, this ^Q
    // would be recorded as its key and the x as a main table key; instead x is folded to 18h and
    // arrives as Down.
    run.platform.type(ctrl('Q') + "x");
    run.resume();
    EXPECT_EQ(run.row(0).substr(67, 4), "    ");
    EXPECT_EQ(run.platform.attr_at(0, 67), highlight);
    EXPECT_EQ(ran, (std::vector<Ran>{{'q', kDown}}));
}

TEST_F(Routing, AbortAbandonsTheCommandAndTheLoopGoesOn) {
    // Set beforehand to show that an old error does not survive the abort.
    run.ed().error = error_general;
    // ^KP prompts; ^U abandons it before the command could finish.
    EXPECT_EQ(keys({0x0B, 'p', 'a', 'b', 0x15, 'z'}), (std::vector<Ran>{{'m', 'z'}}));
    EXPECT_EQ(run.ed().error, error_none);
}

} // namespace
} // namespace jex
