// Job control with the real program, started by a shell that has it: a stop gives the terminal
// back as JEX found it and a continue takes it again and redraws everything, also while JEX runs
// a shell of its own (Alt-S) that stops.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "tests/e2e/pty_session.h"

namespace jex::e2e {
namespace {

char process_state(pid_t pid) {
    return PtySession::process_state(pid);
}

// bash with job control and without line editing, so that it leaves the terminal's mode alone
// at its prompt: the mode seen while it waits is the one it gave the editor.
void start_outer_shell(PtySession& s) {
    s.set_env("PS1", "outer$ ");
    s.set_env("HOME", s.directory());
    s.start("/bin/bash", {"--norc", "--noprofile", "--noediting", "-i"});
    ASSERT_TRUE(s.wait_for_text("outer$")) << s.screen();
}

// Alt-S runs an interactive bash of the same kind, with its own prompt.
void use_inner_shell(PtySession& s) {
    s.write_file("inner-shell",
                 "#!/bin/sh\nPS1='inner$ ' exec /bin/bash --norc --noprofile --noediting -i\n");
    chmod(s.path("inner-shell").c_str(), 0755);
    s.set_env("SHELL", s.path("inner-shell"));
}

std::string jex_for(PtySession& s, bool ibm) {
    return ibm ? std::string(JEX_BINARY)
               : s.patched_jex([](SettingsImage& image) { image.config.ibm_pc = kNo; });
}

bool is_raw(const PtySession& s) {
    return (s.mode().c_lflag & (ECHO | ICANON | ISIG)) == 0;
}

// JEX has the terminal again, in raw mode, and shows its text drawn anew: nothing the shell
// wrote is left on the screen.
bool shows_editor_again(PtySession& s, const std::string& text) {
    return s.wait_until([&] {
        return is_raw(s) && s.screen().find("Stopped") == std::string::npos &&
               s.row(1).find(text) == 0;
    });
}

// JEX is stopped, and the shell that started it has the terminal again and waits at its prompt
// (written over what the row held, which may be left behind it).
bool stopped_at_the_shell(PtySession& s, pid_t jex) {
    return s.wait_until([&] {
        return process_state(jex) == 'T' && s.foreground_group() != jex &&
               s.row(s.cursor().row).rfind("outer$", 0) == 0;
    });
}

// Each test of this suite runs once on each display device.
class JobControlOnEachDevice : public testing::TestWithParam<Device> {};

TEST_P(JobControlOnEachDevice, AStopGivesTheTerminalBackAndAContinueTakesItAgain) {
    const Device& device = GetParam();
    PtySession s;
    s.write_file("notes.txt", "hello\n");
    start_outer_shell(s);
    const termios shell_mode = s.mode();
    s.type(jex_for(s, device.ibm) + " notes.txt\r");
    ASSERT_TRUE(s.wait_for_row(1, "hello")) << s.screen();
    const pid_t jex = s.foreground_group();
    s.type("A");
    ASSERT_TRUE(s.wait_for_row(1, "Aello")) << s.screen();

    kill(jex, SIGTSTP);
    ASSERT_TRUE(stopped_at_the_shell(s, jex)) << s.screen();
    EXPECT_EQ('T', process_state(jex));
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_TRUE(PtySession::same_mode(shell_mode, s.mode()));

    // What follows "fg" was typed at the shell's prompt, before JEX had the terminal again.
    s.type("fg\rQQQ");
    ASSERT_TRUE(shows_editor_again(s, "Aello")) << s.screen();
    EXPECT_EQ(device.ibm, s.alternate_screen());
    s.type("B");
    ASSERT_TRUE(s.wait_for_row(1, "ABllo")) << s.screen();

    // A stop that gives no warning: the shell has had the terminal, in its own mode.
    kill(jex, SIGSTOP);
    ASSERT_TRUE(stopped_at_the_shell(s, jex)) << s.screen();
    s.type("fg\r");
    ASSERT_TRUE(shows_editor_again(s, "ABllo")) << s.screen();

    // Continued in the background, JEX waits, stopped by the system, until it has the
    // terminal: it takes nothing of it before "fg".
    kill(jex, SIGTSTP);
    ASSERT_TRUE(stopped_at_the_shell(s, jex)) << s.screen();
    s.type("bg\r");
    ASSERT_TRUE(s.wait_for_text("&")) << s.screen();
    ASSERT_TRUE(stopped_at_the_shell(s, jex)) << s.screen();
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_TRUE(PtySession::same_mode(shell_mode, s.mode()));
    s.type("fg\r");
    ASSERT_TRUE(shows_editor_again(s, "ABllo")) << s.screen();

    s.type(ctrl('K') + "X");
    ASSERT_TRUE(PtySession::wait_process_end(jex)) << s.screen();
    s.wait_quiet(); // what it wrote last
    EXPECT_EQ("ABllo\n", s.read_file("notes.txt"));
    EXPECT_TRUE(PtySession::same_mode(shell_mode, s.mode()));
    EXPECT_FALSE(s.alternate_screen());
    s.type("exit\r");
    EXPECT_TRUE(s.wait_exit().ended) << s.screen();
}

// The terminal changes its size while JEX is stopped: it takes the new size when continued.
TEST(JobControlE2e, AContinueTakesTheTerminalsNewSize) {
    PtySession s;
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\n";
    s.write_file("long.txt", text);
    start_outer_shell(s);
    s.type(std::string(JEX_BINARY) + " long.txt\r");
    ASSERT_TRUE(s.wait_for_row(24, "line 24")) << s.screen();
    const pid_t jex = s.foreground_group();
    kill(jex, SIGTSTP);
    ASSERT_TRUE(stopped_at_the_shell(s, jex)) << s.screen();
    s.resize(90, 40);
    s.type("fg\r");
    ASSERT_TRUE(s.wait_for_row(39, "line 39")) << s.screen();
    EXPECT_TRUE(s.wait_for_row(1, "line 1<")) << s.screen();
    s.type(ctrl('K') + "Q");
    ASSERT_TRUE(s.wait_for_text("Abandon edit?")) << s.screen();
    s.type("Y");
    ASSERT_TRUE(PtySession::wait_process_end(jex)) << s.screen();
    s.type("exit\r");
    EXPECT_TRUE(s.wait_exit().ended) << s.screen();
}

// The shell that Alt-S runs stops (`suspend`): JEX stops with it, and both go on after "fg".
// A program in that shell that leaves the terminal raw does not change the mode JEX restores.
TEST(JobControlE2e, AStoppedShellStopsTheEditorAndBothGoOn) {
    PtySession s;
    s.write_file("notes.txt", "hello\n");
    use_inner_shell(s);
    start_outer_shell(s);
    const termios shell_mode = s.mode();
    s.type(std::string(JEX_BINARY) + " notes.txt\r");
    ASSERT_TRUE(s.wait_for_row(1, "hello")) << s.screen();
    const pid_t jex = s.foreground_group();

    s.alt('s');
    ASSERT_TRUE(s.wait_for_text("inner$")) << s.screen();
    const pid_t inner = s.foreground_group();
    ASSERT_NE(jex, inner); // the inner shell has a process group of its own
    s.type("suspend\r");
    ASSERT_TRUE(s.wait_for_text("Stopped")) << s.screen();
    EXPECT_EQ('T', process_state(jex));
    EXPECT_EQ('T', process_state(inner));
    EXPECT_TRUE(PtySession::same_mode(shell_mode, s.mode()));

    s.type("fg\r");
    s.type("echo $((6 * 7))\r");
    ASSERT_TRUE(s.wait_for_text("42")) << s.screen();

    // A stop asked of JEX while its shell runs stops the shell too.
    kill(jex, SIGTSTP);
    ASSERT_TRUE(s.wait_until([&] { return process_state(jex) == 'T'; })) << s.screen();
    EXPECT_EQ('T', process_state(inner));
    ASSERT_TRUE(s.wait_until([&] { return s.foreground_group() != inner; })) << s.screen();
    s.type("fg\r");
    s.type("echo $((7 * 8))\r");
    ASSERT_TRUE(s.wait_for_text("56")) << s.screen();

    s.type("stty raw -echo; exit\r");
    ASSERT_TRUE(s.wait_for_row(1, "hello")) << s.screen();
    EXPECT_TRUE(s.alternate_screen());
    s.type(ctrl('K') + "Q");
    ASSERT_TRUE(s.wait_for_text("Abandon edit?")) << s.screen();
    s.type("Y");
    ASSERT_TRUE(PtySession::wait_process_end(jex)) << s.screen();
    EXPECT_TRUE(PtySession::same_mode(shell_mode, s.mode()));
    EXPECT_TRUE(PtySession::wait_process_end(inner));
    s.type("exit\r");
    EXPECT_TRUE(s.wait_exit().ended) << s.screen();
}

// The session ends while JEX and its shell are stopped: the shell that started JEX passes the
// hangup on and continues it, and JEX saves its text and ends, and its shell with it.
TEST(JobControlE2e, AHangupWhileStoppedWithTheShellSavesTheText) {
    PtySession s;
    s.write_file("notes.txt", "hello\n");
    use_inner_shell(s);
    start_outer_shell(s);
    s.type(std::string(JEX_BINARY) + " notes.txt\r");
    ASSERT_TRUE(s.wait_for_row(1, "hello")) << s.screen();
    const pid_t jex = s.foreground_group();
    s.type("A");
    ASSERT_TRUE(s.wait_for_row(1, "Aello")) << s.screen();
    s.alt('s');
    ASSERT_TRUE(s.wait_for_text("inner$")) << s.screen();
    const pid_t inner = s.foreground_group();
    s.type("suspend\r");
    ASSERT_TRUE(s.wait_for_text("Stopped")) << s.screen();

    s.send_signal(SIGHUP); // to the outer shell, as when the terminal window is closed
    EXPECT_TRUE(s.wait_exit().ended) << s.screen();
    ASSERT_TRUE(PtySession::wait_process_end(jex));
    EXPECT_TRUE(PtySession::wait_process_end(inner));
    EXPECT_EQ("Aello\n", s.read_file("notes.txt.SAV"));
    EXPECT_EQ("hello\n", s.read_file("notes.txt"));
}

// Where no shell could continue it (JEX leads the terminal's session), JEX is not stopped: a
// shell of its own that stops is continued at once instead of being waited for without end.
TEST(JobControlE2e, AShellThatStopsNeverHangsAnEditorThatCannotStop) {
    PtySession s;
    s.write_file("notes.txt", "hello\n");
    use_inner_shell(s);
    s.start_jex({"notes.txt"});
    ASSERT_TRUE(s.wait_for_row(1, "hello")) << s.screen();
    s.alt('s');
    ASSERT_TRUE(s.wait_for_text("inner$")) << s.screen();
    s.type("suspend\r");
    s.type("exit\r");
    ASSERT_TRUE(s.wait_for_row(1, "hello")) << s.screen();
    expect_quit_cleanly(s);
}

INSTANTIATE_TEST_SUITE_P(Devices, JobControlOnEachDevice, testing::ValuesIn(kDevices), device_name);

} // namespace
} // namespace jex::e2e
