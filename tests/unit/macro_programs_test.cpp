// Macro programs through the command loop: labels, jumps, the tests of the character at the
// cursor, the cursor loops, the chain to another key and the pause. The programs are stored
// keys, as JEXSETUP would have put them into the settings block, and are played with ESC n.
#include <gtest/gtest.h>

#include <string>

#include "config/macro_key_area.h"
#include "tests/support/text_session.h"

namespace jex {
namespace {

using test::ctrl;
using test::TextSession;

const std::string kEscape = "\x1b";

void store(Editor& ed, int n, const std::string& keys, MacroFlag flag = MacroFlag::no_repeat) {
    ASSERT_TRUE(macro_replace(ed.cfg.macros, n, reinterpret_cast<const uint8_t*>(keys.data()),
                              int(keys.size()), flag));
}

// ESC followed by each of the characters: "!>" gives ESC ! >.
std::string esc(const std::string& keys) {
    return kEscape + keys;
}

struct Case {
    std::string before, program, after;
    ErrorCode error = error_none;
};

// The message the user reads for each error these programs end with.
std::string message_of(ErrorCode error) {
    switch (error) {
    case error_none: return "";
    case error_invalid_key: return "Invalid Key";
    case error_syntax: return "Syntax Error";
    default: return "Error";
    }
}

// Stores the program as key 1 (played once, without a question) and plays it on the text.
void expect_programs(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        TextSession s;
        s.text(c->before);
        store(s.ed(), 1, c->program);
        s.keys(esc("1"));
        EXPECT_EQ(s.marked(), c->after) << "from " << c->before;
        EXPECT_EQ(s.ed().error, c->error) << "from " << c->before;
        EXPECT_EQ(s.shown_error(), message_of(c->error)) << "from " << c->before;
        EXPECT_FALSE(s.ed().macro.macro_playing) << "from " << c->before;
    }
}

TEST(MacroPrograms, CursorLoopsRepeatTheKeyBeforeThemUntilTheEndOfTheText) {
    const Case cases[] = {
        {"|abcdef", "x" + esc("!>"), "xbxdxfx|", error_general},
        {"abc|def", ctrl('G') + esc("!<"), "|ef", error_general},
        // At the very start of the macro only the jump itself repeats: a walk to the end.
        {"a|bc", esc("!>"), "abc|", error_general},
        {"ab|c", esc("!<"), "|abc", error_general},
    };
    expect_programs(std::begin(cases), std::end(cases));
}

TEST(MacroPrograms, TestsCompareTheCharacterAtTheCursorExactly) {
    const Case cases[] = {
        // Types x, then another x after each x until the cursor is at a y.
        {"|abcy", esc("1") + "x" + esc("=y9") + esc("!1") + esc("9") + esc("!]"), "xxx|y"},
        {"|abcy", esc("1") + "x" + esc("~y1") + esc("!]"), "xxx|y"},
        // Case matters.
        {"|Y", esc("=y9") + "a" + esc("!]") + esc("9") + "b", "a|"},
        {"|Y", esc("=Y9") + "a" + esc("!]") + esc("9") + "b", "b|"},
        {"|Y", esc("~y9") + "a" + esc("!]") + esc("9") + "b", "b|"},
        // At the end of the text the character is a CR; the label byte is skipped.
        {"ab|", esc("=a1") + "x" + esc("!]") + esc("1") + "y", "abx|"},
        {"ab|", esc("=\r1") + "x" + esc("!]") + esc("1") + "y", "aby|"},
        // A packed character is compared without its space.
        {"|a~b", esc("=a1") + "x" + esc("!]") + esc("1") + "y", "y| b"},
    };
    expect_programs(std::begin(cases), std::end(cases));
}

TEST(MacroPrograms, JumpsGoToTheFirstLabelOfThatCharacter) {
    const Case cases[] = {
        // Any character is a label; played through, ESC A is ^KA and refused.
        {"|", esc("!A") + "x" + esc("A") + "y" + esc("A") + "z", "y|", error_invalid_key},
        {"|", esc("!7") + "x" + esc("7") + "y", "y|"},
        // Labels are passed over, even the last key of the macro.
        {"|", esc("5") + "x" + esc("5"), "x|"},
        // ESC ! ] drops the rest of the macro.
        {"|", "ab" + esc("!]") + "cd", "ab|"},
        // A missing label stops playback.
        {"|", "a" + esc("!8") + "b", "a|", error_syntax},
    };
    expect_programs(std::begin(cases), std::end(cases));
}

TEST(MacroPrograms, ALabelThatEndsTheMacroLeavesNoStoredKeyPlaying) {
    TextSession s;
    store(s.ed(), 5, "zz");
    store(s.ed(), 1, "a" + esc("5"));
    s.keys(esc("1"));
    EXPECT_EQ(s.marked(), "a|");
    EXPECT_EQ(s.ed().error, error_none);
    EXPECT_EQ(s.shown_error(), "");
}

// The jump to the start does not count a play; a jump to a label at the very end ends the play
// there, as if its last byte had been read. The next key typed is the user's again.
TEST(MacroPrograms, RestartAndEndOfPlayJumpsCountPlaysAsTheyShould) {
    struct CountCase {
        std::string before, program, count, after, after_q;
    };
    const std::string walk = esc("=z9") + "x" + esc("![") + esc("9");
    const CountCase cases[] = {
        {"|abz", walk, "1", "xx|z", "xxq|"},
        {"|abz", walk, "2", "xx|z", "xxq|"},
        {"|abz", walk, "*", "xx|z", "xxq|"},
        {"|", "y" + esc("!9") + "x" + esc("9"), "3", "yyy|", "yyyq|"},
    };
    for (const CountCase& c : cases) {
        TextSession s;
        s.text(c.before);
        store(s.ed(), 1, c.program, MacroFlag::none);
        s.keys(esc("1") + c.count);
        EXPECT_EQ(s.marked(), c.after) << c.count;
        EXPECT_EQ(s.ed().error, error_none) << c.count;
        EXPECT_EQ(s.shown_error(), "") << c.count;
        EXPECT_FALSE(s.ed().macro.macro_playing) << c.count;
        s.keys("q");
        EXPECT_EQ(s.marked(), c.after_q) << c.count;
    }
}

TEST(MacroPrograms, StopJumpEndsEveryRepetition) {
    TextSession s;
    store(s.ed(), 1, "ab" + esc("!]"), MacroFlag::none);
    s.keys(esc("1") + "5");
    EXPECT_EQ(s.marked(), "ab|");
    EXPECT_FALSE(s.ed().macro.macro_playing);
}

TEST(MacroPrograms, AnEndlessLoopRunsUntilEscIsTyped) {
    TextSession s;
    store(s.ed(), 1, "a" + esc("!["));
    s.run.platform.type(esc("1"));
    for (int i = 0; i < 20; ++i) s.run.platform.type_empty_poll();
    s.keys(kEscape);
    const std::string text = s.run.text();
    EXPECT_GT(text.size(), 1u);
    EXPECT_LT(text.size(), 30u);
    EXPECT_EQ(text, std::string(text.size(), 'a'));
    EXPECT_FALSE(s.ed().macro.macro_playing);
    EXPECT_EQ(s.ed().error, error_none);
    EXPECT_EQ(s.shown_error(), "");
}

TEST(MacroPrograms, ProgramCommandsOutsideAMacro) {
    const Case cases[] = {
        {"|", esc("!"), "|", error_syntax},
        {"|", esc("="), "|", error_syntax},
        {"|", esc("~"), "|", error_syntax},
        // The chain does nothing: the next key is typed.
        {"|", esc("#") + "z", "z|"},
        {"|", esc(";"), "|"},
    };
    for (const Case& c : cases) {
        TextSession s;
        s.keys(c.program);
        EXPECT_EQ(s.marked(), c.after) << c.program;
        EXPECT_EQ(s.ed().error, c.error) << c.program;
        if (c.error == error_syntax) {
            EXPECT_NE(s.row(1).find("[[[ Syntax Error ]]]"), std::string::npos);
        }
        EXPECT_EQ(s.shown_error(), message_of(c.error)) << c.program;
    }
}

TEST(MacroPrograms, PauseWaitsTwelveUnitsScaledByTheClockSpeed) {
    struct PauseCase {
        uint8_t clock_speed;
        int milliseconds;
    };
    for (const PauseCase c : {PauseCase{0x80, 840}, {0x40, 420}, {0xFF, 1673}}) {
        TextSession s;
        s.ed().cfg.clock_speed = c.clock_speed;
        store(s.ed(), 1, "a" + esc(";") + "b");
        s.keys(esc("1"));
        EXPECT_EQ(s.marked(), "ab|");
        EXPECT_EQ(s.run.platform.paused_ms, c.milliseconds);
        s.keys(esc(";"));
        EXPECT_EQ(s.run.platform.paused_ms, 2 * c.milliseconds);
        EXPECT_EQ(s.ed().error, error_none);
        EXPECT_EQ(s.shown_error(), "");
    }
}

TEST(MacroChain, EndsThisMacroAndPlaysTheNextKeyWithItsOwnFlags) {
    struct ChainCase {
        MacroFlag flag;
        std::string typed, after;
    };
    const ChainCase cases[] = {
        {MacroFlag::no_repeat, "z", "abxyz|"},
        // Without N the count is asked, and answered from the keyboard.
        {MacroFlag::none, "2", "abxyxy|"},
    };
    for (const ChainCase& c : cases) {
        TextSession s;
        store(s.ed(), 1, "ab" + esc("#3") + "cd");
        store(s.ed(), 3, "xy", c.flag);
        s.run.platform.type(esc("1"));
        // Keys typed while a macro plays are lost: these wait until the chain asks or ends.
        for (int i = 0; i < 50; ++i) s.run.platform.type_empty_poll();
        s.keys(c.typed);
        EXPECT_EQ(s.marked(), c.after);
        EXPECT_EQ(s.ed().error, error_none);
        EXPECT_EQ(s.shown_error(), "");
    }
}

// Chaining out of a quiet macro ends quiet output; a quiet key chained to is quiet again. The
// error at the end shows the screen at that moment.
TEST(MacroChain, QuietEndsAndTheNextKeyBringsItsOwn) {
    for (const MacroFlag flag : {MacroFlag::no_repeat, MacroFlag::quiet}) {
        TextSession s;
        s.text("l1\rl2\r|12345");
        s.keys("");
        store(s.ed(), 1, "ab" + esc("#3") + "cd", MacroFlag::quiet);
        store(s.ed(), 3, "xy" + esc("Y"), flag);
        s.keys(esc("1"));
        EXPECT_EQ(s.marked(), "l1\rl2\rabxy|5");
        EXPECT_EQ(s.ed().error, error_invalid_key);
        EXPECT_EQ(s.shown_error(), "Invalid Key");
        EXPECT_EQ(s.row(3).substr(0, 5), flag == MacroFlag::quiet ? "12345" : "abxy5");
    }
}

TEST(MacroChain, RefusesAKeyThatIsNoDigitOrNotDefined) {
    const Case cases[] = {
        {"|", "a" + esc("#x") + "b", "a|", error_syntax},
        {"|", "a" + esc("#4") + "b", "a|", error_general},
    };
    expect_programs(std::begin(cases), std::end(cases));
}

} // namespace
} // namespace jex
