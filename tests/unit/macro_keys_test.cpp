// Macro keys and repeat counts through the command loop: ESC M with its repeat count, playback
// in overwrite mode and the insert mode it restores, quiet playback, ESC K and ESC 0-9, a typed
// ESC and an error during playback.
#include <gtest/gtest.h>

#include <string>

#include "config/macro_key_area.h"
#include "tests/support/text_session.h"

namespace jex {
namespace {

using test::ctrl;
using test::TextSession;

const std::string kEscape = "\x1b";

// The keys that type `keys` at the "Macro: " prompt: the ones line input acts on go after ^P.
std::string literal(const std::string& keys) {
    std::string typed;
    for (const char c : keys) {
        switch (c) {
        case 0x08:
        case 0x0D:
        case 0x10:
        case 0x13:
        case 0x15:
        case 0x18: typed += ctrl('P') + char(c + 0x40); break;
        case 0x7F: typed += ctrl('P') + "\xD3"; break;
        default: typed += c;
        }
    }
    return typed;
}

// ESC M, the macro, Enter, then the answer to the repeat count.
std::string define(const std::string& macro, const std::string& count) {
    return kEscape + "M" + literal(macro) + "\r" + count;
}

// Key n's stored bytes, flag bits included.
std::string stored(Editor& ed, int n) {
    const MacroKeyArea& area = ed.cfg.macros;
    const int p = macro_locate(area, n);
    return std::string(reinterpret_cast<const char*>(area.macro_defs + p + 1), area.macro_defs[p]);
}

void store(Editor& ed, int n, const std::string& keys, MacroFlag flag = MacroFlag::none) {
    ASSERT_TRUE(macro_replace(ed.cfg.macros, n, reinterpret_cast<const uint8_t*>(keys.data()),
                              int(keys.size()), flag));
}

bool insert_on(Editor& ed) {
    return ed.cfg.default_insert != kNo;
}

std::string repeated(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST(MacroPlayback, PlaysInOverwriteModeAndRestoresTheInsertModeForTheLastKey) {
    struct Case {
        bool insert;
        std::string before, macro, count, after;
    };
    const Case cases[] = {
        // The last c runs after insert mode is back on, and is inserted.
        {true, "|123456789X", "abc", "3", "abcabcabc|9X"},
        // ^V first: a and b are inserted, the last c overwrites once insert is off again.
        {false, "|123", ctrl('V') + "abc", "1", "abc|23"},
        // A macro ending in ^V: once it has run, the insert mode is the one from before.
        {false, "|1234", "ab" + ctrl('V'), "1", "ab|34"},
        {true, "|1234", "ab" + ctrl('V'), "1", "ab|34"},
        {false, "|", "a\r", "*", repeated("a\r", 255) + "|"},
        {false, "|", "ab", "q2", "abab|"},
        {true, "|", "ab", "Q2", "abab|"},
    };
    for (const Case& c : cases) {
        TextSession s;
        s.ed().cfg.default_insert = c.insert ? kYes : kNo;
        s.text(c.before);
        s.keys(define(c.macro, c.count));
        EXPECT_EQ(s.marked(), c.after) << c.before << " count " << c.count;
        EXPECT_EQ(insert_on(s.ed()), c.insert) << c.before << " count " << c.count;
        EXPECT_FALSE(s.ed().macro.macro_playing);
        EXPECT_FALSE(s.ed().display.output_suppressed);
        EXPECT_EQ(s.ed().error, error_none);
    }
}

// Q: the screen stays as it was while the macro plays, and is redrawn in full when it ends.
TEST(MacroPlayback, QuietPlaybackEndsWithAFullRedraw) {
    TextSession s;
    s.text("l1\rl2\r|xyz");
    s.keys("");
    s.keys(define("ab", "Q2"));
    EXPECT_EQ(s.marked(), "l1\rl2\rabab|");
    EXPECT_EQ(s.row(1).substr(0, 2), "l1"); // the prompt row too
    EXPECT_EQ(s.row(3).substr(0, 5), "abab ");
    EXPECT_FALSE(s.ed().redraw.full_redraw_pending);
}

TEST(MacroPlayback, ACountThatIsNoNumberKeepsTheMacroWithoutPlayingIt) {
    for (const std::string& count : {kEscape, std::string("X"), "Q" + kEscape}) {
        TextSession s;
        s.text("|12");
        s.keys(define("ab", count));
        EXPECT_EQ(s.marked(), "|12");
        EXPECT_FALSE(s.ed().macro.macro_playing);
        EXPECT_FALSE(s.ed().display.output_suppressed);
        // It is there for ESC K to store.
        s.keys(kEscape + "K5");
        EXPECT_EQ(stored(s.ed(), 5), "ab");
    }
}

TEST(MacroPlayback, AnEmptyMacroPlaysNothingAndEmptiesTheCurrentOne) {
    TextSession s;
    s.text("|12");
    s.keys(define("ab", "X"));
    store(s.ed(), 5, "zz");
    s.keys(kEscape + "M\r" + kEscape + "K5");
    EXPECT_EQ(s.marked(), "|12");
    EXPECT_EQ(stored(s.ed(), 5), ""); // key 5 is now undefined
    s.keys(kEscape + "5");
    EXPECT_EQ(s.ed().error, error_general);
    EXPECT_NE(s.row(1).find("[[[ Error ]]]"), std::string::npos);
}

TEST(MacroPlayback, KeysTypedDuringPlaybackAreLostAndEscStopsAfterOneMoreKey) {
    struct Case {
        std::string typed, after;
    };
    const Case cases[] = {{kEscape, "a|"}, {"zz", "abc|"}};
    for (const Case& c : cases) {
        TextSession s;
        s.ed().cfg.default_insert = kYes;
        s.keys(define("abc", "1") + c.typed);
        EXPECT_EQ(s.marked(), c.after);
        EXPECT_FALSE(s.ed().macro.macro_playing);
        EXPECT_TRUE(insert_on(s.ed()));
    }
}

// An error ends playback when the loop shows it; quiet output ends with it, and the insert
// mode stays as the macro left it. The script ends while the message waits: a quiet macro has
// drawn nothing yet.
TEST(MacroPlayback, AnErrorEndsPlaybackAndQuietOutput) {
    for (const bool quiet : {false, true}) {
        TextSession s;
        s.ed().cfg.default_insert = kYes;
        s.text("l1\rl2\r|xyz");
        s.keys("");
        s.keys(define("ab" + kEscape + "Y", quiet ? "Q5" : "5"));
        EXPECT_EQ(s.marked(), "l1\rl2\rab|z");
        EXPECT_FALSE(s.ed().macro.macro_playing);
        EXPECT_FALSE(s.ed().display.output_suppressed);
        EXPECT_FALSE(insert_on(s.ed()));
        EXPECT_NE(s.row(1).find("[[[ Invalid Key ]]]"), std::string::npos);
        EXPECT_EQ(s.row(3).substr(0, 3), quiet ? "xyz" : "abz") << "quiet " << quiet;
        s.keys("");
        EXPECT_EQ(s.row(1).substr(0, 2), "l1");
        EXPECT_EQ(s.row(3).substr(0, 3), "abz");
    }
}

TEST(StoreKey, StoresTheCurrentMacroWithTheFlagTyped) {
    struct Case {
        std::string macro, answer, bytes;
    };
    const Case cases[] = {
        {"abc", "5", "abc"},
        {"abc", "n5",
         "\xE1"
         "bc"},
        {"abc", "N5",
         "\xE1"
         "bc"},
        {"abc", "q5",
         "\xE1\xE2"
         "c"},
        {"a", "Q5", "\xE1"}, // one key: the same as N
    };
    for (const Case& c : cases) {
        TextSession s;
        store(s.ed(), 4, "keep");
        store(s.ed(), 6, "this");
        s.keys(define(c.macro, "X") + kEscape + "K" + c.answer);
        EXPECT_EQ(stored(s.ed(), 5), c.bytes) << c.answer;
        EXPECT_EQ(stored(s.ed(), 4), "keep");
        EXPECT_EQ(stored(s.ed(), 6), "this");
        EXPECT_EQ(s.ed().error, error_none);
    }
}

TEST(StoreKey, RefusesAKeyThatIsNoDigit) {
    for (const std::string& answer :
         {std::string("x"), std::string("NN"), "Q" + kEscape, "n" + ctrl('E')}) {
        TextSession s;
        store(s.ed(), 5, "old");
        s.keys(define("ab", "X") + kEscape + "K" + answer);
        EXPECT_EQ(s.ed().error, error_general) << answer;
        EXPECT_EQ(s.shown_error(), "Error") << answer;
        EXPECT_EQ(stored(s.ed(), 5), "old");
    }
}

// macro_free 65: a 65-key macro does not fit (and key 9's old definition is gone); 66: it fits.
TEST(StoreKey, ADefinitionFitsOnlyWhenShorterThanTheFreeBytes) {
    for (const int free : {65, 66}) {
        TextSession s;
        for (int n = 0; n < 7; ++n) store(s.ed(), n, std::string(128, 'f'));
        store(s.ed(), 7, std::string(kMacroFreeMax - 7 * 128 - free, 'f'));
        store(s.ed(), 9, "old");
        ASSERT_EQ(s.ed().cfg.macros.free_bytes(), free - 3);
        const std::string macro(65, 'm');
        s.keys(define(macro, "X") + kEscape + "K9");
        if (free == 65) {
            EXPECT_EQ(s.ed().error, error_out_of_memory);
            EXPECT_EQ(s.shown_error(), "Out of Memory");
            EXPECT_EQ(stored(s.ed(), 9), "");
            EXPECT_EQ(s.ed().cfg.macros.free_bytes(), 65);
        } else {
            EXPECT_EQ(s.ed().error, error_none);
            EXPECT_EQ(s.shown_error(), "");
            EXPECT_EQ(stored(s.ed(), 9), macro);
            EXPECT_EQ(s.ed().cfg.macros.free_bytes(), 1);
        }
    }
}

TEST(UseKey, PlaysAStoredKeyAsItsFlagsSay) {
    struct Case {
        MacroFlag flag;
        std::string keys, after;
    };
    const Case cases[] = {
        // No flag: the repeat count is asked.
        {MacroFlag::none, "2", "ababz|"},
        // N and Q: once, without a question, so z is typed as text.
        {MacroFlag::no_repeat, "", "abz|"},
        {MacroFlag::quiet, "", "abz|"},
    };
    for (const Case& c : cases) {
        TextSession s;
        store(s.ed(), 3, "ab", c.flag);
        s.keys(kEscape + "3" + c.keys);
        s.keys("z");
        EXPECT_EQ(s.marked(), c.after);
        EXPECT_EQ(s.ed().error, error_none);
    }
}

// Quiet: nothing is drawn until the key ends, then everything is. An error shows the moment.
TEST(UseKey, AQuietKeyFreezesTheScreenUntilItEnds) {
    for (const MacroFlag flag : {MacroFlag::no_repeat, MacroFlag::quiet}) {
        TextSession s;
        s.text("l1\rl2\r|xyz");
        store(s.ed(), 3, "ab" + kEscape + "Y", flag);
        s.keys("");
        s.keys(kEscape + "3");
        EXPECT_EQ(s.row(3).substr(0, 3), flag == MacroFlag::quiet ? "xyz" : "abz");
        s.keys("");
        EXPECT_EQ(s.row(3).substr(0, 3), "abz");
    }
}

TEST(UseKey, AnUndefinedKeyIsAnError) {
    TextSession s;
    s.text("|12");
    s.keys(kEscape + "7");
    EXPECT_EQ(s.ed().error, error_general);
    EXPECT_EQ(s.shown_error(), "Error");
    EXPECT_EQ(s.marked(), "|12");
}

} // namespace
} // namespace jex
