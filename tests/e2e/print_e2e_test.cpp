// ^KP on a real terminal: the bytes reach the printer that JEX_PRINTER names, a printer that
// cannot be opened gives "I/O Error" while the editor goes on, and ESC ends a print that the
// printer does not take.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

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

// Bytes waiting in the pipe into process `pid` (read through /proc, without taking any).
int unread_input(pid_t pid) {
    const int fd = open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return 0;
    int unread = 0;
    if (ioctl(fd, FIONREAD, &unread) != 0) unread = 0;
    close(fd);
    return unread;
}

// A printer command that reads nothing: ESC ends the print, whether JEX waits to send more than
// the pipe holds or for the command to read what it holds. The command is stopped.
TEST(PrintE2e, EscEndsAPrintThatThePrinterDoesNotTake) {
    for (const char* copies : {"*30", ""}) {
        SCOPED_TRACE(copies);
        PtySession s;
        std::string text;
        for (int i = 0; text.size() < 3000; ++i) text += "line " + std::to_string(i) + "\r\n";
        s.write_file("notes.txt", text);
        s.set_env("JEX_PRINTER", "|echo $$ > printer.pid; exec sleep 120");
        s.start_jex({"notes.txt"});
        ASSERT_TRUE(s.wait_for_row(1, "line 0")) << s.screen();
        const pid_t jex = s.foreground_group();

        s.type(ctrl('K') + "P");
        ASSERT_TRUE(s.wait_for_text("Print options:")) << s.screen();
        s.type(std::string(copies) + "\r");
        ASSERT_TRUE(s.wait_for_text("I/O Working")) << s.screen();
        ASSERT_TRUE(s.wait_until(
            [&] { return s.file_exists("printer.pid") && !s.read_file("printer.pid").empty(); }));
        const pid_t printer = pid_t(std::stol(s.read_file("printer.pid")));
        // JEX waits for the printer, asleep.
        ASSERT_TRUE(s.wait_until(
            [&] { return unread_input(printer) > 0 && PtySession::process_state(jex) == 'S'; }));

        s.type(keys::escape);
        ASSERT_TRUE(s.wait_until([&] {
            return s.screen().find("I/O Working") == std::string::npos;
        })) << s.screen();
        EXPECT_TRUE(PtySession::wait_process_end(printer));
        s.type("Z");
        ASSERT_TRUE(s.wait_for_row(1, "Zine 0")) << s.screen();
        EXPECT_EQ(std::string::npos, s.screen().find("Error")) << s.screen();
        quit(s);
    }
}

} // namespace
} // namespace jex::e2e
