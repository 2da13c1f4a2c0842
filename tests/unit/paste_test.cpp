// Text pasted into the terminal: read in at the cursor by the load rules as one insertion, typed
// into the answer of a line input up to its first line end, dropped where nothing takes it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/text_session.h"

namespace jex {
namespace {

using test::ctrl;
using test::TextSession;

// One row of the table. `before` and `after` use the notation of the text session, with '|' at the
// cursor, and `after` is compared with the whole marked text. The defaults describe a paste in
// mode N with insert off that raises no notice, so a row names only what differs.
struct PasteCase {
    const char* name;
    const char* before;
    std::string pasted;
    const char* after;
    // 0 also demands that no notice appeared at all. For example, "caf\xc3\xa9\x02!" gives 3: C3h
    // becomes 'C', A9h becomes ')' and the marker 02h is dropped.
    int changed = 0; // the bytes the load rules changed, told in a notice
    uint8_t mode = 'N';
    bool insert = false;
};

TEST(Paste, GoesInAtTheCursorByTheLoadRules) {
    const PasteCase cases[] = {
        {"lines with a tab and command keys, in overwrite mode", "ab|cd",
         "1\t2\r\nx\x0bqy\x19\r\nz", "ab1\t2\rx\x0bqy\x19\rz|cd"},
        {"the same in insert mode", "ab|cd", "1\t2\r\nx\x0bqy\x19\r\nz",
         "ab1\t2\rx\x0bqy\x19\rz|cd", 0, 'N', true},
        {"bit 7 cleared, block markers dropped", "|", "caf\xc3\xa9\x02!", "cafC)!|", 3},
        {"blanks fold into the character before them", "|", "a b  c", "a~b~ c|"},
        {"CR LF, a bare LF and a bare CR each end a line", "|", "a\r\nb\nc\rd\n\ne",
         "a\rb\rc\rd\r\re|"},
        {"a 1Ah ends the paste", "x|y",
         "ab\x1a"
         "cd",
         "xab|y", 2},
        {"mode A: word wrap leaves it as it came", "|", "one two three four five six",
         "one~two~three~four~five~six|", 0, 'A'},
        {"mode W: soft blanks inside a line are dropped", "|", "x\xa0\xa0y", "xy|", 0, 'W'},
        {"an empty paste changes nothing", "a|b", "", "a|b"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextSession s;
        s.ed().cfg.default_insert = c.insert ? kYes : kNo;
        s.ed().active.file_mode = c.mode;
        // Margins this narrow give word wrap something to do: the 27 characters of the mode A row
        // would not fit in ten columns if the paste were wrapped like typed text.
        s.file().left_margin = 1;
        s.file().right_margin = 10;
        s.text(c.before);
        // The message row when the editor first waits; ESC then acknowledges a notice.
        std::string message;
        // Only the first wait counts. Without the early return, a later wait would overwrite the
        // recorded row and type another ESC.
        s.run.platform.when_waiting = [&] {
            if (!message.empty()) return;
            message = s.row(1);
            s.run.platform.type("\x1b");
        };
        s.run.platform.paste(c.pasted);
        s.run.resume();
        EXPECT_EQ(c.after, s.marked());
        EXPECT_EQ(error_none, s.ed().error);
        EXPECT_FALSE(s.run.platform.paste_open);
        if (c.changed != 0)
            EXPECT_NE(std::string::npos, message.find("[[[ 8-bit or Control Bytes Changed: " +
                                                      std::to_string(c.changed) + " ]]]"))
                << message;
        else
            EXPECT_EQ(std::string::npos, message.find("[[[")) << message;
    }
}

TEST(Paste, CursorEndsAfterThePasteAndTheKeysBehindItFollow) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    s.text("start|end");
    s.run.platform.paste("one\rtwo\rthree");
    s.keys("!");
    EXPECT_EQ("startone\rtwo\rthree!|end", s.marked());
    EXPECT_EQ(3, s.file().line_number);
    EXPECT_EQ(3, s.file().cursor_row);
    EXPECT_EQ(7, s.file().cursor_col);
    EXPECT_TRUE(s.file().text_changed);
    EXPECT_EQ("three!end", s.row(3).substr(0, 9));
}

// The text is captured twice: once while the notice still waits, to show that no part of the paste
// stayed behind, and once after the blank and the y, to show that typing goes on at the old
// cursor.
TEST(Paste, ThatDoesNotFitLeavesTheTextAsItWas) {
    TextSession s(512);
    s.ed().cfg.default_insert = kYes;
    s.text("ab|cd");
    std::string message;
    std::string text_then;
    s.run.platform.when_waiting = [&] {
        if (!message.empty()) return;
        message = s.row(1);
        text_then = s.marked();
        s.run.platform.type(" y"); // acknowledged; the key after it is a key again
    };
    s.run.platform.paste(std::string(100000, 'p'));
    s.run.resume();
    EXPECT_NE(std::string::npos, message.find("[[[ Out of Memory ]]]"));
    EXPECT_EQ("ab|cd", text_then);
    EXPECT_EQ("aby|cd", s.marked());
}

TEST(Paste, AtALineInputTypesItsFirstLine) {
    struct Case {
        const char* name;
        std::string pasted;
        std::string answer;
    };
    // The row with the NUL gives its length, 7, because a string built from the bare literal would
    // end before the NUL and lose the "!".
    const Case cases[] = {
        {"up to the first line end", "needle\r\nrest", "needle"},
        {"a bare LF ends the line too", "needle\nrest", "needle"},
        {"line-editor keys are characters",
         "a\x15"
         "b\x18"
         "c\x08"
         "d\x10"
         "e",
         "a\x15"
         "b\x18"
         "c\x08"
         "d\x10"
         "e"},
        {"no 8-bit byte and no NUL", std::string("caf\xc3\xa9\0!", 7), "caf!"},
        {"as far as the input limit", std::string(100, 'x'), std::string(64, 'x')},
        {"an empty first line", "\rabc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextSession s;
        // The prompt is already open and holds "<" when the paste arrives. The pasted line end
        // must not finish the answer, or the ">" typed afterwards would be missing from it.
        s.text("|");
        // Typed keys before and after the paste join its line in the answer.
        s.run.platform.type(ctrl('Q') + "f<");
        s.run.platform.paste(c.pasted);
        s.keys(">\r");
        const FindState& f = s.ed().find;
        // In the row of 100 x, "<" and 64 x make 65 characters and fill the input, so the ">"
        // typed last finds no room. Shorter answers keep both marks.
        const std::string expected = c.answer.size() < 64 ? "<" + c.answer + ">" : "<" + c.answer;
        EXPECT_EQ(expected,
                  std::string(reinterpret_cast<const char*>(f.find_string), f.find_length));
    }
}

// The pasted line end neither closes the definition nor enters it, and "zz" is lost. The typed
// carriage return closes it and 1 plays it once, which inserts "xy".
TEST(Paste, IntoAMacroDefinition) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    s.text("|");
    s.run.platform.type("\x1bm");
    s.run.platform.paste("xy\rzz");
    s.keys("\r1");
    EXPECT_EQ("xy|", s.marked());
}

// The 300 characters split into 254 and 46 with a carriage return between them, and the cursor
// stays behind the last one.
TEST(Paste, ALineLongerThanTheColumnLimitIsBrokenAsALoadedOneIs) {
    TextSession s;
    s.text("|");
    s.run.platform.paste(std::string(300, 'x'));
    s.run.resume();
    EXPECT_EQ(std::string(254, 'x') + "\r" + std::string(46, 'x') + "|", s.marked());
}

// The paste arrives while ^K waits for its second key. It must not serve as that key: the typed
// blank does, and the x after it is ordinary text again.
TEST(Paste, WhereNoCommandTakesItIsDropped) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    s.text("ab|");
    s.run.platform.type(ctrl('K'));
    s.run.platform.paste("pasted");
    s.keys(" x");
    EXPECT_EQ("abx|", s.marked());
    EXPECT_EQ(0, s.run.platform.pastes_dropped);
}

// The macro "ab" plays three times. The paste contains ^K and q, which would act as a command if
// its bytes were taken for keys, and the "!" typed behind it is lost as well.
TEST(Paste, WhileAMacroPlaysIsLostWithTheKeysTyped) {
    TextSession s;
    s.ed().cfg.default_insert = kYes;
    s.text("|");
    s.run.platform.type("\x1bmab\r3");
    s.run.platform.paste("zz\x0bq");
    s.keys("!");
    EXPECT_EQ("ababab|", s.marked());
    // Dropped at once, so that an ESC typed behind it could stop the macro.
    EXPECT_EQ(0, s.run.platform.pastes_dropped);
}

} // namespace
} // namespace jex
