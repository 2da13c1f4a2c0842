// The second file (Alt-F) and the shell (Alt-S).
#pragma once

#include "editor/core/editor.h"

namespace jex {

void exchange_files(Editor& ed);
void second_file(Editor& ed); // Alt-F
void dos_shell(Editor& ed);   // Alt-S

} // namespace jex
