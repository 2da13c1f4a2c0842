// File names with their optional mode letter, and the settings that follow the file mode.
#pragma once

#include <string>
#include <vector>

#include "editor/core/editor.h"

namespace jex {

// Parses an answer (or the command tail) as a name with an optional mode letter; on success
// sets the active file_name and/or the mode. A failure changes neither.
// A name in double quotes may hold blanks ("my notes.txt"/w).
bool parse_file_name(Editor& ed, const std::string& answer);
// The command line's words: the first is the file name whatever characters it holds (it may
// end in /X, or be /X alone, for the mode), a second one is the mode letter. A failure changes
// neither the name nor the mode.
bool parse_command_line(Editor& ed, const std::vector<std::string>& args);
// Shows the prompt, reads the answer and parses it; failure sets error 7.
bool ask_file_name(Editor& ed, const char* prompt);
void apply_file_mode(Editor& ed);

} // namespace jex
