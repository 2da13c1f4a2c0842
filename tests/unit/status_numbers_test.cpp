// The page, line and column numbers of the status line are written only where they changed,
// and always show the cursor's numbers: after a move, after a number got shorter, and after
// the status line was drawn again.
#include <gtest/gtest.h>

#include <string>

#include "editor/screen/status_line.h"
#include "tests/support/editor_harness.h"
#include "tests/support/raw_text.h"

namespace jex::test {
namespace {

std::string sent_since(const EditorRun& run, size_t from) {
    return std::string(run.platform.terminal.begin() + std::ptrdiff_t(from),
                       run.platform.terminal.end());
}

size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(StatusNumbers, IbmDisplayShowsTheCursorsNumbersAfterEveryChange) {
    EditorRun run;
    run.start();
    set_raw_text(run.ed(), "", "abcdefghijklmn\rsecond line\r");
    struct Step {
        std::string keys;
        std::string shown; // row 0 from column 24
    };
    const Step steps[] = {
        {std::string(9, ctrl('D')[0]), "Pg 1     Ln 1     Cl 10   "},
        {ctrl('S'), "Pg 1     Ln 1     Cl 9    "}, // the 0 of 10 is cleared
        {ctrl('X'), "Pg 1     Ln 2     Cl 9    "},
        {ctrl('Q') + "R", "Pg 1     Ln 1     Cl 1    "},
    };
    for (const Step& s : steps) {
        run.platform.type(s.keys);
        run.resume();
        EXPECT_EQ(run.row(0).substr(24, 26), s.shown) << s.keys;
    }
}

TEST(StatusNumbers, TerminalGetsOnlyTheChangedCharacters) {
    EditorRun run;
    run.settings.config.ibm_pc = kNo;
    run.start();
    set_raw_text(run.ed(), "", "abcdefghijklmn\rsecond line\r");
    run.platform.type(ctrl('D'));
    run.resume();

    // One character right: the column's digit alone, at column 46 of row 1.
    size_t from = run.platform.terminal.size();
    run.platform.type(ctrl('D'));
    run.resume();
    std::string sent = sent_since(run, from);
    EXPECT_EQ(count(sent, "\x1b[01;46H3"), 1u) << sent;
    EXPECT_EQ(count(sent, "\x1b[01;28H"), 0u) << sent;
    EXPECT_EQ(count(sent, "\x1b[01;37H"), 0u) << sent;

    // A status line drawn again gets every number again.
    from = run.platform.terminal.size();
    redraw_status_line(run.ed());
    show_status_numbers(run.ed());
    sent = sent_since(run, from);
    EXPECT_EQ(count(sent, "\x1b[01;28H1    "), 1u) << sent;
    EXPECT_EQ(count(sent, "\x1b[01;37H1    "), 1u) << sent;
    EXPECT_EQ(count(sent, "\x1b[01;46H3    "), 1u) << sent;
}

} // namespace
} // namespace jex::test
