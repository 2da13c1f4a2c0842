// Find and replace: the fast and the full way of search on small raw texts, then ^QF, ^QA and
// the repeat keys typed into a running editor, with a user who answers the replace question
// only while it is shown. Texts are written in the notation of tests/support/text_notation.h.
#include "editor/text/find_replace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "editor/core/command_loop.h"
#include "editor/core/startup.h"
#include "tests/support/editor_harness.h"
#include "tests/support/text_notation.h"

namespace jex::test {
namespace {

void set_find(Editor& ed, const std::string& s, bool ignore_case, bool replace_mode,
              const std::string& change = "") {
    FindState& fs = ed.find;
    fs.find_length = uint8_t(s.size());
    std::memcpy(fs.find_string, s.data(), s.size());
    fs.change_length = uint8_t(change.size());
    std::memcpy(fs.change_string, change.data(), change.size());
    fs.ignore_case = ignore_case;
    fs.replace_mode = replace_mode;
}

struct SearchCase {
    const char* name;
    const char* text;
    const char* find; // as stored: upper case when ignoring case
    bool ignore_case;
    bool replace_mode;
    const char* after; // the text afterwards; unchanged when nothing is found
    bool found;
    uint16_t line = 1;
};

TEST(Search, FastAndFullWays) {
    const SearchCase cases[] = {
        {"ignore case, upper", "|x ABC", "ABC", true, false, "x |ABC", true},
        {"ignore case, lower", "|x abc", "ABC", true, false, "x |abc", true},
        {"ignore case, mixed", "|x Abc", "ABC", true, false, "x |Abc", true},
        {"case kept", "|xABC abc", "abc", false, false, "xABC |abc", true},
        {"wildcard needs a character", "|xac abc", "a_c", false, false, "xac |abc", true},
        {"wildcard matches a plain space", "|xa c", "a_c", false, false, "x|a c", true},
        // The fast way never matches a packed byte, even before a wildcard; the full way
        // (ignoring case) reads its character and its space.
        {"fast way misses a packed byte", "|xa~cy", "a_c", false, false, "|xa~cy", false},
        {"full way reads a packed byte", "|xa~cy", "A_C", true, false, "x|a~cy", true},
        {"space second: full way", "|xa~by", "a b", false, false, "x|a~by", true},
        // A match that begins with the space of a packed byte splits it.
        {"packed byte split", "|xa~by", " b", false, false, "xa| by", true},
        // Packed bytes hold two characters: a match near the end takes fewer bytes than it
        // has characters, and is found all the same.
        {"space of the last packed byte", "|xa~b", " b", false, false, "xa| b", true},
        {"packed match at the end", "|xa~b", "a b", false, false, "x|a~b", true},
        {"no match runs past the end", "|xab", "ab_", false, false, "|xab", false},
        {"nor past the end of a packed byte", "|xa~", "A__", true, false, "|xa~", false},
        {"across a line end", "|ab c\rde", "c\rd", false, false, "ab |c\rde", true},
        {"line counted", "|a\rb\rabc", "abc", false, false, "a\rb\r|abc", true, 3},
        // A find starts at the second byte after the cursor, a replace at the first; both
        // reach a match that ends with the last byte.
        {"find passes the cursor's match", "|abc abc", "abc", false, false, "abc |abc", true},
        {"replace offers the cursor's match", "|abc x", "abc", false, true, "|abc x", true},
        {"find reaches the last byte", "|xabc", "abc", false, false, "x|abc", true},
        {"replace reaches the last byte", "|xabc", "abc", false, true, "x|abc", true},
        {"replace of the whole text", "|abc", "abc", false, true, "|abc", true},
        {"replace of the whole text, packed", "|a~b", "a b", false, true, "|a~b", true},
        {"no candidate", "|abc", "abc", false, false, "|abc", false},
        {"replace: one character short", "|ab", "abc", false, true, "|ab", false},
        {"fewer bytes than characters", "|a~b", "a b", false, false, "|a~b", false},
        {"nothing after the cursor", "abc|", "b", false, false, "abc|", false},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRun run;
        Editor& ed = run.ed();
        put_marked_text(ed, c.text);
        set_find(ed, c.find, c.ignore_case, c.replace_mode);
        EXPECT_EQ(search(ed), c.found);
        EXPECT_EQ(ed.error, c.found ? error_none : error_not_found);
        EXPECT_EQ(marked_text(ed), c.after);
        EXPECT_EQ(ed.active.line_number, c.line);
    }
}

TEST(Search, RepeatedFindMovesOnAndStopsAtTheEnd) {
    EditorRun run;
    Editor& ed = run.ed();
    put_marked_text(ed, "|abc abc abc");
    set_find(ed, "abc", false, false);
    EXPECT_TRUE(search(ed));
    EXPECT_EQ(marked_text(ed), "abc |abc abc");
    EXPECT_TRUE(search(ed));
    EXPECT_EQ(marked_text(ed), "abc abc |abc");
    EXPECT_FALSE(search(ed));
    EXPECT_EQ(marked_text(ed), "abc abc |abc");
}

TEST(Search, WithoutAFindStringDoesNothing) {
    EditorRun run;
    Editor& ed = run.ed();
    put_marked_text(ed, "|abc");
    set_find(ed, "", false, false);
    EXPECT_FALSE(search(ed));
    EXPECT_EQ(ed.error, error_none);
    EXPECT_EQ(marked_text(ed), "|abc");
}

TEST(Search, RedrawRequests) {
    struct RedrawCase {
        bool replace_mode;
        const char* find;
        const char* change;
        uint8_t level;
    };
    const RedrawCase cases[] = {
        {false, "b", "", redraw_all},
        {true, "b", "x", redraw_line},
        {true, "b", "\r", redraw_all},
        {true, "b\r", "x", redraw_all},
    };
    for (const RedrawCase& c : cases) {
        EditorRun run;
        Editor& ed = run.ed();
        put_marked_text(ed, "|ab\rb\rc");
        set_find(ed, c.find, false, c.replace_mode, c.change);
        ed.redraw.redraw_level = redraw_none;
        ASSERT_TRUE(search(ed));
        EXPECT_EQ(ed.redraw.redraw_level, c.level);
        EXPECT_EQ(ed.active.cursor_row, ed.cfg.screen_lines / 2);
        EXPECT_EQ(ed.active.cursor_screen_col, ed.cfg.screen_columns);
    }
}

// The test platform with a user behind it: once the script is used up, `user` is asked at
// every poll (waiting = false) and whenever the editor waits for a key (waiting = true) what
// is typed now; `watch` sees every poll.
struct InteractivePlatform : TestPlatform {
    std::function<std::optional<uint8_t>(bool waiting)> user;
    std::function<void()> watch;

    bool console_poll(uint8_t& byte) override {
        if (watch) watch();
        offer(false);
        return TestPlatform::console_poll(byte);
    }
    bool wait_for_input(int timeout_ms) override {
        offer(true);
        return TestPlatform::wait_for_input(timeout_ms);
    }

  private:
    void offer(bool waiting) {
        if (!script.empty() || !user) return;
        if (const std::optional<uint8_t> k = user(waiting)) script.push_back(*k);
    }
};

constexpr char kQuestion[] = "Chg (Y/N,*)?";

class FindCommandTest : public ::testing::Test {
  protected:
    InteractivePlatform platform;
    SettingsImage settings = shipped_settings();
    Editor ed{platform, settings};
    std::deque<uint8_t> answers; // typed one at a time while the question waits

    void SetUp() override {
        platform.checked_editor = &ed;
        platform.user = [this](bool waiting) -> std::optional<uint8_t> {
            if (!waiting || answers.empty() || !question_shown()) return std::nullopt;
            const uint8_t a = answers.front();
            answers.pop_front();
            return a;
        };
        run_loop([this] { start(ed, {}); });
    }

    bool question_shown() const {
        return platform.row_text(0).find(kQuestion) != std::string::npos;
    }

    void run_loop(const std::function<void()>& body) {
        try {
            body();
        } catch (const ScriptFinished&) {
        }
    }

    // Types the keys (and queues the answers) into the running editor and lets it work.
    void type(const std::string& keys, const std::string& replies = "") {
        platform.type(keys);
        answers.assign(replies.begin(), replies.end());
        ed.error = error_none;
        run_loop([this] { command_loop(ed); });
    }

    std::string text() const { return expanded_text(ed); }
    std::string message_row() const { return platform.row_text(1); }
};

const std::string kFind = ctrl('Q') + "F";
const std::string kReplace = ctrl('Q') + "A";
const std::string kRepeat = ctrl('L');

TEST_F(FindCommandTest, LeadingWildcardIgnoresCaseAndRepeatFindsTheNext) {
    put_marked_text(ed, "|x ABC abc Abc");
    type(kFind + "_abc\r");
    EXPECT_EQ(marked_text(ed), "x |ABC abc Abc");
    type(kRepeat);
    EXPECT_EQ(marked_text(ed), "x ABC |abc Abc");
    type("\x1c"); // ^\ repeats as ^L does
    EXPECT_EQ(marked_text(ed), "x ABC abc |Abc");
}

TEST_F(FindCommandTest, EmptyAndWildcardOnlyStringsDoNothing) {
    for (const char* answer : {"\r", "_\r"}) {
        SCOPED_TRACE(answer);
        put_marked_text(ed, "a|bcb");
        type(kFind + answer);
        EXPECT_EQ(marked_text(ed), "a|bcb");
        EXPECT_EQ(message_row().find("Not Found"), std::string::npos);
        type(kRepeat);
        EXPECT_EQ(marked_text(ed), "a|bcb");
        EXPECT_EQ(ed.error, error_none);
    }
}

TEST_F(FindCommandTest, RepeatBeforeAnyFindDoesNothing) {
    put_marked_text(ed, "|abab");
    type(kRepeat);
    EXPECT_EQ(marked_text(ed), "|abab");
    EXPECT_EQ(ed.error, error_none);
    EXPECT_EQ(message_row().find("[[["), std::string::npos) << message_row();
}

TEST_F(FindCommandTest, NotFoundIsShownAndTheCursorStays) {
    put_marked_text(ed, "ab|c abc");
    type(kFind + "zz\r");
    EXPECT_EQ(marked_text(ed), "ab|c abc");
    EXPECT_NE(message_row().find("Not Found"), std::string::npos);
}

TEST_F(FindCommandTest, ReplaceAnswersNoYesAndEscape) {
    put_marked_text(ed, "|.abc.abc.abc.abc.");
    type(kReplace + "abc\rxyz\r", "NY\x1b");
    EXPECT_EQ(text(), ".abc.xyz.abc.abc.");
    EXPECT_EQ(marked_text(ed), ".abc.xyz.|abc.abc."); // ESC leaves the cursor on the match
    EXPECT_EQ(ed.error, error_none);
}

TEST_F(FindCommandTest, OtherKeysAskAgain) {
    put_marked_text(ed, "|.abc.abc.");
    type(kReplace + "abc\rxyz\r", "qy\x1b");
    EXPECT_EQ(text(), ".xyz.abc.");
}

// Every match that was there before the command is changed once: also one at the very start
// of the text and one that ends with its last byte; what was inserted is not changed again.
TEST_F(FindCommandTest, ReplaceAllChangesEveryMatchOnceFromTheFirstByteToTheLast) {
    struct Case {
        const char* text;
        std::string keys;
        const char* after;
    } const cases[] = {
        {"|abc.abc.abc", "abc\rxyz\r", "xyz.xyz.xyz"},
        {"|Colour one\rcolour two", "_colour\rcolor\r", "color one\rcolor two"},
        {"|abc.abc", "abc\rxabcx\r", "xabcx.xabcx"},
        {"|a b.a b", "a b\r-\r", "-.-"}, // the full way
        {"|a~b.a~b", "a b\r-\r", "-.-"}, // over packed bytes, to the very end
        {"|abc", "abc\r\r", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        put_marked_text(ed, c.text);
        type(kReplace + c.keys, "*");
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(ed.error, error_none); // running out of matches is not reported
    }
}

TEST_F(FindCommandTest, TheFirstCharactersMatchIsAskedAboutLikeAnyOther) {
    put_marked_text(ed, "|abc.abc.");
    type(kReplace + "abc\rxyz\r", "NY");
    EXPECT_EQ(text(), "abc.xyz.");
}

TEST_F(FindCommandTest, ChangeHoldingTheFindStringIsNotChangedAgain) {
    put_marked_text(ed, "|.abc.abc.");
    type(kReplace + "abc\rxabcx\r", "*");
    EXPECT_EQ(text(), ".xabcx.xabcx.");
}

TEST_F(FindCommandTest, ChangeWithALineEndSplitsLines) {
    put_marked_text(ed, "|a.b.c.d");
    type(kReplace + ".\r" + ctrl('P') + "M\r", "*");
    EXPECT_EQ(marked_text(ed), "a\rb\rc\r|d");
    EXPECT_EQ(ed.active.line_number, 4);
}

TEST_F(FindCommandTest, EmptyChangeDeletesTheMatches) {
    put_marked_text(ed, "|.ab.ab.");
    type(kReplace + "ab\r\r", "*");
    EXPECT_EQ(text(), "...");
}

// After *, the screen is not touched until the loop has ended; then it shows every change.
TEST_F(FindCommandTest, ReplaceAllHoldsTheScreenUntilTheEnd) {
    put_marked_text(ed, "|.abc\r.abc\r.abc\r.abc\r.abc\r.");
    std::vector<std::string> screens;
    platform.watch = [&] {
        if (!answers.empty()) return; // only once * has been typed
        std::string window;
        for (int r = 1; r <= 5; ++r) window += platform.row_text(r).substr(0, 4);
        screens.push_back(window);
    };
    type(kReplace + "abc\rxyz\r", "*");
    platform.watch = nullptr;
    EXPECT_EQ(text(), ".xyz\r.xyz\r.xyz\r.xyz\r.xyz\r.");
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back(), ".xyz.xyz.xyz.xyz.xyz");
    for (const std::string& s : screens)
        EXPECT_TRUE(s == ".abc.abc.abc.abc.abc" || s == ".xyz.xyz.xyz.xyz.xyz") << s;
    EXPECT_FALSE(ed.display.output_suppressed);
}

// On the terminal device the redraws made while * holds the output still send their blanks,
// so the one redraw at the end repaints the status line (the file name) with the window.
TEST(ReplaceAll, TerminalGetsItsStatusLineBack) {
    EditorRun run;
    run.settings.config.ibm_pc = kNo;
    run.platform.write_file("notes.txt", ".abc.abc.abc\r\n");
    run.platform.type(ctrl('Q') + "Aabc\rxyz\r");
    bool answered = false; // * once the question waits
    run.platform.when_waiting = [&] {
        if (!std::exchange(answered, true)) run.platform.type("*");
    };
    run.start("notes.txt");
    EXPECT_EQ(run.text(), ".xyz.xyz.xyz\r");
    const std::string sent(run.platform.terminal.begin(), run.platform.terminal.end());
    const size_t question = sent.rfind(kQuestion);
    ASSERT_NE(question, std::string::npos);
    EXPECT_NE(sent.find("notes.txt", question), std::string::npos);
}

// A new terminal size while the question waits: the repainted status line asks it again, and
// the same question takes the answer.
TEST(ReplaceQuestion, AskedAgainAfterANewTerminalSize) {
    EditorRun run;
    run.platform.write_file("notes.txt", ".abc.abc\r\n");
    run.platform.type(ctrl('Q') + "Aabc\rxyz\r");
    int waits = 0;
    std::string status_after_resize;
    run.platform.when_waiting = [&] {
        switch (waits++) {
        case 0: // the first question waits
            run.platform.mode = {3, 100, 30};
            run.platform.resized = true;
            run.platform.type_empty_poll();
            break;
        case 1:
            status_after_resize = run.row(0);
            run.platform.type("y\x1b");
            break;
        default: break;
        }
    };
    run.start("notes.txt");
    EXPECT_EQ(run.ed().cfg.screen_columns, 100);
    EXPECT_NE(status_after_resize.find(kQuestion), std::string::npos) << status_after_resize;
    EXPECT_EQ(run.text(), ".xyz.abc\r");
}

TEST_F(FindCommandTest, EscTypedDuringReplaceAllStopsIt) {
    put_marked_text(ed, "|.abc.abc.abc.abc.");
    bool esc_typed = false;
    platform.user = [this, &esc_typed](bool waiting) -> std::optional<uint8_t> {
        if (waiting && !answers.empty() && question_shown()) {
            const uint8_t a = answers.front();
            answers.pop_front();
            return a;
        }
        // The user presses ESC once two matches have been changed.
        if (waiting || esc_typed || text() != ".xyz.xyz.abc.abc.") return std::nullopt;
        esc_typed = true;
        return kEsc;
    };
    type(kReplace + "abc\rxyz\r", "*");
    EXPECT_EQ(text(), ".xyz.xyz.abc.abc.");
    EXPECT_FALSE(ed.display.output_suppressed);
}

TEST_F(FindCommandTest, RepeatAfterReplaceOffersTheNextMatch) {
    put_marked_text(ed, "|.abc.abc.abc.abc.");
    type(kReplace + "abc\rxyz\r", "Y\x1b");
    EXPECT_EQ(text(), ".xyz.abc.abc.abc.");
    type(kRepeat, "y");
    EXPECT_EQ(text(), ".xyz.xyz.abc.abc.");
    type(kRepeat, "*"); // * turns the repeat into a replace-all
    EXPECT_EQ(text(), ".xyz.xyz.xyz.xyz.");
    EXPECT_EQ(ed.error, error_none);
}

// A store of 48 bytes: 43 bytes of text.
class SmallStoreTest : public FindCommandTest {
  protected:
    void SetUp() override {
        platform.memory_limit = 48;
        FindCommandTest::SetUp();
    }
};

TEST_F(SmallStoreTest, OutOfMemoryDuringAChangeStopsTheLoop) {
    put_marked_text(ed, "|.ab.ab." + std::string(35, 'x')); // 42 bytes
    type(kReplace + "ab\r0123456789\r", "*");
    // One byte was free and two were deleted: three characters fit, the rest fails.
    EXPECT_EQ(text(), ".012.ab." + std::string(35, 'x'));
    EXPECT_NE(message_row().find("Out of Memory"), std::string::npos);
}

TEST_F(SmallStoreTest, LinesStayCountedWhenAChangePacksSpaces) {
    // The store is full: the second character of the change packs the spaces before it.
    put_marked_text(ed, "|a b c d e f g h i.z" + std::string(24, 'x'));
    type(kReplace + ".\r" + ctrl('P') + "M-\r", "*");
    EXPECT_EQ(text(), "a b c d e f g h i\r-z" + std::string(24, 'x'));
    EXPECT_EQ(ed.active.line_number, 2);
    EXPECT_EQ(ed.error, error_none);
}

} // namespace
} // namespace jex::test
