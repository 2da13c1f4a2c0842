// No lost work when the session ends under the editor: SIGHUP, SIGTERM or another signal that
// ends a process, or a terminal that went away.
#pragma once

#include <string>

#include "editor/core/editor.h"

namespace jex {

// The names an emergency file for `path` is tried under, by attempt 0, 1, 2, ...: PATH.SAV,
// PATH.1.SAV, PATH.2.SAV. A last path element with no room for the suffix within kNameMax
// bytes is cut to the start that leaves room.
std::string emergency_name(const std::string& path, int attempt);

// Writes each open text that is not empty and has changes since it was loaded or saved whole
// under its name to a new emergency file (never over an existing file nor through a link,
// readable by its owner only), in the text's mode and line ends: NAME.SAV beside its file
// (JEX.SAV in the start directory for an unnamed text). Where that file cannot be made or
// written whole (a directory that takes no new file, a full disk), the same name is tried in
// the start directory, then in the home directory, then in the directory for temporary files.
void emergency_save(Editor& ed);

// The session is ending: emergency_save, then the terminal is given back and the editor ends.
[[noreturn]] void end_after_hangup(Editor& ed);

} // namespace jex
