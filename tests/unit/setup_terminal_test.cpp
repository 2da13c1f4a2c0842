// The console of JEXSETUP on a real terminal (a pseudo-terminal) and on a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "setup/terminal_console.h"

namespace jex::test {
namespace {

using setup::TerminalConsole;

// Plays the user on the master side of a pseudo-terminal while a TerminalConsole works on the
// slave side, then checks the bytes read, the screen output and the slave's local modes. Pty is
// declared before the console, so the console is destroyed while the slave is still open. The
// signal test forks, so that a signal ends a child rather than the test program. The last test
// uses a pipe, where escape sequences pass through byte by byte.
class Pty {
  public:
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        // The slave can be opened only after grantpt and unlockpt.
        grantpt(master);
        unlockpt(master);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave, 0);
    }
    ~Pty() {
        close(slave);
        close(master);
    }
    void type(const std::string& keys) const {
        EXPECT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    // What reached the terminal's screen within a short while.
    std::string screen() const {
        std::string text;
        pollfd p{master, POLLIN, 0};
        char buffer[256];
        // Ends after 200 ms of silence. Reading consumes the output, so a later call returns just
        // what came since.
        while (poll(&p, 1, 200) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, size_t(n));
        }
        return text;
    }
    tcflag_t local_modes() const {
        termios t{};
        tcgetattr(slave, &t);
        return t.c_lflag;
    }
    int master = -1, slave = -1;
};

// Raw mode here means that these three flags are clear.
constexpr tcflag_t kCooked = ICANON | ECHO | ISIG;

TEST(SetupTerminal, RawWhileTheConsoleLivesAndRestoredAfter) {
    Pty pty;
    ASSERT_EQ(pty.local_modes() & kCooked, kCooked);
    {
        TerminalConsole console(pty.slave, pty.slave);
        EXPECT_EQ(pty.local_modes() & kCooked, 0u);
    }
    EXPECT_EQ(pty.local_modes() & kCooked, kCooked);
}

TEST(SetupTerminal, KeySequencesOfExtendedKeysAreDropped) {
    Pty pty;
    TerminalConsole console(pty.slave, pty.slave);
    // Up arrow, F1, Ctrl-Right, Ctrl-@: dropped whole.
    pty.type(std::string("\x1b[A"
                         "\x1bOP"
                         "\x1b[1;5C"
                         "\x00"
                         "x",
                         15));
    EXPECT_EQ(console.read_byte(), 'x');
    pty.type("\x1b");
    EXPECT_EQ(console.read_byte(), 0x1B); // ESC alone is the ESC key
    // Split because \x1b5 would be read as one hex escape.
    pty.type("\x1b"
             "5");
    EXPECT_EQ(console.read_byte(), 0x1B); // ESC and another key: both
    EXPECT_EQ(console.read_byte(), '5');
}

TEST(SetupTerminal, FileNamesUseTheTerminalsLineEditingThenRawAgain) {
    for (const bool typed_ahead : {true, false}) {
        Pty pty;
        TerminalConsole console(pty.slave, pty.slave);
        termios t{};
        tcgetattr(pty.slave, &t);
        // The terminal's own erase character removes the q: "my.jxq" becomes "my.jx", then
        // "my.jxk". Y follows the line end and must survive the mode switch.
        const std::string keys = std::string("my.jxq") + char(t.c_cc[VERASE]) + "k\r" + "Y";
        // Typed before the prompt came, or while the line input waits.
        if (typed_ahead) pty.type(keys);
        // read_line blocks this thread, so another one types. It captures by reference and must be
        // joined before the locals go.
        std::thread typist([&] {
            if (typed_ahead) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pty.type(keys);
        });
        EXPECT_EQ(console.read_line(), "my.jxk") << typed_ahead;
        typist.join();
        EXPECT_EQ(console.read_byte(), 'Y');
        EXPECT_EQ(pty.local_modes() & kCooked, 0u);
        // The echoed q and its erasure stand between "my.jx" and k, so the full name is not
        // searched for.
        EXPECT_NE(pty.screen().find("my.jx"), std::string::npos);
    }
}

TEST(SetupTerminal, SignalsRestoreTheTerminal) {
    struct Case {
        int signal_number;
        bool aborts; // " * Aborted *" and the exit status 1
    } const cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGINT, true}};
    for (const Case& c : cases) {
        Pty pty;
        const pid_t child = fork();
        if (child == 0) {
            TerminalConsole console(pty.slave, pty.slave);
            // Tells the parent that the console is set up; a signal sent earlier could find the
            // terminal still cooked.
            const uint8_t ready = '!';
            console.write(&ready, 1);
            console.flush();
            console.read_byte(); // waits until the signal comes
            // Status 3 matches neither expected ending, so a read_byte that returns fails the
            // test.
            _exit(3);
        }
        ASSERT_EQ(pty.screen(), "!");
        kill(child, c.signal_number);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(pty.local_modes() & kCooked, kCooked) << c.signal_number;
        if (c.aborts) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
            EXPECT_EQ(pty.screen(), " * Aborted *\r\n");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number);
        }
    }
}

TEST(SetupTerminal, APipeDeliversBytesAsTheyCome) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string input = "\x1b[Aname\r\nZ";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    // With the write end closed, the read after Z meets the end of input.
    close(fds[1]);
    {
        TerminalConsole console(fds[0], open("/dev/null", O_WRONLY));
        EXPECT_EQ(console.read_byte(), 0x1B);
        EXPECT_EQ(console.read_byte(), '[');
        EXPECT_EQ(console.read_byte(), 'A');
        EXPECT_EQ(console.read_line(), "name");
        EXPECT_EQ(console.read_byte(), 'Z');
        EXPECT_EQ(console.read_byte(), setup::kEndOfInput);
    }
    close(fds[0]);
}

} // namespace
} // namespace jex::test
