// The command loop, the table lookup, the prefix commands and the key translations.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

void dispatch(Editor& ed, const CommandTable& table, uint8_t key);
[[noreturn]] void abort_to_command_level(Editor& ed);
uint8_t read_prefixed_key(Editor& ed, const char word[3]);

// Runs until exit_editor ends the process.
[[noreturn]] void command_loop(Editor& ed);

uint8_t to_arrows(uint8_t key);
uint8_t to_arrows_h(uint8_t key);
uint8_t to_up_only(uint8_t key);
uint8_t to_upper(uint8_t key);
uint8_t to_control(uint8_t key);
uint8_t to_letter(uint8_t key);

// The tables (command_tables.cpp).
extern const CommandTable main_command_table;
extern const CommandTable q_command_table;
extern const CommandTable o_command_table;
extern const CommandTable k_command_table;
extern const CommandTable esc_command_table;
extern const CommandTable alt_command_table;

}  // namespace jex
