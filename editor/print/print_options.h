// ^KP: the print options line and the command that prints with it.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void print_command(Editor& ed); // ^KP

// The option letters, looked up after upper-casing; each option command reads what follows
// its letter from the answer at print.scan_position and moves that on. The default refuses.
extern const CommandTable print_option_table;

// Scans the answer in prompt_buffer into print.options. A refused option sets error 7 and
// gives false.
bool parse_print_options(Editor& ed);

} // namespace jex
