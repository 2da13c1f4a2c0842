// build/jexsetup in a pseudo-terminal: its exit status tells a script whether the executable
// was written back. Failures and aborts keep their messages and end with 1; S after a
// successful write ends with 0.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

struct ExitCase {
    const char* name;
    const char* file;    // the argument, a file in the session's directory ("" for none)
    const char* keys;    // typed once the menu waits (if it comes)
    const char* message; // shown before the end
    int code;
};

const ExitCase kExitCases[] = {
    {"no such file", "missing", "", "* not found *", 1},
    {"no settings block", "notes.txt", "", "* version error *", 1},
    {"Control-C at the menu", "jex", "\x03", " * Aborted *", 1},
    // Control-C at a file name prompt, read with the terminal's own line editing.
    {"Control-C at a file name", "jex", "KW\x03", " * Aborted *", 1},
    {"saved", "jex", "S", "Choose option or <H>elp:", 0},
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class SetupExit : public testing::TestWithParam<ExitCase> {};

TEST_P(SetupExit, EndsWithOneAfterAFailureOrAbortAndZeroAfterASave) {
    const ExitCase& c = GetParam();
    PtySession s;
    s.write_file("notes.txt", std::string(4000, 'x')); // long enough, but no settings block
    std::filesystem::copy_file(JEX_BINARY, s.path("jex"));
    s.start_jexsetup({s.path(c.file)});
    if (*c.keys != '\0') {
        ASSERT_TRUE(s.wait_for_text("Choose option or <H>elp:")) << s.screen();
        const std::string keys = c.keys;
        if (keys.size() > 1) {
            s.type(keys.substr(0, keys.size() - 1));
            ASSERT_TRUE(s.wait_for_text("Write JXK file:")) << s.screen();
        }
        s.type(keys.substr(keys.size() - 1));
    }
    ASSERT_TRUE(s.wait_for_text(c.message)) << s.screen();
    const ExitStatus st = s.wait_exit();
    ASSERT_TRUE(st.ended);
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(c.code, st.code);
}

std::string exit_case_name(const testing::TestParamInfo<ExitCase>& info) {
    std::string name;
    for (const char ch : std::string(info.param.name)) name += std::isalnum(uint8_t(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(SetupExitE2e, SetupExit, testing::ValuesIn(kExitCases), exit_case_name);

} // namespace
} // namespace jex::e2e
