// The editing cases of tests/cases/: each folder's text is put in, its keys typed through the
// command loop, and the text (and the screen rows, where given) compared with what it expects.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "tests/support/case_files.h"
#include "tests/support/text_session.h"

namespace jex {

namespace test {
// Test names and failure messages show a case by its folder.
void PrintTo(const CaseFiles& c, std::ostream* os) {
    *os << c.name;
}
} // namespace test

namespace {

using test::CaseFiles;

class EditingCase : public testing::TestWithParam<CaseFiles> {};

std::string without_trailing_blanks(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

TEST_P(EditingCase, GivesTheTextAndScreenExpected) {
    const CaseFiles& c = GetParam();
    ASSERT_TRUE(c.problem.empty()) << c.name << ": " << c.problem;
    test::TextSession s;
    s.ed().cfg.default_insert = c.insert ? kYes : kNo;
    s.ed().active.file_mode = uint8_t(c.mode);
    if (c.margins) {
        s.file().left_margin = c.margins->first;
        s.file().right_margin = c.margins->second;
    }
    if (c.double_spacing) s.file().double_spacing = kYes;
    s.text(c.before);
    s.keys(c.keys);
    if (c.after) {
        EXPECT_EQ(s.marked(), *c.after);
    }
    // A command that holds the screen back (a reform, a quiet macro) gives it back at its end.
    EXPECT_FALSE(s.ed().display.output_suppressed);
    // Without a screen to compare, a case expects no error: no message on the window's first
    // row, and none kept back from the display.
    if (c.screen.empty()) {
        EXPECT_EQ(s.row(1).find("[[["), std::string::npos) << s.row(1);
        EXPECT_EQ(s.ed().error, error_none);
    }
    for (size_t r = 0; r < c.screen.size(); ++r)
        EXPECT_EQ(without_trailing_blanks(s.row(int(r) + 1)), c.screen[r])
            << "window row " << r + 1;
}

std::string case_test_name(const testing::TestParamInfo<CaseFiles>& info) {
    std::string name;
    for (const char ch : info.param.name) name += std::isalnum(uint8_t(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EditingCase,
                         testing::ValuesIn(test::read_cases(JEX_SOURCE_DIR "/tests/cases")),
                         case_test_name);

TEST(CaseFiles, KeyNotation) {
    struct Row {
        const char* notation;
        std::string keys;
    };
    const Row rows[] = {
        {"ab c", "ab c"},
        {"^Ky^qA^^", "\x0by\x11"
                     "A\x1e"},
        {"<Up><Del><Alt-F><Esc>\n<Enter>", "\xc8\xd3\xa1\x1b\x0d"},
        {"\\^\\<\\\\", "^<\\"},
    };
    for (const Row& row : rows) {
        std::string problem;
        EXPECT_EQ(test::parse_case_keys(row.notation, problem), row.keys) << row.notation;
    }
    std::string problem;
    EXPECT_FALSE(test::parse_case_keys("<Nonsense>", problem));
    EXPECT_EQ(problem, "keys: unknown key <Nonsense>");
    EXPECT_EQ(test::case_text("one\ntwo\n"), "one\rtwo");
    EXPECT_EQ(test::case_text("one\n\n"), "one\r");
}

} // namespace
} // namespace jex
