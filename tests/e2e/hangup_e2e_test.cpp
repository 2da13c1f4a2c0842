// No lost work with the real program: when the session ends under it (SIGHUP, SIGTERM, input
// that ends) it writes its texts to emergency files, gives the terminal back and ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

mode_t permissions(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(HangupE2e, SignalsWriteEveryTextToASavFileAndEndByTheSignal) {
    for (const int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        PtySession s;
        s.write_file("notes.txt", "hello\r\n\x1a");
        s.write_file("notes.txt.SAV", "an older emergency file");
        s.start_jex({"notes.txt"});
        ASSERT_TRUE(s.wait_for_row(1, "hello")) << s.screen();
        s.type("J");
        s.alt('f'); // the second file, unnamed
        ASSERT_TRUE(s.wait_for_text("New file:")) << s.screen();
        s.type("\r");
        ASSERT_TRUE(s.wait_for_text("Error")) << s.screen();
        s.type(" unsaved");
        ASSERT_TRUE(s.wait_for_row(1, "unsaved")) << s.screen();

        s.send_signal(sig);
        const ExitStatus st = s.wait_exit();
        ASSERT_TRUE(st.ended) << s.screen();
        EXPECT_EQ(sig, st.signal);
        EXPECT_TRUE(PtySession::same_mode(s.mode_before(), s.mode()));
        EXPECT_FALSE(s.alternate_screen());
        EXPECT_EQ("hello\r\n\x1a", s.read_file("notes.txt"));
        EXPECT_EQ("an older emergency file", s.read_file("notes.txt.SAV"));
        EXPECT_EQ("Jello\r\n\x1a", s.read_file("notes.txt.1.SAV"));
        EXPECT_EQ(0600u, permissions(s.path("notes.txt.1.SAV")));
        EXPECT_EQ("unsaved", s.read_file("JEX.SAV"));
    }
}

// A signal while the shell runs is kept for the moment the editor takes over again.
TEST(HangupE2e, ASignalDuringTheShellIsObeyedWhenTheShellEnds) {
    PtySession s;
    s.set_env("SHELL", "/bin/sh");
    s.set_env("PS1", "shell$ ");
    s.start_jex();
    ASSERT_TRUE(s.wait_for_row(0, "/A")) << s.screen();
    s.type("draft");
    s.alt('s');
    ASSERT_TRUE(s.wait_for_text("shell$")) << s.screen();
    s.send_signal(SIGTERM);
    s.type("exit\r");
    const ExitStatus st = s.wait_exit();
    ASSERT_TRUE(st.ended) << s.screen();
    EXPECT_EQ(SIGTERM, st.signal);
    EXPECT_EQ("draft", s.read_file("JEX.SAV"));
    EXPECT_TRUE(PtySession::same_mode(s.mode_before(), s.mode()));
}

// Input that ends (a terminal gone, or a file at its end) ends the editor the same way: it
// neither spins nor waits.
TEST(HangupE2e, TheEndOfInputEndsTheEditorWithItsTextSaved) {
    PtySession s; // for its directory only
    s.write_file("notes.txt", "kept\n");
    const pid_t pid = fork();
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        if (chdir(s.directory().c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        execl(JEX_BINARY, JEX_BINARY, "notes.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 500 && done == 0; ++i) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0) {
            const timespec ms10{0, 10000000};
            nanosleep(&ms10, nullptr);
        }
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the editor did not end when its input ended";
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ("kept\n", s.read_file("notes.txt.SAV"));
}

} // namespace
} // namespace jex::e2e
