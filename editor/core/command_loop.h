// The command loop, the table lookup and the prefix commands.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

void dispatch(Editor& ed, const CommandTable& table, uint8_t key);
[[noreturn]] void abort_to_command_level(Editor& ed);
uint8_t read_prefixed_key(Editor& ed, const char word[3]);

// Prefix commands: each takes the next key and runs it through its own table.
void q_prefix(Editor& ed);   // ^Q
void o_prefix(Editor& ed);   // ^O
void k_prefix(Editor& ed);   // ^K
void esc_prefix(Editor& ed); // ESC
void alt_prefix(Editor& ed); // ESC ESC

// Table commands of the loop itself.
void do_nothing(Editor& ed);  // the key cancels a prefix without effect or error
void invalid_key(Editor& ed); // the default of a table that takes no other key: error 2
void esc_default(Editor& ed); // ESC and a key the ESC table lacks: to_control, then ^K

// Runs until exit_editor ends the process.
[[noreturn]] void command_loop(Editor& ed);

// The command of `key` in `table`: the last matching entry, else the default.
Command lookup(const CommandTable& table, uint8_t key);

// The tables themselves are declared in command_tables.h.

} // namespace jex
