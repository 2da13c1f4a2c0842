// The data-entry routines of the pages. Each shows the field's current value, prints " :" and
// reads the answer. A carriage return as the first key keeps the value; a wrong key prints "?",
// the bell and a new line, and the entry starts over after a fresh " :".
#pragma once

#include <cstdint>

#include "config/settings_block.h"
#include "setup/console.h"

namespace jex::setup {

// "Y" stores FFh, "N" stores 00h.
void enter_logical(Console& console, uint8_t& field);
// Any one key, uppercased.
void enter_character(Console& console, uint8_t& field);
// Exactly two hex digits.
void enter_hex(Console& console, uint8_t& field);
// One to three decimal digits, 0-255; a carriage return ends the entry early.
void enter_decimal(Console& console, uint8_t& field);
// `count` DECIMAL entries in a row, each followed by "...   ".
void enter_decimal_list(Console& console, uint8_t* fields, int count);
// Up to `length` printable keys, uppercased; a carriage return fills the rest with blanks.
void enter_text(Console& console, uint8_t* field, int length);
// `length` bytes as hex pairs; a carriage return after some of them zeroes the rest.
void enter_fixed_bytes(Console& console, uint8_t* field, int length);
// A count byte of at most `capacity`, then that many bytes as hex pairs.
void enter_byte_string(Console& console, uint8_t& count, uint8_t* bytes, int capacity);

template <int N> void enter_byte_string(Console& console, ByteString<N>& field) {
    enter_byte_string(console, field.count, field.bytes, N);
}

// DECIMAL on a field shown and entered as its stored value plus one.
void enter_decimal_plus_one(Console& console, uint8_t& field);

} // namespace jex::setup
