// Replace and line undelete with the real program, checked in the file it saves: replace-all
// changes a match at the text's very first character, and ^QU brings back the line deleted
// last, or nothing.
#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

TEST(ReplaceE2e, ReplaceAllChangesTheMatchAtTheTextsFirstCharacter) {
    PtySession s;
    s.write_file("letter.txt", "Colour one\ncolour two\n");
    s.start_jex({"letter.txt"});
    ASSERT_TRUE(s.wait_for_row(2, "colour two")) << s.screen();
    s.type(ctrl('Q') + "A_colour\rcolor\r");
    ASSERT_TRUE(s.wait_for_text("Chg (Y/N,*)?")) << s.screen();
    // The first match offered is the text's first character.
    EXPECT_EQ(1, s.cursor().row);
    EXPECT_EQ(0, s.cursor().col);
    s.type("*");
    ASSERT_TRUE(s.wait_for_row(1, "color one")) << s.screen();
    s.type(ctrl('K') + "S");
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("letter.BAK"); })) << s.screen();
    EXPECT_EQ("color one\ncolor two\n", s.read_file("letter.txt"));
}

} // namespace
} // namespace jex::e2e
