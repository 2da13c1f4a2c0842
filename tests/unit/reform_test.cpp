// Paragraph reform (^B): the redraw, the hyphenation question, ESC typed meanwhile and the ways
// it stops. Joining and breaking between the margins, the first-line indentation and double
// spacing are cases in tests/cases/reform/.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/text_session.h"

namespace jex {
namespace {

using test::TextSession;

const std::string kReform = "\x02"; // ^B

// The text with packed bytes expanded and '|' at the cursor.
std::string cursor_text(const Editor& ed) {
    std::string out;
    auto expand = [&out](const std::string& raw) {
        for (const char c : raw) {
            out += char(c & 0x7F);
            if (uint8_t(c) & 0x80) out += ' ';
        }
    };
    expand(test::raw_before(ed));
    out += '|';
    expand(test::raw_after(ed));
    return out;
}

// An editor with the given margins and hyphenation; the text is put in as marked text.
struct Reform : TextSession {
    explicit Reform(uint8_t left = 1, uint8_t right = 20, uint32_t store = 65536)
        : TextSession(store) {
        file().left_margin = left;
        file().right_margin = right;
    }
    // ^B, then `polls` empty keyboard polls, then the keys.
    void reform(int polls = 0, const std::string& then = "") {
        run.platform.type(kReform);
        for (int i = 0; i < polls; ++i) run.platform.type_empty_poll();
        keys(then);
    }
    std::string result() { return cursor_text(ed()); }
};

TEST(Reform, TheScreenIsRedrawnOnceAtTheEnd) {
    Reform s(1, 20);
    s.text("|The quick brown \rfox jumps over the lazy dog.\r");
    const int flushes = s.run.platform.flushes;
    s.reform();
    EXPECT_EQ(s.row(1), "The quick brown fox" + std::string(61, ' '));
    EXPECT_EQ(s.row(2).substr(0, 20), "jumps over the lazy ");
    EXPECT_EQ(s.row(3).substr(0, 5), "dog.<"); // the hard-return mark
    EXPECT_EQ(s.file().line_number, 4);
    EXPECT_EQ(s.file().cursor_row, 4);
    EXPECT_GT(s.run.platform.flushes, flushes);
}

TEST(Reform, NothingToDo) {
    Reform off(1, 1); // no right margin
    off.text("|aaaa \rbbbb\r");
    off.reform();
    EXPECT_EQ(off.result(), "|aaaa \rbbbb\r");

    Reform empty; // an empty line: the cursor just goes down
    empty.text("aaaa\r|\rbbbb \rcccc\r");
    empty.reform();
    EXPECT_EQ(empty.result(), "aaaa\r\r|bbbb \rcccc\r");
    EXPECT_EQ(empty.ed().error, error_none);
}

TEST(Reform, TheEndOfTheTextGivesTheSilentRedraw) {
    Reform end; // at the very end of the text
    end.text("aaaa\r|");
    end.reform();
    EXPECT_EQ(end.result(), "aaaa\r|");
    EXPECT_EQ(end.ed().error, error_silent_redraw);

    Reform open; // the paragraph runs into the end of the text without a final line end
    open.text("|aaaa \rbbbb");
    open.reform();
    EXPECT_EQ(open.result(), "aaaa bbbb|");
    EXPECT_EQ(open.ed().error, error_silent_redraw);
    EXPECT_FALSE(open.ed().display.output_suppressed);
    EXPECT_EQ(open.row(1).substr(0, 10), "aaaa bbbb ");
}

TEST(Reform, CannotReformat) {
    struct Stop {
        const char* what;
        uint8_t left, right;
        std::string before;
        std::string after;
    };
    const Stop cases[] = {
        {"a word longer than the line", 1, 30, "|aaaa \r" + std::string(40, 'x') + "\r",
         "aaaa \r|" + std::string(40, 'x') + "\r"},
        {"the break would fall left of the margin", 10, 30,
         "|" + std::string(9, ' ') + std::string(25, 'x') + "\r",
         std::string(9, ' ') + "|" + std::string(25, 'x') + "\r"},
    };
    for (const Stop& c : cases) {
        Reform s(c.left, c.right);
        s.text(c.before);
        s.reform();
        EXPECT_EQ(s.result(), c.after) << c.what;
        EXPECT_EQ(s.ed().error, error_cannot_reformat) << c.what;
        EXPECT_NE(s.row(1).find("Cannot Reformat"), std::string::npos) << c.what;
        EXPECT_FALSE(s.ed().display.output_suppressed) << c.what;
    }
}

// A margin right of the screen's edge: the view shifts along the line, and the walk back to the
// break crosses the window's left edge.
TEST(Reform, ABreakBeyondTheScreenWidth) {
    std::string words;
    for (int i = 0; i < 10; ++i) words += "abcdefghi ";
    Reform s(1, 100);
    s.text("|" + words + "wordcrossing end.\r" + "after\r");
    s.reform();
    EXPECT_EQ(s.ed().error, error_none);
    EXPECT_EQ(s.result(), words + "\rwordcrossing end.\r|after\r");
    Reform t(1, 100);
    t.text("|" + words.substr(0, 75) + words.substr(76) + "wordcrossing end.\r" + "after\r");
    t.reform();
    EXPECT_EQ(t.result(), words.substr(0, 75) + words.substr(76) + "\rwordcrossing end.\r|after\r");
}

TEST(Reform, HyphenationQuestion) {
    struct Answer {
        const char* keys;
        bool enabled;
        std::string after;
    };
    const Answer answers[] = {
        {"Y", true, "aaaa international\r|"},
        {"n", true, "aaaa inter-national\r|"},
        {"\x1b", true, "aaaa inter- national\r|"},
        {"*x*N", true, "aaaa inter-national\r|"}, // * and other keys ask again
        {"", false, "aaaa inter- national\r|"},   // not asked while hyphenation is off
    };
    for (const Answer& a : answers) {
        Reform s(1, 70);
        s.ed().cfg.hyphenation_enabled = a.enabled ? kYes : kNo;
        s.text("|aaaa inter- \r  national\r");
        s.reform(5, a.keys);
        EXPECT_EQ(s.result(), a.after) << a.keys;
        EXPECT_EQ(s.ed().error, error_none) << a.keys;
        EXPECT_FALSE(s.ed().display.output_suppressed) << a.keys;
    }

    // While the question waits, the screen shows the text and the question on the status line.
    Reform s(1, 70);
    s.text("|aaaa bbbb \rcccc inter- \rnational\r");
    s.reform(5);
    EXPECT_EQ(s.row(0).substr(67, 12), "Chg (Y/N,*)?");
    EXPECT_EQ(s.row(1).substr(0, 18), "aaaa bbbb cccc int");
    EXPECT_FALSE(s.ed().display.output_suppressed);
    EXPECT_EQ(s.file().cursor_col, 22); // behind the hyphen
}

// A hyphen at a soft return with no second half of a word behind it: the line ends the
// paragraph as it would without the hyphen, and the line ends after it are kept.
TEST(Reform, AHyphenBeforeTheParagraphEndAsksNothing) {
    struct Join {
        const char* what;
        std::string before, after;
    };
    const Join joins[] = {
        {"an empty line follows", "|aaaa inter- \r\rNext\r", "aaaa inter-\r|Next\r"},
        {"a line of blanks follows", "|aaaa inter- \r   \rNext\r", "aaaa inter-\r|Next\r"},
        {"the text ends", "|aaaa inter- \r", "aaaa inter-\r|"},
    };
    for (const Join& j : joins) {
        Reform s(1, 70);
        s.ed().cfg.hyphenation_enabled = kYes;
        s.text(j.before);
        s.reform(5);
        EXPECT_EQ(s.result(), j.after) << j.what;
        EXPECT_EQ(s.ed().error, error_none) << j.what;
        EXPECT_EQ(s.row(0).find("Chg"), std::string::npos) << j.what;
    }
}

TEST(Reform, EscTypedMeanwhileStopsAfterTheCurrentLine) {
    std::string lines;
    for (int i = 0; i < 10; ++i) lines += "word" + std::to_string(i) + " \r";
    lines += "end\r";
    Reform s(1, 30);
    s.text("|" + lines);
    s.reform(3, "\x1b");
    // The reform stopped at the start of a line after joining some of the lines; the rest of
    // the paragraph is as it was.
    const std::string after = s.result();
    EXPECT_EQ(after.substr(0, 13), "|word0 word1 ") << after;
    EXPECT_EQ(after.substr(after.size() - 18), "word8 \rword9 \rend\r") << after;
    EXPECT_LT(after.size(), lines.size() + 1);
    EXPECT_EQ(s.ed().error, error_none);
    EXPECT_FALSE(s.ed().display.output_suppressed);
    EXPECT_EQ(s.row(1).substr(0, 12), "word0 word1 ");
}

TEST(Reform, AFullStoreEndsWithOutOfMemory) {
    // A tiny store with one byte free and nothing to pack but the blank that the break after the
    // hyphen inserts: the break is made, and then no byte is left for moving on. The reform
    // must stop there with the error instead of working on the same line for ever.
    Reform s(1, 12, 128);
    const std::string padding = std::string(s.file().buffer_size - 5 - 1 - 16 - 1, 'x') + "\r";
    s.text("|aaaa\twell-known\r" + padding);
    ASSERT_EQ(free_space(s.ed()), 1);
    s.reform();
    EXPECT_EQ(s.ed().error, error_out_of_memory);
    EXPECT_NE(s.row(1).find("Out of Memory"), std::string::npos);
    EXPECT_FALSE(s.ed().display.output_suppressed);
    EXPECT_EQ(s.run.text(), "aaaa\twell- \rknown\r" + padding); // nothing lost
}

// Random paragraphs: the reform ends, keeps every character that is not a blank in its order,
// keeps the line number exact and leaves no line of the paragraph wider than the margin allows.
// Control characters take no room: the margin moves right by those before the cursor on its
// line, on the text's first line and on a later one, wherever along the line they stand.
TEST(Reform, ControlCharactersTakeNoRoomAlongTheLine) {
    const struct {
        const char* what;
        std::string text;
        std::string result;
    } cases[] = {
        {"none", "x\r|aa bb cc dd ee.\r", "x\raa bb cc \rdd ee.\r|"},
        {"at the start of a later line",
         "x\r|\x02\x02\x02\x02"
         "aa bb cc dd ee.\r",
         "x\r\x02\x02\x02\x02"
         "aa bb cc \rdd ee.\r|"},
        {"spread along a later line", "x\r|aa\x02 bb\x02\x02 cc\x02\x02\x02 dd ee.\r",
         "x\raa\x02 bb\x02\x02 cc\x02\x02\x02 \rdd ee.\r|"},
        {"at the start of the first line",
         "|\x02\x02\x02\x02"
         "aa bb cc dd ee.\r",
         "\x02\x02\x02\x02"
         "aa bb cc \rdd ee.\r|"},
        {"spread along the first line", "|aa\x02 bb\x02\x02 cc\x02\x02\x02 dd ee.\r",
         "aa\x02 bb\x02\x02 cc\x02\x02\x02 \rdd ee.\r|"},
        {"on a joined line", "x\r|aa \rb\x02\x02\x02 cc\x02 dd ee ff.\r",
         "x\raa b\x02\x02\x02 cc\x02 \rdd ee ff.\r|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reform s(1, 8);
        s.ed().cfg.hyphenation_enabled = kNo;
        s.text(c.text + "after\r");
        s.reform();
        EXPECT_EQ(s.ed().error, error_none);
        EXPECT_EQ(s.result(), c.result + "after\r");
    }
}

TEST(Reform, RandomParagraphsKeepTheirWords) {
    std::mt19937 random(7);
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const char* pieces[] = {"a", "bb", "ccc", "dddd", "eeeee", "end.", "well-known", "x-"};
    for (int round = 0; round < 300; ++round) {
        const uint8_t left = uint8_t(1 + pick(6));
        const uint8_t right = uint8_t(left + 12 + pick(30));
        const bool spaced = pick(4) == 0;
        std::string text;
        const int lines = 1 + pick(6);
        for (int l = 0; l < lines; ++l) {
            text += std::string(size_t(pick(3)), ' ');
            const int words = 1 + pick(8);
            for (int w = 0; w < words; ++w) {
                text += pieces[pick(8)];
                text += std::string(size_t(1 + pick(2)), pick(5) == 0 ? '\t' : ' ');
            }
            if (l == lines - 1) text.back() = '.'; // the last line ends in a hard return
            text += '\r';
            if (spaced && l < lines - 1) text += " \r";
        }
        text += "after\r";
        Reform s(left, right);
        s.ed().cfg.hyphenation_enabled = kNo;
        s.file().double_spacing = spaced ? kYes : kNo;
        s.text("|" + text);
        s.reform();

        auto solid = [](const std::string& t) {
            std::string out;
            for (const char c : t)
                if (c != ' ' && c != '\t' && c != '\r' && c != '|') out += c;
            return out;
        };
        const std::string after = s.result();
        EXPECT_EQ(solid(after), solid(text)) << text;
        const std::string done = after.substr(0, after.find('|'));
        EXPECT_EQ(s.file().line_number, 1 + std::count(done.begin(), done.end(), '\r')) << text;
        const ErrorCode e = s.ed().error;
        EXPECT_TRUE(e == error_none || e == error_cannot_reformat) << text;
        if (e != error_none) continue;
        // Every line before the cursor: its last character within the margin, or one past it.
        size_t start = 0;
        for (size_t end = done.find('\r'); end != std::string::npos;
             start = end + 1, end = done.find('\r', start)) {
            std::string line = done.substr(start, end - start);
            int column = 0, last = 0;
            for (const char c : line) {
                column = c == '\t' ? ((column | 7) + 1) : column + 1;
                if (c != ' ' && c != '\t') last = column;
            }
            EXPECT_LE(last, right + 1) << text << "\n=> " << after;
        }
        EXPECT_EQ(after.substr(after.find('|')), "|after\r") << text;
    }
}

} // namespace
} // namespace jex
