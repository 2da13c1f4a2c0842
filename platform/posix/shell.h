// The user's shell as a child process.
#pragma once

namespace jex {

class TerminalMode;

// Runs $SHELL (or /bin/sh when it is unset or empty) in the foreground with JEX's standard
// input and output, and waits for it to end. While it runs, ^C and ^\ typed at the shell do
// not reach JEX. False when the shell could not be started.
//
// With the editor's `terminal`, the wait also answers the signals it notes. A shell that stops
// (`suspend`), or a stop the editor is asked for, stops the editor too, with the terminal given
// back as JEX found it; when the editor is continued, so is the shell, with the terminal as it
// had it. A signal that ends the session ends the wait at once: the shell is sent a hangup and
// left to end, and the caller ends the editor.
bool run_user_shell(TerminalMode* terminal = nullptr);

} // namespace jex
