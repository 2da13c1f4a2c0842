// Macro definition, the repeat count and the ten stored macro keys.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

inline bool is_digit_key(uint8_t k) {
    return k >= '0' && k <= '9';
}

// ESC M: asks for a macro, then for its repeat count, and plays it.
void define_macro(Editor& ed);
// Asks how often to play the `length` key bytes waiting in the prompt buffer; they become
// current_macro whatever the answer.
void ask_repeat_count(Editor& ed, int length);
// ESC 0-9 outside playback, and the chain of macro programs: plays stored key n.
void use_key(Editor& ed, int n);
// ESC K: stores current_macro under a key, with the N or Q flag typed before the digit.
void store_key(Editor& ed);

} // namespace jex
