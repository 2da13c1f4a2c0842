// Line input, numbers, the yes/no question and the error display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/core/command_loop.h"
#include "editor/core/error_display.h"
#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/screen/display.h"
#include "tests/support/editor_harness.h"

namespace jex {
namespace {

using test::ctrl;
using test::EditorRun;

// An editor started on an empty text, waiting in the command loop; the tests call the
// operations directly with keys typed ahead.
struct Started : ::testing::Test {
    EditorRun run;
    void SetUp() override { run.start(); }
    Editor& ed() { return run.ed(); }
    // Reads up to the first zero byte, so it depends on read_line ending the answer with one.
    std::string answer() { return reinterpret_cast<const char*>(ed().prompt.prompt_buffer); }
    // Takes single key codes, so that extended keys such as kUp can be mixed with characters.
    void type(std::initializer_list<uint8_t> keys) {
        for (const uint8_t k : keys) run.platform.type_key(k);
    }
};

using ReadLine = Started;

TEST_F(ReadLine, EditingKeys) {
    struct Case {
        const char* name;
        std::vector<uint8_t> keys; // CR added
        std::string answer;
    };
    // The ^P rows fit keeping the low five bits of the next key: M (4Dh) gives 0Dh, u (75h) gives
    // 15h, y (79h) gives 19h. Blank and @ would both give 00h, which would end the answer early,
    // so nothing is stored. Del is the exception and gives 7Fh.
    const Case cases[] = {
        {"plain", {'a', 'b', 'c'}, "abc"},
        {"BS, ^S, DEL and Del erase", {'a', 'b', 'c', 'd', 'e', 0x08, 0x13, 0x7F, kDelKey}, "a"},
        {"erasing an empty answer", {0x08, kDelKey, 'x'}, "x"},
        {"^X empties the answer", {'a', 'b', 0x18, 'c'}, "c"},
        {"^X on an empty answer", {0x18, 0x18}, ""},
        {"other extended keys are ignored", {'a', kUp, 0xBB, 'b'}, "ab"},
        {"ESC and TAB are stored", {0x1B, 0x09, 'z'}, "\x1b\tz"},
        {"^P M stores CR, ^P [ ESC", {0x10, 'M', 0x10, '['}, "\r\x1b"},
        {"^P lower-case letter", {0x10, 'u'}, "\x15"},
        {"^P space stores nothing", {'a', 0x10, ' ', 'b'}, "ab"},
        {"^P Del stores DEL", {0x10, kDelKey}, "\x7f"},
        {"^P arrow waits for another key", {0x10, kUp, 0xBB, 'y'}, "\x19"},
        {"^P ^U and ^P ^X are stored", {0x10, 0x15, 0x10, 0x18}, "\x15\x18"},
        {"^P @ would be 00h: nothing", {'a', 0x10, '@'}, "a"},
    };
    for (const Case& c : cases) {
        for (const uint8_t k : c.keys) run.platform.type_key(k);
        run.platform.type("\r");
        // The result is the number of characters stored, not of keys typed: the second row has
        // nine keys before CR and returns 1.
        EXPECT_EQ(read_line(ed()), int(c.answer.size())) << c.name;
        EXPECT_EQ(answer(), c.answer) << c.name;
        // The CR must be the last key taken. A key left over would also run into the next case.
        EXPECT_TRUE(run.platform.script.empty()) << c.name;
    }
}

// A character typed from outside ASCII is not taken into the answer, and the bell says so;
// other extended keys are passed over in silence.
TEST_F(ReadLine, ACharacterOutsideAsciiRingsTheBell) {
    // The arrow key is the counter-check: it is dropped from the answer just the same, but without
    // a bell.
    for (const uint8_t k : {kForeignKey, kUp}) {
        // Forgets earlier output, so that the count below covers this one answer.
        run.platform.terminal.clear();
        type({'c', 'a', 'f', k, '\r'});
        EXPECT_EQ(read_line(ed()), 3);
        EXPECT_EQ(answer(), "caf");
        const auto& sent = run.platform.terminal;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x07), k == kForeignKey ? 1 : 0);
    }
}

TEST_F(ReadLine, KeepsAtMostLimitLessOneCharacters) {
    // The prompt is 13 characters long, so the answer starts at column 13 and 65 characters fill
    // columns 13 to 77.
    show_prompt(ed(), "Find string: ");
    run.platform.type(std::string(66, 'x') + "\r");
    EXPECT_EQ(read_line(ed()), 65);
    EXPECT_EQ(answer(), std::string(65, 'x'));
    // The 66th was shown at column 78 and taken back.
    EXPECT_EQ(run.row(1).substr(13), std::string(65, 'x') + "  ");

    show_prompt(ed(), "Column: ");
    run.platform.type("1234\r");
    // The limit counts the closing zero: 4 leaves room for three characters, and the typed 4 is
    // dropped.
    EXPECT_EQ(read_line(ed(), 4), 3);
    EXPECT_EQ(answer(), "123");
    EXPECT_EQ(run.row(1).substr(0, 13), "Column: 123  ");

    // A limit beyond the prompt buffer is held to it.
    run.platform.type(std::string(200, 'y') + "\r");
    // 200 characters are more than the buffer takes; one byte less than its size is kept, which
    // leaves room for the closing zero.
    EXPECT_EQ(read_line(ed(), 255), kPromptBufferSize - 1);
}

TEST_F(ReadLine, EchoesControlCodesHighlighted) {
    const ConfigBlock& c = run.settings.config;
    show_prompt(ed(), "Find string: ");
    run.platform.type("a\x1b\tb\r");
    read_line(ed());
    // A control code is echoed in one cell as the character 40h above it: ESC (1Bh) as [ and TAB
    // (09h) as I. Only the highlight tells them from typed letters, hence the attribute checks on
    // columns 13 to 16.
    EXPECT_EQ(run.row(1).substr(0, 18), "Find string: a[Ib ");
    EXPECT_EQ(run.platform.attr_at(1, 13), c.normal_attribute);
    EXPECT_EQ(run.platform.attr_at(1, 14), c.highlight_attribute);
    EXPECT_EQ(run.platform.attr_at(1, 15), c.highlight_attribute);
    EXPECT_EQ(run.platform.attr_at(1, 16), c.normal_attribute);
}

TEST_F(ReadLine, CtrlUAbortsToCommandLevel) {
    run.platform.type("ab" + ctrl('U'));
    // The abort is an exception, so read_line does not return and its caller's remaining steps are
    // skipped. Only a ^U typed after ^P is stored as a character.
    EXPECT_THROW(read_line(ed()), AbortToCommandLevel);
    // The two characters typed before ^U must not stay behind as an answer.
    EXPECT_EQ(answer(), "");
}

// The terminal changes its size while a prompt or a message waits: the repainted screen shows
// the prompt and the answer so far, or the message, again, and typing goes on behind them.
TEST_F(Started, NewTerminalSizeShowsAnOpenPromptAgain) {
    // The size changes when the editor waits for the keys that follow.
    const auto resize_then_type = [&](uint8_t columns, uint8_t rows, const std::string& keys) {
        // The hook runs later, after this helper has returned, so the size and the keys are
        // captured by value.
        run.platform.when_waiting = [this, columns, rows, keys] {
            run.platform.mode = {3, columns, rows};
            run.platform.resized = true;
            run.platform.type(keys);
        };
    };
    show_prompt(ed(), "Read in file: ");
    // These two are read before the size changes, so they are the part of the answer that the
    // repaint has to bring back, ESC again as a highlighted [.
    type({'a', 0x1B});
    resize_then_type(100, 30, "c\r");
    EXPECT_EQ(read_line(ed()), 3);
    // Removes the hook, so that a later wait does not change the size and type the keys once more.
    run.platform.when_waiting = nullptr;
    EXPECT_EQ(ed().cfg.screen_columns, 100);
    EXPECT_EQ(run.row(1), "Read in file: a[c" + std::string(100 - 17, ' '));
    // The offset counts two bytes a cell from the top of the screen: one full row of 100 cells
    // plus 17 on row 1 (14 of prompt, 3 of answer) gives 234. It must follow the new width, or the
    // next character would land in the wrong place.
    EXPECT_EQ(ed().display.output_offset, 2 * (100 + 17));

    resize_then_type(90, 28, "n");
    EXPECT_FALSE(ask_abandon(ed()));
    run.platform.when_waiting = nullptr;
    EXPECT_EQ(run.row(1).substr(0, 22), "Abandon edit? (Y/N):  ");

    // An error message waiting for ESC or a blank comes back too.
    set_error(ed(), error_not_found);
    // The x is passed over while the message waits; the blank ends it.
    resize_then_type(100, 30, "x ");
    show_error(ed());
    run.platform.when_waiting = nullptr;
    EXPECT_EQ(run.row(1), std::string(29, ' ') + "[[[ Not Found ]]]" + std::string(54, ' '));

    // Once answered, a prompt is not shown again.
    resize_then_type(80, 25, "z");
    // A plain key wait with no prompt open: the repaint must leave row 1 blank, with neither the
    // old question nor the error message.
    EXPECT_EQ(get_key(ed()), 'z');
    run.platform.when_waiting = nullptr;
    EXPECT_EQ(run.row(1), std::string(80, ' '));
}

TEST(ParseNumber, AcceptsOneToThreeDigitsUpTo255) {
    struct Case {
        const char* text;
        bool ok;
        // The index next is that of the first character after the digits, so 12X gives 2. Refused
        // rows hold zeros here that are not compared.
        int value, next;
    };
    // Leading zeros count as digits, so 099 is 99. A fourth digit refuses the number instead of
    // ending it: 1000 fails and is not read as 100.
    const Case cases[] = {
        {"0", true, 0, 1},     {"00", true, 0, 2},   {"000", true, 0, 3},  {"7", true, 7, 1},
        {"255", true, 255, 3}, {"099", true, 99, 3}, {"12X", true, 12, 2}, {"199", true, 199, 3},
        {"256", false, 0, 0},  {"260", false, 0, 0}, {"300", false, 0, 0}, {"1000", false, 0, 0},
        {"", false, 0, 0},     {"X1", false, 0, 0},  {" 1", false, 0, 0},
    };
    for (const Case& c : cases) {
        const ParsedNumber n = parse_number(reinterpret_cast<const uint8_t*>(c.text), 0);
        EXPECT_EQ(n.ok, c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(n.value, c.value) << c.text;
        EXPECT_EQ(n.is_zero, c.value == 0) << c.text;
        EXPECT_EQ(n.next, c.next) << c.text;
    }
    const uint8_t text[] = "a=42;";
    const ParsedNumber n = parse_number(text, 2);
    EXPECT_TRUE(n.ok);
    EXPECT_EQ(n.value, 42);
    // The index counts from the start of the text, not from where parsing began: digits at 2 and 3
    // give 4.
    EXPECT_EQ(n.next, 4);
}

TEST(FormatNumber, LeftAlignedInFiveCharacters) {
    const std::pair<uint16_t, const char*> cases[] = {
        {0, "0    "},    {7, "7    "},     {10, "10   "},    {100, "100  "},
        {1005, "1005 "}, {10000, "10000"}, {60001, "60001"}, {65535, "65535"},
    };
    for (const auto& [value, text] : cases) {
        uint8_t out[5];
        format_number(value, out);
        // The five bytes carry no closing zero, so the length has to be given.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 5), text) << value;
    }
}

using ReadNumber = Started;

TEST_F(ReadNumber, EmptyKeepsTheCurrentValueAndBadAnswersFail) {
    struct Case {
        const char* keys;
        bool ok;
        int value;
    };
    // The text 1000 yields 100 although parse_number refuses it, because the line input drops the
    // fourth character before the number is parsed. What follows the digits is ignored, as in 12X.
    const Case cases[] = {
        {"\r", true, 56},      {"12X\r", true, 12}, {"255\r", true, 255},
        {"1000\r", true, 100}, {"256\r", false, 0}, {"X\r", false, 0},
    };
    for (const Case& c : cases) {
        run.platform.type(c.keys);
        // The 56 is the current value, which the first row gets back for an empty answer.
        const NumberResult r = read_number(ed(), 56);
        EXPECT_EQ(r.ok, c.ok) << c.keys;
        if (c.ok) {
            EXPECT_EQ(r.value, c.value) << c.keys;
        }
    }
}

using AskAbandon = Started;

TEST_F(AskAbandon, AnswersAfterToControlOthersIgnored) {
    // ESC counts as no. In the longer rows x, blank, q, CR and 7 are passed over until a valid key
    // comes.
    const std::pair<std::string, bool> cases[] = {
        {"y", true},        {"Y", true},     {ctrl('Y'), true}, {"n", false},  {"N", false},
        {ctrl('N'), false}, {"\x1b", false}, {"x q\ry", true},  {"7n", false},
    };
    for (const auto& [keys, yes] : cases) {
        run.platform.type(keys);
        EXPECT_EQ(ask_abandon(ed()), yes) << keys;
        // One valid key settles the question without a CR, and nothing typed may be left for the
        // next case.
        EXPECT_TRUE(run.platform.script.empty()) << keys;
    }
    EXPECT_EQ(run.row(1).substr(0, 22), "Abandon edit? (Y/N):  ");
}

using ShowError = Started;

TEST_F(ShowError, MessageRowLayout) {
    const ConfigBlock& c = run.settings.config;
    set_error(ed(), error_invalid_key);
    run.platform.type("x "); // any key but ESC or space is passed over
    show_error(ed());
    EXPECT_TRUE(run.platform.script.empty());
    const std::string row = run.row(1);
    // The message starts at column 29, and blanks fill the row to its end: 29 + 19 + 32 = 80.
    EXPECT_EQ(row, std::string(29, ' ') + "[[[ Invalid Key ]]]" + std::string(32, ' '));
    // The highlight covers the whole row, blanks included, not just the message.
    for (int col = 0; col < 80; ++col)
        EXPECT_EQ(run.platform.attr_at(1, col), c.highlight_attribute);
}

TEST_F(ShowError, MessagesOfEachCode) {
    const std::pair<int, const char*> cases[] = {
        {1, "Out of Memory"}, {2, "Invalid Key"},  {3, "I/O Error"},
        {4, "Not Found"},     {5, "Error"},        {6, "Error"},
        {7, "Error"},         {8, "Syntax Error"}, {9, "Cannot Reformat"},
    };
    for (const auto& [code, message] : cases) {
        set_error(ed(), ErrorCode(code));
        run.platform.type("\x1b");
        show_error(ed());
        // The start column stays 29 whatever the length of the message. The 8 is the frame of
        // brackets and blanks, so Not Found (9 characters) is followed by 80 - 29 - 8 - 9 = 34
        // blanks.
        EXPECT_EQ(run.row(1).substr(29), "[[[ " + std::string(message) + " ]]]" +
                                             std::string(80 - 29 - 8 - std::strlen(message), ' '))
            << code;
    }
}

TEST_F(ShowError, BellWhenConfiguredNoneForCode10) {
    for (const uint8_t bell : {kNo, kYes}) {
        ed().cfg.bell_on_error = bell;
        run.platform.terminal.clear();
        set_error(ed(), error_not_found);
        run.platform.type(" ");
        show_error(ed());
        EXPECT_EQ(std::count(run.platform.terminal.begin(), run.platform.terminal.end(), 0x07),
                  bell == kYes ? 1 : 0);
    }
    // Code 10: nothing shown, no bell, no key awaited, the whole window to be redrawn.
    run.platform.terminal.clear();
    // Row 1 as the last message left it; code 10 must not touch it.
    const std::string before = run.row(1);
    set_error(ed(), error_silent_redraw);
    show_error(ed());
    EXPECT_TRUE(run.platform.terminal.empty());
    EXPECT_EQ(run.row(1), before);
    EXPECT_EQ(ed().redraw.redraw_level, redraw_all);
}

TEST(ShowErrorOnTerminal, EndsQuietPlaybackAndRepaintsAsTheCodeNeeds) {
    // On a terminal only the message row is repainted after most messages, besides what the
    // failed command had asked to be redrawn (here the rest of the window); the whole window
    // after codes 1 and 9.
    struct Case {
        ErrorCode code;
        uint8_t level_after;
    };
    const Case cases[] = {{error_out_of_memory, redraw_all},
                          {error_cannot_reformat, redraw_all},
                          {error_not_found, redraw_rest},
                          {error_general, redraw_rest}};
    EditorRun run;
    // Set before the start, so that the editor already comes up with the terminal setting.
    run.settings.config.ibm_pc = kNo;
    run.start();
    Editor& ed = run.ed();
    for (const Case& c : cases) {
        // The state is set up anew in each pass, because show_error changes it: the flags checked
        // below start with the opposite value, so a pass cannot succeed on what the one before
        // left.
        ed.display.output_suppressed = true;
        ed.macro.macro_playing = true;
        ed.redraw.full_redraw_pending = false;
        // The starting level is the request of the failed command. Not Found and Error must leave
        // it alone, while codes 1 and 9 must raise it to redraw_all.
        ed.redraw.redraw_level = redraw_rest;
        run.platform.terminal.clear();
        set_error(ed, c.code);
        run.platform.type(" ");
        show_error(ed);
        EXPECT_FALSE(ed.display.output_suppressed);
        EXPECT_FALSE(ed.macro.macro_playing);
        EXPECT_TRUE(ed.redraw.full_redraw_pending);
        // The message went out although the output had been suppressed.
        const std::string sent(run.platform.terminal.begin(), run.platform.terminal.end());
        EXPECT_NE(sent.find("[[[ "), std::string::npos) << int(c.code);
        EXPECT_EQ(ed.redraw.redraw_level, c.level_after) << int(c.code);
    }
}

} // namespace
} // namespace jex
