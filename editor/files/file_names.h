// File names with their optional mode letter, and the settings that follow the file mode.
#pragma once

#include <string>

#include "editor/core/editor.h"

namespace jex {

// Parses an answer (or the command tail) as a name with an optional mode letter; on success
// sets the active file_name and/or the mode. A failure changes neither.
bool parse_file_name(Editor& ed, const std::string& answer);
// Shows the prompt, reads the answer and parses it; failure sets error 7.
bool ask_file_name(Editor& ed, const char* prompt);
void apply_file_mode(Editor& ed);

} // namespace jex
