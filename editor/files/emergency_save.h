// No lost work when the session ends under the editor: SIGHUP or SIGTERM, or a terminal that
// went away.
#pragma once

#include <string>

#include "editor/core/editor.h"

namespace jex {

// The names an emergency file of the text `file_name` is tried under, by attempt 0, 1, 2, ...:
// NAME.SAV, NAME.1.SAV, NAME.2.SAV beside the file, JEX.SAV and so on for an unnamed text.
std::string emergency_name(const std::string& file_name, int attempt);

// Writes each open text that is not empty to a new emergency file (never over an existing
// file, readable by its owner only), in the text's mode and line ends. A text whose own
// directory takes no new file is written in the start directory instead.
void emergency_save(Editor& ed);

// The session is ending: emergency_save, then the terminal is given back and the editor ends.
[[noreturn]] void end_after_hangup(Editor& ed);

} // namespace jex
