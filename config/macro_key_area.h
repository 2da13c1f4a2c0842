// Operations on the ten stored macro keys, shared by JEX and JEXSETUP.
#pragma once

#include "config/settings_block.h"

namespace jex {

enum class MacroFlag : uint8_t { none, no_repeat, quiet };

// Offset within macro_defs of key n's length byte.
int macro_locate(const MacroKeyArea& area, int n);

// Validates the area (clearing it when damaged), sets macro_free and zeroes the free tail.
void macro_recount(MacroKeyArea& area);

// Every key undefined, macro_free 1012.
void macro_reset(MacroKeyArea& area);

// Removes key n's definition, then stores `length` key bytes with `flag` if they fit.
// Returns false when the new definition did not fit (the key is then undefined).
bool macro_replace(MacroKeyArea& area, int n, const uint8_t* keys, int length, MacroFlag flag);

} // namespace jex
