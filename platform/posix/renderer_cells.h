// The renderer's picture of a terminal cell, shared by its parts. A pen is what the terminal is
// told about a cell's look: two colours (IBM order, 0-15) and the bold and reverse attributes. A
// cell key is the cell's character in the low byte and its pen above; two cells that look the
// same have the same key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/cp437.h"

namespace jex::renderer {

constexpr uint16_t kFgMask = 0x000F;
constexpr uint16_t kBgMask = 0x00F0;
constexpr uint16_t kBold = 0x0100;
constexpr uint16_t kReverse = 0x0200;
constexpr uint16_t kPenDefault = 0x0400; // after attributes-off: the terminal's own colours
constexpr uint16_t kPenUnknown = 0x0800;
constexpr uint32_t kUnknownCell = 0xFFFFFFFF;
// The attribute of the cells beyond the frame's width (and of a blank video memory).
constexpr uint8_t kBlankAttribute = 0x07;

// `bytes` bytes (an even number) of cells (character, attribute), each `ch` in `attribute`. (A
// loop over a count held apart from the cells, which the compiler makes vector stores of.)
inline void fill_cells(uint8_t* cells, size_t bytes, uint8_t ch, uint8_t attribute) {
    const uint8_t cell[2] = {ch, attribute};
    for (size_t i = 0; i < bytes; i += 2) std::memcpy(cells + i, cell, 2);
}

inline bool is_blank(uint8_t ch) {
    return ch == 0x00 || ch == 0x20;
}

// A blank shows only its background (its foreground when reversed), so blanks that differ in
// anything else are the same cell.
inline uint32_t cell_key(uint8_t ch, uint16_t pen) {
    if (is_blank(ch)) {
        ch = 0x20;
        if ((pen & kReverse) == 0) pen = uint16_t(pen & ~(kFgMask | kBold));
    }
    return uint32_t(ch) | uint32_t(pen) << 8;
}

inline uint8_t key_char(uint32_t key) {
    return uint8_t(key & 0xFF);
}

inline std::string_view glyph(uint8_t ch) {
    return is_blank(ch) ? std::string_view(" ") : cp437_glyph(ch);
}

} // namespace jex::renderer
