// Keyboard input: the 30-key type-ahead, the key fetches and the idle refresh.
#pragma once

#include <cstddef>
#include <optional>

#include "editor/core/editor.h"

namespace jex {

std::optional<uint8_t> poll_dos(Editor& ed);
bool poll_keyboard(Editor& ed);
bool keys_waiting(Editor& ed);
std::optional<uint8_t> take_key(Editor& ed);
uint8_t wait_key(Editor& ed);
uint8_t get_key(Editor& ed);
uint8_t get_key_idle(Editor& ed);

// The bytes of the paste whose key was taken last, in pieces of at most `count`; 0 at its end
// (and when no paste is open).
size_t read_paste(Editor& ed, uint8_t* bytes, size_t count);
// Reads what is left of that paste and drops it.
void drop_paste(Editor& ed);

} // namespace jex
