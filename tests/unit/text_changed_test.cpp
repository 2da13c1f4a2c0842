// Whether a text differs from its file: set by every change to the text, cleared by a load and
// by a save of the whole text under its name; ^KL asks before it gives changes up.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "editor/screen/display.h"
#include "tests/support/editor_harness.h"
#include "tests/support/text_session.h"

namespace jex {
namespace {

using test::ctrl;
using test::EditorRun;
using test::TextSession;

const std::string kK = ctrl('K');
const std::string kQ = ctrl('Q');

// What the user sees of the changed state: the first question of ^KL, "Abandon edit? (Y/N):"
// for a text with changes, "New file:" for one without. The keys end while it waits.
std::string load_question(EditorRun& r) {
    r.platform.type(kK + "l");
    r.resume();
    const std::string shown = r.row(first_text_row(r.ed()));
    return shown.substr(0, shown.find(':') + 1);
}
const std::string kAbandon = "Abandon edit? (Y/N):", kNewFile = "New file:";

// Each command on a text just loaded: does it change the text?
TEST(TextChanged, SetByEveryChangeToTheTextAndByNothingElse) {
    struct Case {
        const char* what;
        std::string text; // '|' the cursor, '#' a block marker
        std::string keys;
        bool changed;
    };
    const Case cases[] = {
        {"typing", "ab|c\r", "x", true},
        {"delete right", "ab|c\r", ctrl('G'), true},
        {"delete left", "ab|c\r", "\x7f", true},
        {"delete word", "|ab cd\r", ctrl('T'), true},
        {"delete line", "ab|c\rdef\r", ctrl('Y'), true},
        {"delete to line end", "a|bc\r", kQ + ctrl('Y'), true},
        {"delete to line end at its end", "abc|\r", kQ + ctrl('Y'), false},
        {"delete to line start", "ab|c\r", kQ + "\xD3", true},
        {"delete to line start at its start", "|abc\r", kQ + "\xD3", false},
        {"undelete", "ab|c\r", ctrl('G') + ctrl('U'), true},
        {"new line", "ab|c\r", ctrl('N'), true},
        {"case toggle of a letter", "|abc\r", ctrl('^'), true},
        {"case toggle of a digit", "|1bc\r", ctrl('^'), false},
        {"reform", "|one \rtwo\r", ctrl('B'), true},
        {"centre", "|x\r", ctrl('O') + "c", true},
        {"block copy", "#ab#|c\r", kK + "c", true},
        {"block move", "#ab#c|\r", kK + "v", true},
        {"block delete", "#ab#|c\r", kK + "y", true},
        {"block marking", "ab|c\r", kK + "b" + "\xCD" + kK + "k", false},
        {"place marker", "ab|c\r", ctrl('P') + ctrl('Z'), false},
        {"cursor moves and find", "|abc abc\r", "\xCD\xD0" + kQ + "f" + "c\r", false},
    };
    for (const Case& c : cases) {
        TextSession s;
        s.ed().cfg.default_insert = kYes;
        s.text(c.text);
        s.file().text_changed = false;
        s.keys(c.keys);
        EXPECT_EQ(s.file().text_changed, c.changed) << c.what << ": " << s.marked();
        EXPECT_EQ(load_question(s.run), c.changed ? kAbandon : kNewFile) << c.what;
    }
}

TEST(TextChanged, SetByAReplace) {
    TextSession s;
    s.text("|one one\r");
    s.file().text_changed = false;
    bool answered = false;
    s.run.platform.when_waiting = [&] {
        if (!std::exchange(answered, true)) s.run.platform.type("*"); // replace every match
    };
    s.keys(kQ + "a" + "one\r" + "two\r");
    EXPECT_NE(s.run.text().find("two"), std::string::npos);
    EXPECT_TRUE(s.file().text_changed);
    s.run.platform.when_waiting = nullptr;
    EXPECT_EQ(load_question(s.run), kAbandon);
}

TEST(TextChanged, ReadingAFileInChangesTheTextUnlessTheFileIsEmpty) {
    for (const auto& [read, changed] : {std::pair{"empty.txt", false}, {"more.txt", true}}) {
        SCOPED_TRACE(read);
        EditorRun r;
        r.platform.write_file("t.txt", "text\n");
        r.platform.write_file("more.txt", "more\n");
        r.platform.write_file("empty.txt", "");
        r.platform.type(kK + "r" + read + "\r");
        r.start("t.txt");
        EXPECT_EQ(r.ed().active.text_changed, changed);
        EXPECT_EQ(load_question(r), changed ? kAbandon : kNewFile);
    }
}

// Cleared by a load and by ^KS; ^KW of a block leaves it as it was.
TEST(TextChanged, ClearedByALoadAndByASaveOfTheWholeText) {
    EditorRun r;
    r.settings.config.default_insert = kYes;
    r.platform.write_file("t.txt", "text\n");
    r.platform.write_file("u.txt", "other\n");
    r.start("t.txt");
    EXPECT_FALSE(r.ed().active.text_changed);

    r.platform.type(kK + "b" + "x" + kK + "k" + kK + "w" + "block.txt\r");
    r.resume();
    EXPECT_EQ(r.platform.read_file("block.txt"), "x");
    EXPECT_TRUE(r.ed().active.text_changed);

    r.platform.type(kK + "s");
    r.resume();
    EXPECT_FALSE(r.ed().active.text_changed);

    r.platform.type("y" + kK + "l" + "Y" + "u.txt\r");
    r.resume();
    EXPECT_EQ(r.text(), "other\r");
    EXPECT_FALSE(r.ed().active.text_changed);
    EXPECT_EQ(load_question(r), kNewFile);
}

TEST(LoadNewFile, AsksBeforeItGivesUpChanges) {
    EditorRun r;
    r.settings.config.default_insert = kYes;
    r.platform.write_file("a.txt", "first\n");
    r.platform.write_file("b.txt", "second\n");
    // An unchanged text is replaced without a question.
    r.platform.type(kK + "l" + "b.txt\r");
    r.start("a.txt");
    EXPECT_EQ(r.text(), "second\r");

    // N and ESC: nothing happens.
    for (const std::string answer : {"n", "\x1b"}) {
        std::string question;
        r.platform.type("!" + kK + "l");
        r.platform.when_waiting = [&] {
            if (!question.empty()) return;
            question = r.row(first_text_row(r.ed()));
            r.platform.type(answer);
        };
        r.resume();
        EXPECT_EQ(question.rfind("Abandon edit? (Y/N): ", 0), 0u) << question;
        EXPECT_NE(r.text().find("!second\r"), std::string::npos) << r.text();
        EXPECT_EQ(r.ed().active.file_name, "b.txt");
        EXPECT_TRUE(r.ed().active.text_changed);
    }
    r.platform.when_waiting = nullptr;
    r.platform.type(kK + "l" + "y" + "a.txt\r");
    r.resume();
    EXPECT_EQ(r.text(), "first\r");
    EXPECT_EQ(r.ed().active.file_name, "a.txt");
}

} // namespace
} // namespace jex
