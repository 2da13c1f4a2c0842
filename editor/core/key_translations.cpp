// The key translations that make several keys one command in a given context.
#include "editor/core/key_translations.h"

#include "editor/core/editor.h"

namespace jex {

uint8_t to_arrows(uint8_t key) {
    switch (key) {
    case 0x05: return kUp;     // ^E
    case 0x18: return kDown;   // ^X
    case 0x13: return kLeft;   // ^S
    case 0x04: return kRight;  // ^D
    case 0x7F: return kDelKey; // DEL
    default: return key;
    }
}

uint8_t to_arrows_h(uint8_t key) {
    return key == 0x08 ? kLeft : to_arrows(key);
}

uint8_t to_up_only(uint8_t key) {
    return key == 0x05 ? kUp : key;
}

uint8_t to_upper(uint8_t key) {
    return key >= 'a' && key <= 'z' ? uint8_t(key - 0x20) : key;
}

uint8_t to_control(uint8_t key) {
    key = to_upper(key);
    return key >= 0x40 && key <= 0x5F ? uint8_t(key & 0x1F) : key;
}

uint8_t to_letter(uint8_t key) {
    return key <= 0x1A ? uint8_t(key + 0x40) : to_upper(key);
}

} // namespace jex
