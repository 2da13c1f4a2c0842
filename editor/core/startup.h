// Start-up and shutdown.
#pragma once

#include <string>
#include <vector>

#include "editor/core/editor.h"

namespace jex {

// The program: start-up with the command line's words (after the program's name), then the
// command loop. Never returns.
[[noreturn]] void start(Editor& ed, const std::vector<std::string>& args);

// Empties the text, applies the file mode and reads the named file (if any). Callers inside
// a command continue with abort_to_command_level.
void start_new_text(Editor& ed);

void quit(Editor& ed);          // ^KQ
void save_and_exit(Editor& ed); // ^KX
void leave_file(Editor& ed);
[[noreturn]] void exit_editor(Editor& ed);
void reset_system_state(Editor& ed);

} // namespace jex
