// The print engine's byte stream for small texts: pages, the header, start page, page count and
// renumbering, copies, the printer strings of toggles and switches, the filter, dot lines,
// the line-feed byte, blocks, ESC at a line end, the page pause and printer failures. Texts are
// written in the notation of tests/support/text_notation.h ('#' a block marker, '~' packs the
// character before it, '|' the cursor).
#include "editor/print/print_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/print/print_options.h"
#include "editor/screen/display.h"
#include "tests/support/text_session.h"

namespace jex::test {
namespace {

template <int N> void set_string(ByteString<N>& s, const std::string& bytes) {
    s.count = uint8_t(bytes.size());
    std::memcpy(s.bytes, bytes.data(), bytes.size());
}

class PrintEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set_string(printer().printer_init, "<I>");
        set_string(printer().printer_uninit, "<U>");
        ed().live_page_length = 2;
    }

    Editor& ed() { return s.ed(); }
    PrinterInstall& printer() { return ed().cfg.printer; }
    TestPlatform& platform() { return s.run.platform; }

    // Prints the text with the options answer; returns what the printer received.
    std::string print(const std::string& text, const std::string& answer = "") {
        s.text(text);
        std::memset(ed().prompt.prompt_buffer, 0, kPromptBufferSize);
        std::memcpy(ed().prompt.prompt_buffer, answer.data(), answer.size());
        ed().error = error_none;
        platform().printed.clear();
        EXPECT_TRUE(parse_print_options(ed())) << answer;
        print_text(ed());
        return printed();
    }
    int first_row() { return first_text_row(ed()); }
    std::string printed() {
        return std::string(platform().printed.begin(), platform().printed.end());
    }

    TextSession s;
};

TEST_F(PrintEngineTest, PagesStartWithABlankLineAndEndWithAFormFeed) {
    ed().live_page_length = 56;
    std::string expected = "<I>\n";
    for (int i = 1; i <= 56; ++i) expected += "line" + std::to_string(i) + (i < 56 ? "\r\n" : "\r");
    expected += "\f\n";
    for (int i = 57; i <= 60; ++i) expected += "line" + std::to_string(i) + "\r\n";
    expected += "\r\f<U>";
    EXPECT_EQ(print(numbered_lines(60)), expected);
}

TEST_F(PrintEngineTest, LineFeedByteAndPageLengthZero) {
    struct Case {
        uint8_t page_length, lf_byte;
        const char* expected;
    };
    const Case cases[] = {
        {2, 0x0A, "<I>\na\r\nb\r\f\nc\r\n\r\f<U>"},
        // No line feeds after carriage returns, but still the blank line at each page top.
        {2, 0xFF, "<I>\na\rb\r\f\nc\r\r\f<U>"},
        // No pages: no blank first line, no form feeds, a line feed at the end.
        {0, 0x0A, "<I>a\r\nb\r\nc\r\n\r\n<U>"},
        {0, 0xFF, "<I>a\rb\rc\r\r\n<U>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.page_length) << " " << int(c.lf_byte));
        ed().live_page_length = c.page_length;
        ed().print_lf_byte = c.lf_byte;
        EXPECT_EQ(print("a\rb\rc\r"), c.expected);
    }
}

TEST_F(PrintEngineTest, StartPageAndPageCount) {
    // Nine lines on pages of two: page 5 holds line 9 alone.
    const std::string text = numbered_lines(9, "");
    struct Case {
        const char* answer;
        const char* expected;
    };
    const Case cases[] = {
        // Skipped pages send nothing; page 3 starts with its blank line and no form feed.
        {"@3", "<I>\n5\r\n6\r\f\n7\r\n8\r\f\n9\r\n\r\f<U>"},
        // The form feed after the last page ends the copy.
        {"#2", "<I>\n1\r\n2\r\f\n3\r\n4\r\f<U>"},
        {"#3@2", "<I>\n3\r\n4\r\f\n5\r\n6\r\f\n7\r\n8\r\f<U>"},
        {"@2#3", "<I>\n3\r\n4\r\f\n5\r\n6\r\f\n7\r\n8\r\f<U>"},
        {"@9", "<I><U>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(print(text, c.answer), c.expected);
    }
}

TEST_F(PrintEngineTest, HeaderEndsAtTheRightMarginWithItsPageNumber) {
    struct Case {
        uint8_t right_margin;
        const char* answer;
        int blanks;
        const char* header;
        const char* number;
    };
    const Case cases[] = {
        {70, "\"Header\"=12", 58, "Header", "12   "},
        {16, "\"TenLetters\"", 0, "TenLetters", "1    "},
        // It does not fit the margin: the header ends at column 70 instead.
        {12, "\"TenLetters\"=255", 54, "TenLetters", "255  "},
        {70, "\"\"", 64, "", "1    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ed().active.right_margin = c.right_margin;
        const std::string line =
            std::string(size_t(c.blanks), ' ') + c.header + " " + c.number + "\r\n\n";
        EXPECT_EQ(print("a\r", c.answer), "<I>" + line + "\na\r\n\r\f<U>");
    }
}

TEST_F(PrintEngineTest, RenumberingCountsFromTheStartPage) {
    ed().active.right_margin = 10;
    const std::string out = print(numbered_lines(7, ""), "=10@3\"P\"");
    EXPECT_EQ(out, "<I>"
                   "   P 10   \r\n\n\n5\r\n6\r\f"
                   "   P 11   \r\n\n\n7\r\n\r\f<U>");
}

TEST_F(PrintEngineTest, CopiesRepeatTheRange) {
    EXPECT_EQ(print("a\rb", "*3"), "<I>\na\r\nb\r\f\na\r\nb\r\f\na\r\nb\r\f<U>");
}

TEST_F(PrintEngineTest, TogglesAndSwitchesBecomeTheirPrinterStrings) {
    ed().live_page_length = 0;
    ed().print_lf_byte = 0xFF;
    // Toggle 2 is 13h, switch 1 is 11h; 05h is switch 3 and also made toggle 6.
    set_string(printer().toggles[1].on, "\x1b-\x01");
    set_string(printer().toggles[1].off, std::string("\x1b-\x00", 3));
    set_string(printer().switch_string[0], "[S1]");
    set_string(printer().switch_string[2], "[S3]");
    printer().toggle_codes[5] = 0x05;
    set_string(printer().toggles[5].on, "[T6+]");
    set_string(printer().toggles[5].off, "[T6-]");
    const std::string on = "\x1b-\x01", off = std::string("\x1b-\x00", 3);

    EXPECT_EQ(print("a\x13"
                    "b\x13"
                    "c\x11"
                    "d\x05"
                    "e\x05"),
              "<I>a" + on + "b" + off + "c[S1]d[T6+]e[T6-]\r\n<U>");
    // A toggle still on at the end of the range is switched off at the end of every copy, so
    // each copy begins with it off.
    EXPECT_EQ(print("a\x13"
                    "b",
                    "*2"),
              "<I>a" + on + "b\r\n" + off + "a" + on + "b\r\n" + off + "<U>");
    EXPECT_EQ(printer().toggles[1].on.count, 3); // the state bit is clear again
    // Unassigned codes, tabs, the markers.
    EXPECT_EQ(print("a#b@c\td\x0e"), "<I>abc\td\x0e\r\n<U>");
}

TEST_F(PrintEngineTest, FilterShowsControlCodes) {
    ed().live_page_length = 0;
    ed().print_lf_byte = 0xFF;
    set_string(printer().toggles[1].on, "ON");
    EXPECT_EQ(print("a\x13"
                    "b#c@d\te",
                    "^"),
              "<I>a^Sbcd^Ie\r\n<U>");
    EXPECT_EQ(printer().toggles[1].on.count, 2);
}

TEST_F(PrintEngineTest, DotLinesAreLeftOutInModeWOnly) {
    ed().live_page_length = 0;
    const std::string text = ".pa\rab.c\r.x y\rend\r";
    ed().active.file_mode = 'W';
    EXPECT_EQ(print(text), "<I>ab.c\r\nend\r\n\r\n<U>");
    ed().active.file_mode = 'A';
    EXPECT_EQ(print(text), "<I>.pa\r\nab.c\r\n.x y\r\nend\r\n\r\n<U>");
}

TEST_F(PrintEngineTest, DroppedDotLinesDoNotCountOnThePage) {
    ed().active.file_mode = 'W';
    EXPECT_EQ(print("a\r.b\rc\rd\r"), "<I>\na\r\nc\r\f\nd\r\n\r\f<U>");
}

TEST_F(PrintEngineTest, PackedLastByteYieldsItsBlank) {
    ed().live_page_length = 0;
    EXPECT_EQ(print("a~b~"), "<I>a b \r\n<U>");
}

TEST_F(PrintEngineTest, BlockPrintAndTheCursorComesBack) {
    const std::string text = "x#a~b\rc|d#y\r";
    EXPECT_EQ(print(text, "B"), "<I>\na b\r\ncd\r\f<U>");
    EXPECT_EQ(s.marked(), text);
    EXPECT_EQ(ed().active.line_number, 2);

    // Incomplete block: error 7 after the init string; an empty block: nothing after it.
    EXPECT_EQ(print("a#b|c", "B"), "<I>");
    EXPECT_EQ(ed().error, error_general);
    EXPECT_EQ(print("a##b", "B"), "<I>");
    EXPECT_EQ(ed().error, error_none);
    EXPECT_EQ(print("|", ""), "<I>");
}

TEST_F(PrintEngineTest, EscAtALineEndMakesThisCopyTheLast) {
    // One poll per line end: copies 1 and 2 take four, the third copy stops at its first line.
    for (int i = 0; i < 4; ++i) platform().type_empty_poll();
    platform().type_key(kEsc);
    ed().live_page_length = 56;
    EXPECT_EQ(print("a\rb\r", "*5"), "<I>\na\r\nb\r\n\r\f\na\r\nb\r\n\r\f\na\r\r\f<U>");
}

TEST_F(PrintEngineTest, PauseBeforeEveryPageShowsRdy) {
    // The script ends while the first pause waits: nothing but the init string is out.
    EXPECT_THROW(print("a\r", "P"), ScriptFinished);
    EXPECT_EQ(printed(), "<I>");
    EXPECT_EQ(s.row(0).substr(67, 3), "Rdy");
    EXPECT_NE(s.row(first_row()).find("[ I/O Working ]"), std::string::npos);
}

TEST_F(PrintEngineTest, PauseKeysGoOnAndEscEndsTheCopy) {
    // A key at each of the two pauses (the waits and the line ends poll once each).
    platform().type(" ");
    for (int i = 0; i < 3; ++i) platform().type_empty_poll();
    platform().type(" ");
    EXPECT_EQ(print("#a\rb\rc\r#", "BP"), "<I>\na\r\nb\r\f\nc\r\n\r\f<U>");
    // ESC at the pause of the first copy: the second copy is printed all the same.
    platform().type(std::string(1, char(kEsc)) + " ");
    EXPECT_EQ(print("a\r", "P*2"), "<I>\na\r\n\r\f<U>");
}

TEST_F(PrintEngineTest, PrinterThatCannotBeOpenedChangesNothing) {
    platform().printer_available = false;
    EXPECT_EQ(print("ab|c\r", "*2"), "");
    EXPECT_EQ(ed().error, error_io);
    EXPECT_EQ(s.marked(), "ab|c\r");
    EXPECT_EQ(s.row(first_row()).find("[ I/O Working ]"), std::string::npos);
}

TEST_F(PrintEngineTest, WriteFailureEndsThePrintWithIoError) {
    platform().printer_fails_writes = true;
    set_string(printer().toggles[1].on, "ON");
    // Long enough for the printer to be written to while printing.
    const std::string text = "ab\x13|c\r" + numbered_lines(200);
    EXPECT_EQ(print(text, "*255"), "");
    EXPECT_EQ(ed().error, error_io);
    EXPECT_EQ(s.marked(), text);
    EXPECT_EQ(printer().toggles[1].on.count, 2); // no toggle is left on for the next print
    EXPECT_FALSE(platform().printer_open);
}

// A printer that takes nothing, in the middle of the print or at its end (a command that has
// not read what it was sent): the keys typed meanwhile are answered at once. One line longer
// than the print buffer, so that no line end takes them first.
TEST_F(PrintEngineTest, EscWhileThePrinterTakesNothingEndsThePrintAtOnce) {
    struct Case {
        int stalled_writes, stalled_drains;
        const char* printed;
    };
    const std::string line(600, 'x');
    const Case cases[] = {{100, 0, ""}, {0, 100, "<I>\nxx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stalled_writes);
        platform().printer_stalled_writes = c.stalled_writes;
        platform().printer_stalled_drains = c.stalled_drains;
        platform().type_empty_poll();
        platform().type_key(kEsc);
        const std::string text = "|" + line;
        const std::string out = print(text, "*3");
        EXPECT_EQ(out.substr(0, 6), c.printed);
        EXPECT_EQ(ed().error, error_none); // ended by the user, not failed
        // Nothing more is sent, nor waited for, after the ESC.
        EXPECT_EQ(platform().printer_stalled_writes + platform().printer_stalled_drains, 98);
        EXPECT_FALSE(platform().printer_open);
        EXPECT_EQ(s.marked(), text);
    }
}

TEST_F(PrintEngineTest, KeysTypedDuringAFailingPrintDoNotAnswerItsError) {
    platform().printer_stalled_writes = 1;
    platform().printer_fails_writes = true;
    platform().type(" x"); // the blank comes while the printer stalls, the x before the end
    EXPECT_EQ(print("|" + std::string(600, 'x')), "");
    EXPECT_EQ(ed().error, error_io);
    EXPECT_TRUE(platform().script.empty());
    EXPECT_EQ(ed().keyboard.type_ahead_count, 0);
}

} // namespace
} // namespace jex::test
