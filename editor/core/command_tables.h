// The six constant command tables.
#pragma once

#include "editor/core/editor.h"

namespace jex {

extern const CommandTable main_command_table;
extern const CommandTable q_command_table;
extern const CommandTable o_command_table;
extern const CommandTable k_command_table;
extern const CommandTable esc_command_table;
extern const CommandTable alt_command_table;

} // namespace jex
