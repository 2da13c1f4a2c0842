// A readable notation for raw stored text in tests: '|' is the cursor, '#' a block marker
// (block_marker_code 02h), '@' a place marker (1Ah), and '~' after a character makes that
// character a packed byte (bit 7 set: the character followed by a space).
#pragma once

#include <string>

#include "editor/core/editor.h"
#include "tests/support/raw_text.h"

namespace jex::test {

inline std::string notation_to_raw(const std::string& s) {
    std::string raw;
    for (const char c : s) {
        if (c == '#')
            raw += char(0x02);
        else if (c == '@')
            raw += char(kPlaceMarker);
        else if (c == '~' && !raw.empty())
            raw.back() = char(uint8_t(raw.back()) | 0x80);
        else
            raw += c;
    }
    return raw;
}

inline std::string raw_to_notation(const std::string& raw) {
    std::string s;
    for (const char c : raw) {
        const uint8_t b = uint8_t(c);
        const uint8_t ch = uint8_t(b & 0x7F);
        if (ch == 0x02)
            s += '#';
        else if (ch == kPlaceMarker)
            s += '@';
        else
            s += char(ch);
        if (b & 0x80) s += '~';
    }
    return s;
}

// Puts "before|after" into the active buffer.
inline void put_marked_text(Editor& ed, const std::string& marked) {
    const size_t bar = marked.find('|');
    const std::string before = bar == std::string::npos ? marked : marked.substr(0, bar);
    const std::string after = bar == std::string::npos ? "" : marked.substr(bar + 1);
    set_raw_text(ed, notation_to_raw(before), notation_to_raw(after));
}

// The buffer as "before|after".
inline std::string marked_text(const Editor& ed) {
    return raw_to_notation(raw_before(ed)) + "|" + raw_to_notation(raw_after(ed));
}

} // namespace jex::test
