// The shape every recounted macro key area has: ten definitions of at most 128 key bytes one
// after another, macro_free the bytes left of 1012, and zeros behind the tenth definition.
#pragma once

#include "config/settings_block.h"
#include "fuzz/support/invariants.h"

namespace jex::fuzz {

inline void check_macro_area(const MacroKeyArea& area) {
    int p = 0;
    int used = 0;
    for (int key = 0; key < kMacroKeys; ++key) {
        const int length = area.macro_defs[p];
        require(length <= kMacroMaxLength, "a definition holds at most 128 keys");
        used += length;
        require(used <= kMacroFreeMax, "the definitions take at most 1012 bytes");
        p += 1 + length;
    }
    require(area.free_bytes() == kMacroFreeMax - used, "macro_free is what the keys leave");
    for (; p < kMacroDefsSize; ++p) require(area.macro_defs[p] == 0, "the free tail is zero");
}

} // namespace jex::fuzz
