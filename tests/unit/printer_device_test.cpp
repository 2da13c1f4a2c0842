// The POSIX printer device: JEX_PRINTER as a file appended to, as a |command fed through a pipe,
// and the ways a printer fails (cannot be opened, command that fails, exits early or stops
// reading) without ending or holding the editor.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"

namespace jex {
namespace {

class PrinterDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/jex-printer-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        platform.set_printer_timeout(300);
        // The keyboard: a pipe the test types into, in place of whatever the test runs with.
        ASSERT_EQ(pipe(keyboard), 0);
        saved_input = dup(STDIN_FILENO);
        dup2(keyboard[0], STDIN_FILENO);
    }
    void TearDown() override {
        dup2(saved_input, STDIN_FILENO);
        for (const int fd : {saved_input, keyboard[0], keyboard[1]}) close(fd);
        unsetenv("JEX_PRINTER");
        std::filesystem::remove_all(dir);
    }
    void type(const std::string& keys) {
        ASSERT_EQ(::write(keyboard[1], keys.data(), keys.size()), ssize_t(keys.size()));
    }

    void use_printer(const std::string& name) { setenv("JEX_PRINTER", name.c_str(), 1); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool write(const std::string& bytes) {
        return platform.printer_write(reinterpret_cast<const uint8_t*>(bytes.data()),
                                      bytes.size()) == long(bytes.size());
    }
    // One print as the editor makes it: open, write, wait for the printer to take it all,
    // close; false when any step failed.
    bool print(const std::string& bytes) {
        if (!platform.open_printer()) return false;
        const bool written = write(bytes) && platform.printer_drain() > 0;
        return platform.close_printer() && written;
    }

    std::string dir;
    int keyboard[2] = {-1, -1};
    int saved_input = -1;
    PosixPlatform platform;
};

// More than a pipe holds, so that the writer has to wait for the reader.
std::string big_text() {
    std::string s;
    for (int i = 0; s.size() < 300000; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

TEST_F(PrinterDeviceTest, FileIsCreatedAndAppendedTo) {
    use_printer(path("out.prn"));
    ASSERT_TRUE(print("abc\r\n"));
    ASSERT_TRUE(print(std::string("\x1b"
                                  "E\x0c",
                                  3)));
    EXPECT_EQ(read("out.prn"), "abc\r\n\x1b"
                               "E\x0c");
}

TEST_F(PrinterDeviceTest, PrinterThatCannotBeOpened) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // A missing directory, a directory, an empty name, and a FIFO nobody reads (which must not
    // hold the editor waiting for a reader).
    for (const std::string& name : {path("no/such/dir/out"), dir, std::string(), path("fifo")}) {
        SCOPED_TRACE(name);
        use_printer(name);
        EXPECT_FALSE(platform.open_printer());
        EXPECT_FALSE(write("x"));
    }
}

TEST_F(PrinterDeviceTest, CommandReceivesTheBytes) {
    use_printer("|cat > '" + path("piped") + "'");
    const std::string text = big_text();
    ASSERT_TRUE(print(text));
    EXPECT_EQ(read("piped"), text);
}

TEST_F(PrinterDeviceTest, CommandThatFailsIsAnError) {
    // The shell starts, but the command cannot, or it ends with a failure status.
    for (const char* command : {"|/no/such/program", "|cat >/dev/null; exit 3", "|exit 3"}) {
        SCOPED_TRACE(command);
        use_printer(command);
        EXPECT_FALSE(print("abc"));
    }
    // A command that ends without reading what it was sent is judged by its status, at once:
    // this one waits for the bytes to be in its pipe, then succeeds.
    platform.set_printer_timeout(600000);
    use_printer("|while [ ! -e '" + path("go") + "' ]; do sleep 0.01; done; exit 0");
    ASSERT_TRUE(platform.open_printer());
    EXPECT_TRUE(write("abc"));
    std::ofstream(path("go")) << "";
    EXPECT_EQ(platform.printer_drain(), 1);
    EXPECT_TRUE(platform.close_printer());
}

TEST_F(PrinterDeviceTest, CommandThatExitsEarlyFailsTheWrite) {
    use_printer("|head -c 5 >/dev/null");
    ASSERT_TRUE(platform.open_printer());
    EXPECT_FALSE(write(big_text())); // the pipe breaks: an error, not the end of the process
    EXPECT_FALSE(write("more"));     // the printer stays failed until it is closed
    EXPECT_FALSE(platform.close_printer());
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL); // the editor's own disposition is back
}

TEST_F(PrinterDeviceTest, CommandThatStopsReadingTimesOutAndIsStopped) {
    use_printer("|echo $$ > '" + path("pid") + "'; sleep 60");
    ASSERT_TRUE(platform.open_printer());
    EXPECT_FALSE(write(big_text()));
    EXPECT_FALSE(platform.close_printer());
    const pid_t pid = pid_t(std::stol(read("pid")));
    EXPECT_NE(kill(pid, 0), 0); // stopped and reaped
}

// A command that reads nothing, sent more than a pipe holds (the write waits) or less (the wait
// for it to read, at the end): a key typed hands control back to the editor at once.
TEST_F(PrinterDeviceTest, KeyTypedWhileThePrinterTakesNothingHandsBackAtOnce) {
    // No time-out can end the wait within the test: only the key does.
    platform.set_printer_timeout(600000);
    for (const std::string& text : {big_text(), std::string("abc")}) {
        SCOPED_TRACE(text.size());
        use_printer("|echo $$ > '" + path("pid") + "'; exec sleep 120");
        std::filesystem::remove(path("pid"));
        ASSERT_TRUE(platform.open_printer());
        for (int i = 0; i < 1000 && read("pid").empty(); ++i) usleep(10000); // the command is up
        type("x");
        const long taken =
            platform.printer_write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        EXPECT_GE(taken, 0);
        if (taken == long(text.size())) { // all in the pipe: the wait is for the command
            EXPECT_EQ(platform.printer_drain(), 0);
        }
        EXPECT_LT(taken, long(big_text().size()));
        uint8_t key = 0;
        EXPECT_TRUE(platform.console_poll(key));
        EXPECT_EQ('x', key);
        // The rest is given up: the command, which took nothing, is stopped.
        EXPECT_FALSE(platform.close_printer());
        const pid_t pid = pid_t(std::stol(read("pid")));
        EXPECT_NE(kill(pid, 0), 0);
    }
}

TEST_F(PrinterDeviceTest, CommandThatReadsNothingFailsAtTheEndAndIsStopped) {
    use_printer("|echo $$ > '" + path("pid") + "'; exec sleep 60");
    ASSERT_TRUE(platform.open_printer());
    for (int i = 0; i < 1000 && read("pid").empty(); ++i) usleep(10000);
    EXPECT_TRUE(write("abc")); // the pipe takes it
    EXPECT_EQ(platform.printer_drain(), -1);
    EXPECT_FALSE(platform.close_printer());
    const pid_t pid = pid_t(std::stol(read("pid")));
    EXPECT_NE(kill(pid, 0), 0);
    // A file, and a command that reads, are drained at once.
    use_printer(path("out.prn"));
    ASSERT_TRUE(platform.open_printer());
    EXPECT_TRUE(write("abc"));
    EXPECT_EQ(platform.printer_drain(), 1);
    EXPECT_TRUE(platform.close_printer());
}

TEST_F(PrinterDeviceTest, CommandStillAtWorkAfterItsInputIsLeftToFinish) {
    // It has every byte when the printer is closed; closing does not wait for it to the end.
    use_printer("|cat > '" + path("slow") + "'; sleep 1; echo done > '" + path("finished") + "'");
    ASSERT_TRUE(print("abc"));
    EXPECT_EQ(read("slow"), "abc");
    for (int i = 0; i < 300 && read("finished").empty(); ++i) usleep(10000);
    EXPECT_EQ(read("finished"), "done\n");
    // The next print reaps it and works as usual.
    use_printer(path("out.prn"));
    EXPECT_TRUE(print("x"));
}

} // namespace
} // namespace jex
