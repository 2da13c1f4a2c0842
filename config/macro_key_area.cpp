/*
 * Ten macro definitions lie end to end, each a length byte followed by its keys, so one is found
 * by walking the lengths before it. macro_replace recounts before it looks anything up, closes the
 * old definition's gap, opens room for the new one and recounts again.
 */
#include "config/macro_key_area.h"

#include <cstring>

namespace jex {

int macro_locate(const MacroKeyArea& area, int n) {
    int p = 0;
    for (int i = 0; i < n && p < kMacroDefsSize; ++i) p += 1 + area.macro_defs[p];
    return p;
}

void macro_reset(MacroKeyArea& area) {
    area.set_free_bytes(kMacroFreeMax);
    std::memset(area.macro_defs, 0, sizeof area.macro_defs);
}

void macro_recount(MacroKeyArea& area) {
    int free = kMacroFreeMax;
    int p = 0;
    for (int i = 0; i < kMacroKeys; ++i) {
        const int length = area.macro_defs[p];
        // Ten lengths of 128 would add up to 1280, so the running total is checked too; this keeps
        // p within macro_defs.
        if (length > kMacroMaxLength || free - length < 0) {
            macro_reset(area);
            return;
        }
        free -= length;
        p += 1 + length;
    }
    area.set_free_bytes(uint16_t(free));
    // p is now exactly kMacroDefsSize - free.
    std::memset(area.macro_defs + p, 0, size_t(kMacroDefsSize - p));
}

bool macro_replace(MacroKeyArea& area, int n, const uint8_t* keys, int length, MacroFlag flag) {
    macro_recount(area);
    const int p = macro_locate(area, n);
    const int old_length = area.macro_defs[p];
    if (old_length != 0) {
        area.macro_defs[p] = 0;
        const int tail = p + 1 + old_length;
        std::memmove(area.macro_defs + p + 1, area.macro_defs + tail,
                     size_t(kMacroDefsSize - tail));
        macro_recount(area);
    }
    if (length == 0) return true;
    // An exact fit is refused too: with 20 bytes free, 19 keys still go in.
    if (length >= area.free_bytes()) return false;
    area.macro_defs[p] = uint8_t(length);
    std::memmove(area.macro_defs + p + 1 + length, area.macro_defs + p + 1,
                 size_t(kMacroDefsSize - (p + 1 + length)));
    std::memcpy(area.macro_defs + p + 1, keys, size_t(length));
    // The flag travels in bit 7 of the first key and, for quiet, of the second as well.
    if (flag == MacroFlag::no_repeat || flag == MacroFlag::quiet) area.macro_defs[p + 1] |= 0x80;
    if (flag == MacroFlag::quiet && length >= 2) area.macro_defs[p + 2] |= 0x80;
    macro_recount(area);
    return true;
}

} // namespace jex
