// Keyboard input: the 30-key type-ahead, the key fetches and the idle refresh.
#pragma once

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

}  // namespace jex
