// The macro player: while a macro plays, the key fetch takes its keys from current_macro.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

constexpr uint8_t kMacroEnd = 0xFF; // ends the key bytes of current_macro
constexpr uint8_t kKeyBits = 0x7F;  // a macro key byte without its flag bit

// current_macro := `length` key bytes (flag bits cleared) and the terminator.
void set_current_macro(Editor& ed, const uint8_t* keys, int length);
// The number of key bytes in current_macro.
int current_macro_length(const Editor& ed);

// Plays current_macro `count` times (1 to 255), each play in overwrite mode.
void start_playback(Editor& ed, uint8_t count);
// The key fetch's source while a macro plays.
uint8_t next_macro_key(Editor& ed);
// Ends playback before `key` runs (0: no key follows): once it has run, insert mode is what it
// was when playback began.
void end_playback(Editor& ed, uint8_t key);
// The play in progress has used its last key: the next one begins, or playback ends.
void finish_play(Editor& ed, uint8_t key);

} // namespace jex
