// The command loop, the table lookup, the prefix commands and the key translations.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

void dispatch(Editor& ed, const CommandTable& table, uint8_t key);
[[noreturn]] void abort_to_command_level(Editor& ed);
uint8_t read_prefixed_key(Editor& ed, const char word[3]);

// Prefix commands: each takes the next key and runs it through its own table.
void q_prefix(Editor& ed);    // ^Q
void o_prefix(Editor& ed);    // ^O
void k_prefix(Editor& ed);    // ^K
void esc_prefix(Editor& ed);  // ESC
void alt_prefix(Editor& ed);  // ESC ESC

// Table commands of the loop itself.
void do_nothing(Editor& ed);   // the key cancels a prefix without effect or error
void invalid_key(Editor& ed);  // the default of a table that takes no other key: error 2
void esc_default(Editor& ed);  // ESC and a key the ESC table lacks: to_control, then ^K

// Runs until exit_editor ends the process.
[[noreturn]] void command_loop(Editor& ed);

uint8_t to_arrows(uint8_t key);
uint8_t to_arrows_h(uint8_t key);
uint8_t to_up_only(uint8_t key);
uint8_t to_upper(uint8_t key);
uint8_t to_control(uint8_t key);
uint8_t to_letter(uint8_t key);

// The command of `key` in `table`: the last matching entry, else the default.
Command lookup(const CommandTable& table, uint8_t key);

// The tables themselves (command_tables.cpp) are declared in editor.h.

}  // namespace jex
