// No lost work with the real program: when the session ends under it (SIGHUP, SIGTERM, any
// other signal that would end it, input that ends) it writes its texts to emergency files,
// gives the terminal back and ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

mode_t permissions(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The name of a test for a signal: HUP, TERM, ..., RtMin.
std::string signal_name(const testing::TestParamInfo<int>& info) {
    if (info.param == SIGRTMIN) return "RtMin";
    if (info.param == SIGRTMAX) return "RtMax";
    const char* abbreviation = sigabbrev_np(info.param);
    return abbreviation != nullptr ? abbreviation : "Signal" + std::to_string(info.param);
}

// Each test of this suite runs once for each signal that ends the session.
class HangupBySignal : public testing::TestWithParam<int> {};

TEST_P(HangupBySignal, WritesEveryTextToASavFileAndEndsByTheSignal) {
    const int sig = GetParam();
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

    expect_ended_by_signal(s, sig);
    EXPECT_EQ("hello\r\n\x1a", s.read_file("notes.txt"));
    EXPECT_EQ("an older emergency file", s.read_file("notes.txt.SAV"));
    EXPECT_EQ("Jello\r\n\x1a", s.read_file("notes.txt.1.SAV"));
    EXPECT_EQ(0600u, permissions(s.path("notes.txt.1.SAV")));
    EXPECT_EQ("unsaved", s.read_file("JEX.SAV"));
}

// ^C and ^\ are editor keys in raw mode: SIGINT and SIGQUIT come from outside, as the rest do.
INSTANTIATE_TEST_SUITE_P(HangupE2e, HangupBySignal,
                         testing::Values(SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
                                         SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE, SIGIO,
                                         SIGPWR, SIGRTMIN, SIGRTMAX),
                         signal_name);

TEST(HangupE2e, ANameWithNoRoomForTheSuffixIsShortened) {
    PtySession s;
    const std::string name = std::string(250, 'n') + ".txt"; // 254 bytes
    s.write_file(name, "hello\n");
    s.start_jex({name});
    ASSERT_TRUE(s.wait_for_row(1, "hello")) << s.screen();
    s.type("J");
    ASSERT_TRUE(s.wait_for_row(1, "Jello")) << s.screen();
    s.send_signal(SIGHUP);
    ASSERT_TRUE(s.wait_exit().ended);
    const std::string sav = name.substr(0, 251) + ".SAV";
    EXPECT_EQ("Jello\n", s.read_file(sav));
    EXPECT_EQ(0600u, permissions(s.path(sav)));
    EXPECT_EQ("hello\n", s.read_file(name));
}

// The editor runs as a user who may not write the directory it edits in, only the
// subdirectories named: root can write any directory, so a test run as root drops to an
// unprivileged user and gives them those; anyone else finds the directory read-only.
class UnwritableDirectory {
  public:
    UnwritableDirectory(PtySession& s, const std::vector<std::string>& writable) : s_(s) {
        constexpr uid_t kNobody = 65534;
        for (const std::string& name : writable) {
            mkdir(s.path(name).c_str(), 0700);
            if (geteuid() == 0 && chown(s.path(name).c_str(), kNobody, kNobody) != 0)
                ADD_FAILURE() << "cannot give " << name << " away";
        }
        chmod(s.directory().c_str(), geteuid() == 0 ? 0755 : 0555);
    }
    ~UnwritableDirectory() { chmod(s_.directory().c_str(), 0700); }
    void start_jex(const std::vector<std::string>& args) {
        if (geteuid() != 0) return s_.start_jex(args);
        std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                        JEX_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        s_.start("/usr/bin/setpriv", all);
    }

  private:
    PtySession& s_;
};

// Run once with a home directory that takes the file, once without one (then /tmp takes it).
class UnwritableDirectoryHangup : public testing::TestWithParam<bool> {};

TEST_P(UnwritableDirectoryHangup, GivesWayToHomeThenTmp) {
    const bool home_writable = GetParam();
    const std::string name = "jex-e2e-" + std::to_string(getpid()) + "-notes.txt";
    const std::string in_tmp = "/tmp/" + name + ".SAV";
    unlink(in_tmp.c_str());
    PtySession s;
    s.write_file(name, "hello\n");
    UnwritableDirectory dir(s, {"home"});
    const std::string home = s.path(home_writable ? "home" : "no-home");
    s.set_env("HOME", home);
    dir.start_jex({name});
    ASSERT_TRUE(s.wait_for_row(1, "hello")) << s.screen();
    s.type("J");
    ASSERT_TRUE(s.wait_for_row(1, "Jello")) << s.screen();
    s.send_signal(SIGHUP);
    const ExitStatus st = s.wait_exit();
    ASSERT_TRUE(st.ended) << s.screen();
    EXPECT_EQ(SIGHUP, st.signal);
    EXPECT_FALSE(s.file_exists(name + ".SAV"));
    const std::string sav = home_writable ? home + "/" + name + ".SAV" : in_tmp;
    std::ifstream in(sav, std::ios::binary);
    EXPECT_EQ("Jello\n", std::string(std::istreambuf_iterator<char>(in), {})) << sav;
    EXPECT_EQ(0600u, permissions(sav));
    unlink(in_tmp.c_str());
}

INSTANTIATE_TEST_SUITE_P(HangupE2e, UnwritableDirectoryHangup, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Home" : "Tmp");
                         });

// A signal while the shell runs is obeyed at once: the editor does not wait for the shell to
// end. The shell is hung up, as if its terminal had gone, and ends too.
class HangupDuringTheShell : public testing::TestWithParam<int> {};

TEST_P(HangupDuringTheShell, EndsTheEditorAndTheShell) {
    const int sig = GetParam();
    PtySession s;
    s.write_file("shell", "#!/bin/sh\necho $$ > shell.pid\nPS1='shell$ ' exec /bin/sh -i\n");
    chmod(s.path("shell").c_str(), 0755);
    s.set_env("SHELL", s.path("shell"));
    s.start_jex();
    ASSERT_TRUE(s.wait_for_row(0, "/A")) << s.screen();
    s.type("draft");
    s.alt('s');
    ASSERT_TRUE(s.wait_for_text("shell$")) << s.screen();
    s.type("stty raw -echo\r"); // what the shell leaves is not what the user gets back
    s.wait_quiet();
    s.send_signal(sig);
    const ExitStatus st = s.wait_exit();
    ASSERT_TRUE(st.ended) << s.screen();
    EXPECT_EQ(sig, st.signal);
    EXPECT_EQ("draft", s.read_file("JEX.SAV"));
    EXPECT_TRUE(PtySession::same_mode(s.mode_before(), s.mode()));
    const pid_t shell = pid_t(std::stol(s.read_file("shell.pid")));
    EXPECT_TRUE(PtySession::wait_process_end(shell));
}

INSTANTIATE_TEST_SUITE_P(HangupE2e, HangupDuringTheShell, testing::Values(SIGTERM, SIGHUP, SIGUSR1),
                         signal_name);

// Input that ends (a terminal gone, or a file at its end) ends the editor the same way: it
// neither spins nor waits. A text without changes is in its file already: it gets no .SAV.
TEST(HangupE2e, TheEndOfInputEndsTheEditorWithItsChangesSaved) {
    struct Case {
        const char* keys; // the whole input
        const char* sav;  // nullptr: no emergency file
    } const cases[] = {{"", nullptr}, {"X", "Xept\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        PtySession s; // for its directory only
        s.write_file("notes.txt", "kept\n");
        s.write_file("keys", c.keys);
        const pid_t pid = fork();
        if (pid == 0) {
            const int null_fd = open("/dev/null", O_RDWR);
            const int keys_fd = open(s.path("keys").c_str(), O_RDONLY);
            dup2(keys_fd, 0);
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
        EXPECT_EQ("kept\n", s.read_file("notes.txt"));
        if (c.sav == nullptr)
            EXPECT_FALSE(s.file_exists("notes.txt.SAV"));
        else
            EXPECT_EQ(c.sav, s.read_file("notes.txt.SAV"));
    }
}

} // namespace
} // namespace jex::e2e
