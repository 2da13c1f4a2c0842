// Pasting into the real program on the IBM display: the terminal's bracketed paste switched on
// while JEX has the screen and off on every way out; a paste goes in as text, whatever it holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

// Polls until the cursor stands there, so it can directly follow input that JEX may not have
// handled yet; it returns false if the wait gives up. Both numbers count from 0, and row 0 is the
// status line, so the first text line is row 1.
bool at(PtySession& s, int row, int col) {
    return s.wait_until([&] { return s.cursor().row == row && s.cursor().col == col; });
}

// Three lines with a tab, a ^K Q and a UTF-8 character: in the text, none of it runs as a key.
const std::string kPasted = "one\ttwo\r\nthree \x0bQ four\r\nfive caf\xc3\xa9";

// The two bytes of the UTF-8 character lose bit 7, and the user is told; a blank acknowledges.
void acknowledge_changed_bytes(PtySession& s) {
    // The bytes C3 A9 without bit 7 are 43 29, which read "C)". The tab and the ^K in the paste
    // are kept and are not in the count of 2. The message covers row 1, so it has to go before a
    // test can check the text there.
    ASSERT_TRUE(s.wait_for_row(1, "[[[ 8-bit or Control Bytes Changed: 2 ]]]")) << s.screen();
    s.type(" ");
}

TEST(PasteE2e, IntoTheMiddleOfALineInOverwriteMode) {
    PtySession s;
    s.write_file("notes.txt", "hello world\r\nlast\r\n");
    s.start_jex({"notes.txt/N"});
    ASSERT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
    ASSERT_TRUE(s.wait_until([&] { return s.bracketed_paste(); }));
    // Five steps right put the cursor at column 5, between "hello" and the blank before "world".
    s.type(ctrl('D') + ctrl('D') + ctrl('D') + ctrl('D') + ctrl('D'));
    ASSERT_TRUE(at(s, 1, 5));

    s.paste(kPasted);
    acknowledge_changed_bytes(s);
    // The rest of the split line, " world", now follows the last pasted line: the paste is
    // inserted even though typing overwrites.
    ASSERT_TRUE(s.wait_for_row(3, "five cafC) world")) << s.screen();
    EXPECT_EQ(0u, s.row(1).find("helloone")) << s.screen();
    EXPECT_EQ(0u, s.row(2).find("three ")) << s.screen();
    // Three pasted lines fill rows 1 to 3, so "last" on row 4 shows that each CR LF made one line
    // break, not two.
    EXPECT_EQ("last", s.row(4)) << s.screen();
    EXPECT_TRUE(at(s, 3, 10)); // after the pasted text
    EXPECT_EQ(std::string::npos, s.screen().find("Abandon edit?"));

    // The keys typed after it are keys again: the cursor stands after the pasted text.
    s.type("!" + ctrl('K') + "S");
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("notes.BAK"); })) << s.screen();
    // The "!" replaced the blank before "world", so overwriting is in force again after the paste.
    // The tab and the ^K reach the file unchanged.
    EXPECT_EQ("helloone\ttwo\r\nthree \x0bQ four\r\nfive cafC)!world\r\nlast\r\n\x1A",
              s.read_file("notes.txt"));
    EXPECT_TRUE(s.running());
}

TEST(PasteE2e, InModeAWithANarrowMarginNothingIsWrapped) {
    PtySession s;
    s.write_file("doc.txt", "\r\n");
    s.start_jex({"doc.txt/A"});
    ASSERT_TRUE(s.wait_for_row(0, "doc.txt")) << s.screen();
    s.type(ctrl('O') + "R");
    ASSERT_TRUE(s.wait_for_text("Column:")) << s.screen();
    // The last pasted line is 35 characters long, well past this margin, so wrapping would show.
    s.type("12\r");
    ASSERT_TRUE(s.wait_until([&] { return s.screen().find("Column:") == std::string::npos; }))
        << s.screen();

    s.paste(kPasted + " and a long line after it\r\n");
    acknowledge_changed_bytes(s);
    ASSERT_TRUE(s.wait_for_row(3, "five cafC) and a long line after it")) << s.screen();
    EXPECT_EQ(0u, s.row(2).find("three ")) << s.screen();
    // This paste ends in CR LF, which leaves the cursor at the start of the file's own empty line,
    // now row 4. That line is the second CR LF near the end of the saved text.
    EXPECT_TRUE(at(s, 4, 0));
    s.type(ctrl('K') + "S");
    ASSERT_TRUE(s.wait_until([&] { return s.file_exists("doc.BAK"); })) << s.screen();
    EXPECT_EQ("one\ttwo\r\nthree \x0bQ four\r\nfive cafC) and a long line after it\r\n\r\n\x1A",
              s.read_file("doc.txt"));
}

TEST(PasteE2e, AMegabyteThatDoesNotFitLeavesTheTextAndJexAnswers) {
    PtySession s;
    s.write_file("notes.txt", "hello world\r\n");
    s.start_jex({"notes.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
    ASSERT_TRUE(s.wait_until([&] { return s.bracketed_paste(); }));
    std::string megabyte;
    while (megabyte.size() < (1u << 20)) megabyte += "pasted line of text, one of many\r\n";
    s.paste(megabyte);
    ASSERT_TRUE(s.wait_for_text("[[[ Out of Memory ]]]")) << s.screen();
    s.type(" ");
    ASSERT_TRUE(s.wait_until([&] { return s.screen().find("Out of Memory") == std::string::npos; }))
        << s.screen();
    // The whole row is compared, so not even a part of the paste may stay in front of the old
    // text.
    EXPECT_EQ("hello world<", s.row(1));
    // The "x" lands on the "h": the cursor has not moved, and no leftover pasted bytes arrive as
    // typing.
    s.type("x");
    EXPECT_TRUE(s.wait_for_row(1, "xello world")) << s.screen();
}

TEST(PasteE2e, APasteWhoseEndNeverComesEndsWhereItsBytesStopped) {
    PtySession s;
    s.write_file("notes.txt", "hello world\r\n");
    s.start_jex({"notes.txt/N"});
    ASSERT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
    ASSERT_TRUE(s.wait_until([&] { return s.bracketed_paste(); }));
    // Sent raw, because a complete paste would close with ESC [201~. Here the input stops inside
    // that marker, after ESC [20.
    s.send("\x1b[200~cut off\r\x1b[20");
    ASSERT_TRUE(s.wait_for_row(2, "hello world")) << s.screen();
    EXPECT_EQ("cut off", s.row(1));
    // Overwriting the "h" shows that JEX has left the paste and reads keys again.
    s.type("x");
    EXPECT_TRUE(s.wait_for_row(2, "xello world")) << s.screen();
}

TEST(PasteE2e, AtAPromptOnlyTheFirstLineIsTyped) {
    PtySession s;
    s.write_file("notes.txt", "hello world\r\nfind me here\r\n");
    s.start_jex({"notes.txt"});
    ASSERT_TRUE(s.wait_for_row(2, "find me here")) << s.screen();
    s.type(ctrl('Q') + "F");
    ASSERT_TRUE(s.wait_for_text("Find string:")) << s.screen();
    // The line end inside the paste does not answer the prompt, so the test types its own Enter
    // below. The ^K Q after it must not run either.
    s.paste("me\r\n" + ctrl('K') + "Q more lines\r\n");
    ASSERT_TRUE(s.wait_for_row(1, "Find string: me")) << s.screen();
    s.type("\r");
    // In "find me here" the match starts at column 5.
    EXPECT_TRUE(at(s, 2, 5)) << s.screen(); // just before the match
    EXPECT_EQ(std::string::npos, s.screen().find("Abandon edit?"));
}

TEST(PasteE2e, BracketedPasteIsOffOnEveryWayOut) {
    struct Way {
        const char* name;
        int sig; // 0: ^KQ answered Y
    };
    // SIGABRT for a crash: the fault signals take the same way out.
    const Way ways[] = {{"^KQ", 0}, {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGABRT", SIGABRT}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way out needs a fresh session, since it ends the editor.
        PtySession s;
        s.write_file("notes.txt", "hello world\r\n");
        s.start_jex({"notes.txt"});
        ASSERT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
        ASSERT_TRUE(s.wait_until([&] { return s.bracketed_paste(); }));
        if (way.sig == 0) {
            s.type(ctrl('K') + "Q");
            ASSERT_TRUE(s.wait_for_text("Abandon edit?")) << s.screen();
            s.type("Y");
        } else {
            s.send_signal(way.sig);
        }
        // The mode is checked only after the exit, when the way out has run to its end.
        ASSERT_TRUE(s.wait_exit().ended) << s.screen();
        EXPECT_FALSE(s.bracketed_paste());
    }
}

// The mode's switches on each display device.
class PasteModeOnEachDevice : public testing::TestWithParam<Device> {};

TEST_P(PasteModeOnEachDevice, OffWhileTheShellRunsAndNeverOnTheTerminalDevice) {
    const Device& device = GetParam();
    PtySession s;
    s.write_file("notes.txt", "hello world\r\n");
    // The script stops at "read", which holds the shell open while the mode is checked; the Enter
    // typed later ends it.
    s.write_file("shell", "#!/bin/sh\necho in the shell\nread answer\n");
    chmod(s.path("shell").c_str(), 0755);
    s.set_env("SHELL", s.path("shell"));
    s.start_jex_on(device.ibm, {"notes.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
    // The flag is also the expected mode: on for the IBM display, off for the other device.
    EXPECT_EQ(device.ibm, s.bracketed_paste());
    s.alt('s');
    ASSERT_TRUE(s.wait_for_text("in the shell")) << s.screen();
    EXPECT_FALSE(s.bracketed_paste());
    s.type("\r");
    ASSERT_TRUE(s.wait_for_row(1, "hello world")) << s.screen();
    // Polled, because the text may be back on the screen before the switch is seen.
    EXPECT_TRUE(s.wait_until([&] { return s.bracketed_paste() == device.ibm; }));
}

INSTANTIATE_TEST_SUITE_P(Devices, PasteModeOnEachDevice, testing::ValuesIn(kDevices), device_name);

} // namespace
} // namespace jex::e2e
