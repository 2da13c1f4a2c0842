// The user's shell as a child process.
#pragma once

namespace jex {

// Runs $SHELL (or /bin/sh when it is unset or empty) in the foreground with JEX's standard
// input and output, and waits for it to end. While it runs, ^C and ^\ typed at the shell do
// not reach JEX. False when the shell could not be started.
bool run_user_shell();

} // namespace jex
