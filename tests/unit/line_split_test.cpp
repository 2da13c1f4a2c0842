// A line of 255 columns or more is split at column 255 as the cursor reaches it; the first
// split in a text is told on the message row before the next key, and the text counts as
// changed by JEX, so that saving it over its file asks first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/screen/display.h"
#include "tests/support/editor_harness.h"

namespace jex {
namespace {

using test::ctrl;
using test::EditorRun;

const std::string kNotice = "[[[ Line Split at Column 255 ]]]";
const std::string kLineEnd = ctrl('Q') + "d";

// Every message row the editor waits with, in order; a blank acknowledges a message.
struct Messages {
    std::vector<std::string> rows;
    void watch(EditorRun& r) {
        r.platform.when_waiting = [this, &r] {
            const std::string row = r.row(first_text_row(r.ed()));
            if (row.find("[[[") == std::string::npos && row.find("(Y/N)") == std::string::npos)
                return;
            rows.push_back(row);
            r.platform.type(row.find("[[[") != std::string::npos ? " " : "n");
        };
    }
    int notices() const {
        int n = 0;
        for (const std::string& row : rows) n += row.find(kNotice) != std::string::npos;
        return n;
    }
};

TEST(LineSplit, ToldOnceInATextAndSavingAsksFirst) {
    EditorRun r;
    r.platform.write_file("long.txt", std::string(300, 'a') + "\n" + std::string(260, 'b') + "\n");
    Messages m;
    m.watch(r);
    r.platform.type(kLineEnd);
    r.start("long.txt");
    ASSERT_EQ(m.notices(), 1);
    EXPECT_EQ(r.text(), std::string(254, 'a') + "\r" + std::string(46, 'a') + "\r" +
                            std::string(260, 'b') + "\r");
    EXPECT_TRUE(r.ed().active.changed_by_jex);
    EXPECT_TRUE(r.ed().active.text_changed);
    // The window shows the text again under the row the notice used.
    EXPECT_EQ(r.row(first_text_row(r.ed())).substr(0, 10), std::string(10, 'a'));

    // The next split in the same text is not told again; the save asks, and N writes nothing.
    r.platform.type(ctrl('X') + ctrl('X') + kLineEnd + ctrl('K') + "s");
    r.resume();
    EXPECT_EQ(m.notices(), 1);
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[1].rfind("File had bytes JEX changed; save anyway? (Y/N): ", 0), 0u)
        << m.rows[1];
    EXPECT_EQ(r.platform.read_file("long.txt").size(), 300u + 1 + 260 + 1);

    // A text loaded afresh is told again.
    r.platform.type(ctrl('K') + "l" + "y" + "long.txt\r" + kLineEnd);
    r.resume();
    EXPECT_EQ(m.notices(), 2);
}

// A split made while a macro plays is told once the macro has ended: the notice takes none of
// the macro's keys.
TEST(LineSplit, ToldAfterTheMacroThatMadeIt) {
    EditorRun r;
    r.platform.write_file("long.txt", std::string(300, 'a') + "\n");
    Messages m;
    m.watch(r);
    // ESC M: the macro ^QD x (to the line end, then type x), played once.
    r.platform.type("\x1bm" + ctrl('P') + ctrl('Q') + "d" + "x\r" + "1");
    r.start("long.txt");
    EXPECT_EQ(m.notices(), 1);
    EXPECT_EQ(r.text(), std::string(254, 'a') + "\r" + std::string(46, 'a') + "x\r");
}

} // namespace
} // namespace jex
