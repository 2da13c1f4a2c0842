// The ^KP options line: every option and every refusal as a table, and the command around it
// (the prompt, nothing printed after a refused option, an empty answer printing the text).
#include "editor/print/print_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/screen/display.h"
#include "tests/support/text_session.h"

namespace jex::test {
namespace {

// Expected in the accepted rows where the page length is 0, and in those with the block option
// even though their page length is 56.
constexpr uint8_t kNoPages = print_no_pagination;
// Giving a start page sets both bits together, so the accepted rows with @ expect the pair; #254
// alone expects neither.
constexpr uint8_t kStart = print_start_given | print_suppress;

struct OptionCase {
    const char* answer;
    bool accepted;
    // Start page plus page count may not pass 255. Without # the count is what remains, so @5
    // expects 250 and @3 expects 252; @250#5 just fits and @250#10 is refused.
    PrintOptions expected; // flags, start page, page count, renumber, copies, header at, length
    // Rows that leave this out run with pages of 56 lines. A trailing 0 turns pagination off, and
    // then @, #, = and a header are refused.
    uint8_t page_length = 56;
};

std::string header_of(int n) {
    return "\"" + std::string(size_t(n), 'h') + "\"";
}

TEST(PrintOptions, EachOptionAndItsRefusals) {
    // These strings need names because the table keeps only their c_str() pointers, which must
    // stay valid until the loop ends.
    const std::string h49 = header_of(49), h50 = header_of(50);
    const OptionCase cases[] = {
        {"", true, {0, 1, 255, 0, 1, 0, 0}},
        {"", true, {kNoPages, 1, 255, 0, 1, 0, 0}, 0},
        {"  ", true, {0, 1, 255, 0, 1, 0, 0}},
        // Copies.
        {"*3", true, {0, 1, 255, 0, 3, 0, 0}},
        {"*255", true, {0, 1, 255, 0, 255, 0, 0}},
        {"*0", false, {}},
        {"*", false, {}},
        {"*256", false, {}},
        {"*0012", false, {}},
        {"* 3", false, {}},
        // Filter and pause, in either case.
        {"^", true, {print_filter, 1, 255, 0, 1, 0, 0}},
        {"p", true, {print_pause, 1, 255, 0, 1, 0, 0}},
        {"P", true, {kNoPages | print_pause, 1, 255, 0, 1, 0, 0}, 0},
        // Start page and page count.
        {"@5", true, {kStart, 5, 250, 0, 1, 0, 0}},
        {"@250", true, {kStart, 250, 5, 0, 1, 0, 0}},
        {"#3@5", true, {kStart, 5, 3, 0, 1, 0, 0}},
        {"@5#3", true, {kStart, 5, 3, 0, 1, 0, 0}},
        {"@250#5", true, {kStart, 250, 5, 0, 1, 0, 0}},
        {"#254", true, {0, 1, 254, 0, 1, 0, 0}},
        {"@250#10", false, {}},
        {"#255", false, {}},
        {"@0", false, {}},
        {"#0", false, {}},
        {"@", false, {}},
        {"@3", false, {}, 0},
        {"#3", false, {}, 0},
        // Renumber.
        {"=10@3", true, {kStart, 3, 252, 10, 1, 0, 0}},
        {"=0", false, {}},
        {"=5", false, {}, 0},
        // Header: up to the next quotation mark, at most 49 characters.
        {"\"Title\"*2", true, {print_header, 1, 255, 0, 2, 1, 5}},
        {"\"\"", true, {print_header, 1, 255, 0, 1, 1, 0}},
        {h49.c_str(), true, {print_header, 1, 255, 0, 1, 1, 49}},
        {h50.c_str(), false, {}},
        {"\"open", false, {}},
        {"\"x\"", false, {}, 0},
        // Block: only the filter is kept; page options after it are refused.
        {"b", true, {print_block | kNoPages, 1, 255, 0, 1, 0, 0}},
        {"P^B", true, {print_filter | print_block | kNoPages, 1, 255, 0, 1, 0, 0}},
        {"BP*2", true, {print_block | kNoPages | print_pause, 1, 255, 0, 2, 0, 0}},
        {"@3B", false, {}},
        {"\"x\"B", false, {}},
        {"B@3", false, {}},
        {"B#3", false, {}},
        {"B=3", false, {}},
        {"B\"x\"", false, {}},
        // Anything else.
        {"5", false, {}},
        {"x", false, {}},
        {"*2 q", false, {}},
    };
    // One session serves all rows, so an option left over from one row would show up as a wrong
    // value in a later accepted one.
    TextSession s;
    Editor& ed = s.ed();
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.answer);
        ed.live_page_length = c.page_length;
        // Clears the tail of a longer earlier answer, which strcpy would leave behind the new
        // terminator.
        std::memset(ed.prompt.prompt_buffer, 0, kPromptBufferSize);
        std::strcpy(reinterpret_cast<char*>(ed.prompt.prompt_buffer), c.answer);
        // A refused row leaves error_general behind; without this reset the next accepted row
        // would fail its error_none check.
        ed.error = error_none;
        // A wrong verdict ends the whole test, since comparing the options would then mean
        // nothing.
        ASSERT_EQ(parse_print_options(ed), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(ed.error, error_general);
            continue;
        }
        EXPECT_EQ(ed.error, error_none);
        const PrintOptions& o = ed.print.options;
        EXPECT_EQ(int(o.print_flags), int(c.expected.print_flags));
        EXPECT_EQ(o.start_page, c.expected.start_page);
        EXPECT_EQ(o.page_count, c.expected.page_count);
        EXPECT_EQ(o.renumber, c.expected.renumber);
        EXPECT_EQ(o.copies, c.expected.copies);
        EXPECT_EQ(o.header_length, c.expected.header_length);
        // For an empty header the offset is not compared, so the 1 in the row for two bare
        // quotation marks is not checked.
        if (o.header_length != 0) {
            EXPECT_EQ(o.header_offset, c.expected.header_offset);
        }
    }
}

class PrintCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The bar marks the cursor, here at the end of the second line, so a print that began at
        // the cursor would lose both words.
        s.text("one\rtwo|\r");
        s.ed().cfg.printer.printer_init.count = 1;
        s.ed().cfg.printer.printer_init.bytes[0] = 'I';
    }
    std::string printed() {
        return std::string(s.run.platform.printed.begin(), s.run.platform.printed.end());
    }
    TextSession s;
};

TEST_F(PrintCommandTest, AsksForTheOptions) {
    s.keys(ctrl('K') + "p"); // the script ends while the answer is read
    EXPECT_EQ(s.row(first_text_row(s.ed())).substr(0, 15), "Print options: ");
    EXPECT_EQ(printed(), "");
}

TEST_F(PrintCommandTest, EmptyAnswerPrintsTheWholeTextOnce) {
    s.keys(ctrl('K') + "p\r");
    // The init byte comes first, each CR of the text goes out as CR LF, and a CR and form feed end
    // the print.
    EXPECT_EQ(printed(), "I\none\r\ntwo\r\n\r\f");
    EXPECT_EQ(s.ed().error, error_none);
    EXPECT_EQ(s.shown_error(), "");
    // Printing must leave both the text and the cursor as they were.
    EXPECT_EQ(s.marked(), "one\rtwo|\r");
}

TEST_F(PrintCommandTest, RefusedOptionSendsNothing) {
    // The printer is not even opened: an unavailable one would have given error 3.
    s.run.platform.printer_available = false;
    // The valid *2 comes before the refused @0, so this also shows that nothing is printed on the
    // strength of the options already read.
    s.keys(ctrl('K') + "P" + "*2@0\r");
    EXPECT_EQ(s.ed().error, error_general);
    EXPECT_EQ(printed(), "");
    EXPECT_NE(s.row(first_text_row(s.ed())).find("[[[ Error ]]]"), std::string::npos);
}

TEST_F(PrintCommandTest, UnavailablePrinterIsAnIoError) {
    s.run.platform.printer_available = false;
    // The empty answer is accepted, so the command gets as far as the printer and the error is
    // about the device, not the options.
    s.keys(ctrl('K') + "P" + "\r");
    EXPECT_EQ(s.ed().error, error_io);
    EXPECT_EQ(s.shown_error(), "I/O Error");
    EXPECT_EQ(s.marked(), "one\rtwo|\r");
}

} // namespace
} // namespace jex::test
