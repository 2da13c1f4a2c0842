// Code page 437 glyphs as UTF-8.
#pragma once

#include <cstdint>
#include <string_view>

namespace jex {

// The UTF-8 bytes of the glyph that the IBM display shows for `ch`. 00h shows as a blank.
std::string_view cp437_glyph(uint8_t ch);

} // namespace jex
