// KeyCodes for the drivers: the extended keys a PC keyboard delivers (scan code + 80h).
#pragma once

#include <cstdint>

namespace jex::fuzz {

constexpr uint8_t kExtendedKeys[] = {
    0x83,
    0x8F, // Ctrl-@, Shift-Tab
    0xBB,
    0xBC,
    0xBD,
    0xBE,
    0xBF,
    0xC0,
    0xC1,
    0xC2,
    0xC3,
    0xC4, // F1-F10
    0xC7,
    0xC8,
    0xC9,
    0xCB,
    0xCD,
    0xCF,
    0xD0,
    0xD1,
    0xD2,
    0xD3, // Home ... Del
    0xF3,
    0xF4,
    0xF5,
    0xF7, // Ctrl-Left ... Ctrl-Home
    // Alt with a letter, A to Z.
    0x9E,
    0xB0,
    0xAE,
    0xA0,
    0x92,
    0xA1,
    0xA2,
    0xA3,
    0x97,
    0xA4,
    0xA5,
    0xA6,
    0xB2,
    0xB1,
    0x98,
    0x99,
    0x90,
    0x93,
    0x9F,
    0x94,
    0x96,
    0xAF,
    0x91,
    0xAD,
    0x95,
    0xAC,
    0x82, // a paste (the drivers give it a text)
};
constexpr int kExtendedKeyCount = sizeof kExtendedKeys;

// A byte of fuzz input as a key: below 80h the key of that code (00h, which no keyboard
// delivers alone, as Ctrl-@), from 80h on one of the extended keys.
inline uint8_t key_of_byte(uint8_t b) {
    if (b == 0) return 0x83;
    if (b < 0x80) return b;
    return kExtendedKeys[(b - 0x80) % kExtendedKeyCount];
}

} // namespace jex::fuzz
