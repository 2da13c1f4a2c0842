// The key translations that make several keys one command in a given context.
#pragma once

#include <cstdint>

namespace jex {

uint8_t to_arrows(uint8_t key);
uint8_t to_arrows_h(uint8_t key);
uint8_t to_up_only(uint8_t key);
uint8_t to_upper(uint8_t key);
uint8_t to_control(uint8_t key);
uint8_t to_letter(uint8_t key);

} // namespace jex
