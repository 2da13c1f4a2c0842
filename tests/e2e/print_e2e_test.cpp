// ^KP on a real terminal: the bytes reach the printer that JEX_PRINTER names, and a printer
// that cannot be opened gives "I/O Error" while the editor goes on.
#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

void quit(PtySession& s) {
    s.type(ctrl('K') + "Q");
    if (s.wait_for_text("Abandon edit?", 2000)) s.type("Y");
    EXPECT_TRUE(s.wait_exit().ended);
}

TEST(PrintE2e, CommandPrinterReceivesEveryCopy) {
    PtySession s;
    s.write_file("notes.txt", "first line\r\nsecond\r\n");
    s.set_env("JEX_PRINTER", "|cat > '" + s.path("out.prn") + "'");
    s.start_jex({"notes.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "first line")) << s.screen();

    s.type(ctrl('K') + "P");
    ASSERT_TRUE(s.wait_for_text("Print options:")) << s.screen();
    s.type("*2\r");
    const std::string copy = "\nfirst line\r\nsecond\r\n\r\f";
    const auto printed = [&] {
        return s.file_exists("out.prn") ? s.read_file("out.prn") : std::string();
    };
    EXPECT_TRUE(s.wait_until([&] { return printed() == copy + copy; })) << printed();
    EXPECT_TRUE(s.wait_for_row(1, "first line")) << s.screen();
    quit(s);
}

TEST(PrintE2e, PrinterThatCannotBeOpenedIsAnIoError) {
    PtySession s;
    s.write_file("notes.txt", "text\r\n");
    s.set_env("JEX_PRINTER", s.path("no/such/directory/printer"));
    s.start_jex({"notes.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "text")) << s.screen();

    s.type(ctrl('K') + "P");
    ASSERT_TRUE(s.wait_for_text("Print options:")) << s.screen();
    s.type("\r");
    ASSERT_TRUE(s.wait_for_text("I/O Error")) << s.screen();
    s.type(" ");
    EXPECT_TRUE(s.wait_for_row(1, "text")) << s.screen();
    quit(s);
}

} // namespace
} // namespace jex::e2e
