#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/shell.h"

namespace jex {
namespace {

// A temporary directory with a script to stand in for the user's shell.
class UserShell : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/jex-shell-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
        const char* shell = getenv("SHELL");
        had_shell_ = shell != nullptr;
        if (had_shell_) old_shell_ = shell;
    }
    void TearDown() override {
        if (had_shell_)
            setenv("SHELL", old_shell_.c_str(), 1);
        else
            unsetenv("SHELL");
        std::filesystem::remove_all(dir_);
    }
    std::string script(const std::string& body) {
        const std::string path = dir_ + "/shell";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    bool exists(const std::string& name) { return std::filesystem::exists(dir_ + "/" + name); }

    std::string dir_;
    bool had_shell_ = false;
    std::string old_shell_;
};

TEST_F(UserShell, RunsTheShellAndWaitsForIt) {
    setenv("SHELL", script("sleep 0.3; touch " + dir_ + "/done").c_str(), 1);
    EXPECT_TRUE(run_user_shell());
    EXPECT_TRUE(exists("done"));
}

TEST_F(UserShell, ShellThatCannotStartIsReported) {
    for (const std::string& shell : {dir_ + "/missing", dir_}) {
        SCOPED_TRACE(shell);
        setenv("SHELL", shell.c_str(), 1);
        EXPECT_FALSE(run_user_shell());
    }
    // A shell that starts and fails is still a shell that ran.
    setenv("SHELL", script("exit 127").c_str(), 1);
    EXPECT_TRUE(run_user_shell());
}

TEST_F(UserShell, InterruptsAtTheShellDoNotReachTheEditor) {
    // The shell's ^C and ^\ go to its whole process group, the editor included: here they
    // would end the test.
    struct sigaction before_int = {};
    struct sigaction before_quit = {};
    struct sigaction after = {};
    sigaction(SIGINT, nullptr, &before_int);
    sigaction(SIGQUIT, nullptr, &before_quit);
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    setenv("SHELL", script("kill -INT $PPID; kill -QUIT $PPID; touch " + dir_ + "/done").c_str(),
           1);
    EXPECT_TRUE(run_user_shell());
    EXPECT_TRUE(exists("done"));
    // Afterwards the editor's own handling of them is back.
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(SIG_DFL, after.sa_handler);
    sigaction(SIGINT, &before_int, nullptr);
    sigaction(SIGQUIT, &before_quit, nullptr);
}

TEST_F(UserShell, EmptyShellVariableMeansTheSystemShell) {
    setenv("SHELL", "", 1);
    // /bin/sh reads its commands from standard input: here an empty one.
    const int saved_input = dup(STDIN_FILENO);
    const int empty = open("/dev/null", O_RDONLY);
    dup2(empty, STDIN_FILENO);
    const bool started = run_user_shell();
    dup2(saved_input, STDIN_FILENO);
    close(empty);
    close(saved_input);
    EXPECT_TRUE(started);
}

} // namespace
} // namespace jex
