#include "setup/key_definitions.h"

#include <cstring>

#include "config/macro_key_area.h"
#include "setup/console_io.h"
#include "setup/settings_file_dialogue.h"

namespace jex::setup {

namespace {

constexpr SettingsFileKind kKeyFile = {
    "Read JXK file: ", "Write JXK file: ", {0x02, 0x60}, kKeyFileHeader, kMacroDefsSize};
constexpr uint8_t kFlagBit = 0x80;

// Takes back the echo of a key: one character, or two for a control code shown as ^ and a letter.
void erase_echo(Console& console, uint8_t key) {
    const int width = shown_width(key);
    for (int i = 0; i < width; ++i) {
        put_char(console, kBackspace);
        put_char(console, ' ');
        put_char(console, kBackspace);
    }
}

void show_definition(Console& console, const uint8_t* definition) {
    const int length = definition[0];
    const uint8_t* keys = definition + 1;
    if (length == 0) {
        put_text(console, "<>");
        return;
    }
    if (length >= 2 && (keys[1] & kFlagBit) != 0)
        put_text(console, "<Q>");
    else if ((keys[0] & kFlagBit) != 0)
        put_text(console, "<N>");
    for (int i = 0; i < length; ++i) show_char(console, uint8_t(keys[i] & ~kFlagBit));
}

} // namespace

void list_keys(Console& console, MacroKeyArea& area) {
    put_new_line(console);
    put_new_line(console);
    put_new_line(console);
    put_text(console, "MACRO KEYS:  (");
    macro_recount(area);
    const uint16_t free = area.free_bytes();
    show_hex_byte(console, uint8_t(free >> 8));
    show_hex_byte(console, uint8_t(free & 0xFF));
    put_text(console, " bytes free)");
    for (int key = 0; key < kMacroKeys; ++key) {
        put_new_line(console);
        put_char(console, '<');
        put_char(console, uint8_t('0' + key));
        put_char(console, '>');
        show_definition(console, area.macro_defs + macro_locate(area, key));
    }
    put_after_empty_line(console, "Select key <0-9>, <Z>ap, <R>ead, <W>rite, or <CR> to exit:  ");
}

void key_definitions_page(SetupSession& session) {
    Console& console = session.console;
    MacroKeyArea& area = session.working_block.macros;
    for (;;) {
        list_keys(console, area);
        for (bool acted = false; !acted;) {
            const uint8_t key = uppercase(read_key(console));
            acted = true;
            if (key == kCR) return;
            if (key == 'Z')
                macro_reset(area);
            else if (key == 'R')
                read_key_file(session);
            else if (key == 'W')
                write_key_file(session);
            else if (key >= '0' && key <= '9')
                define_key(console, area, key - '0');
            else
                acted = false;
        }
    }
}

void define_key(Console& console, MacroKeyArea& area, int key) {
    put_on_new_line(console, "New definition: (<BS> edits, <CR> saves; use ^P to enter these)");
    put_new_line(console);
    put_char(console, '<');
    put_char(console, uint8_t('0' + key));
    put_char(console, '>');

    uint8_t typed[kTypedKeysMax];
    int length = 0;
    for (;;) {
        uint8_t k = read_raw_key(console);
        if (k == kCR) break;
        // The Backspace key of a terminal sends DEL: it edits, as BS does.
        if (k == kBackspace || k == kDelete) {
            if (length > 0) erase_echo(console, typed[--length]);
            continue;
        }
        // Bit 7 of a stored key byte carries a flag, so codes of 80h and above have no room.
        if (k >= 0x80) continue;
        if (k == kControlP) {
            const uint8_t next = read_raw_key(console);
            k = next == kDelete ? kDelete : uint8_t(next & 0x1F);
        }
        show_char(console, k);
        if (length == kTypedKeysMax) {
            erase_echo(console, k);
            continue;
        }
        typed[length++] = k;
    }

    const bool stored = macro_replace(area, key, typed, length, MacroFlag::none);
    if (length == 0 || !stored) return;

    put_on_new_line(console, "Choose <N>o-repeat or <Q>uiet if desired:  ");
    const uint8_t answer = uppercase(read_key(console));
    show_char(console, answer);
    uint8_t* keys = area.macro_defs + macro_locate(area, key) + 1;
    if (answer == 'N' || answer == 'Q') keys[0] |= kFlagBit;
    if (answer == 'Q' && length >= 2) keys[1] |= kFlagBit;
    macro_recount(area);
}

void read_key_file(SetupSession& session) {
    const uint8_t* section = read_settings_file(session, kKeyFile);
    if (section == nullptr) return;
    MacroKeyArea& area = session.working_block.macros;
    std::memcpy(area.macro_defs, section, kMacroDefsSize);
    macro_recount(area); // a damaged set of definitions is cleared
}

void write_key_file(SetupSession& session) {
    write_settings_file(session, kKeyFile, session.working_block.macros.macro_defs);
}

} // namespace jex::setup
