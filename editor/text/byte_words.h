// The stored text read eight bytes at a time, the first in the lowest byte of a word: the
// constants that test each byte alone (with bit 7 cleared no sum carries into the next byte)
// and the count of packed bytes (bit 7 set) in a word.
#pragma once

#include <cstdint>

namespace jex {

constexpr uint64_t kEachByte = 0x0101010101010101;
constexpr uint64_t kTopBits = kEachByte * 0x80;

// How many bytes of `w` have bit 7 set: each bit 7 moved to the bottom of its byte and summed by
// the multiply into the top byte (a count instruction is not in every x86-64).
inline int top_bits_in(uint64_t w) {
    return int((((w & kTopBits) >> 7) * kEachByte) >> 56);
}

} // namespace jex
