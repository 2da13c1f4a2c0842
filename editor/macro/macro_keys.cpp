// Macro definition with its repeat count, playing a stored key and storing current_macro under
// a key of the settings block, where it stays until JEX ends.
#include "editor/macro/macro_keys.h"

#include <algorithm>
#include <cstring>

#include "config/macro_key_area.h"
#include "editor/core/command_loop.h"
#include "editor/core/error_display.h"
#include "editor/core/key_translations.h"
#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/macro/macro_player.h"
#include "editor/macro/output_switches.h"
#include "editor/screen/display.h"
#include "editor/screen/screen_update.h"

namespace jex {

namespace {

constexpr uint8_t kFlagBit = 0x80;
constexpr uint8_t kCountAll = 255; // the answer *

// Shows a letter answered to a prompt right behind it, unless the prompt filled its row on a
// narrow terminal, where the letter would wrap into the row below.
void echo_after_prompt(Editor& ed, uint8_t letter) {
    if (room(ed) >= 2) put_char(ed, letter);
}

MacroFlag flag_of(uint8_t letter) {
    if (letter == 'N') return MacroFlag::no_repeat;
    if (letter == 'Q') return MacroFlag::quiet;
    return MacroFlag::none;
}

} // namespace

void define_macro(Editor& ed) {
    show_prompt(ed, "Macro: ");
    const int length = read_line(ed);
    if (length == 0) {
        ed.macro.current_macro[0] = kMacroEnd;
        redraw_top_line(ed);
        return;
    }
    ask_repeat_count(ed, length);
}

void ask_repeat_count(Editor& ed, int length) {
    show_prompt(ed, "Repeat count ([Q],0-9/*): ");
    uint8_t k = to_upper(get_key(ed));
    if (k == 'Q') {
        echo_after_prompt(ed, k);
        quiet_on(ed);
        k = get_key(ed);
    }
    set_current_macro(ed, ed.prompt.prompt_buffer, length);
    redraw_top_line(ed);
    const uint8_t count = k == '*' ? kCountAll : is_digit_key(k) ? uint8_t(k - '0') : 0;
    if (count == 0) {
        quiet_off(ed);
        return;
    }
    start_playback(ed, count);
}

void use_key(Editor& ed, int n) {
    const MacroKeyArea& area = ed.cfg.macros;
    const int p = macro_locate(area, n);
    // The area is recounted before use, so the definition lies inside it; never copy past it.
    const int length =
        p < kMacroDefsSize
            ? std::min({int(area.macro_defs[p]), kMacroMaxLength, kMacroDefsSize - 1 - p})
            : 0;
    if (length == 0) {
        set_error(ed, error_general);
        return;
    }
    uint8_t* keys = ed.prompt.prompt_buffer;
    std::memcpy(keys, area.macro_defs + p + 1, size_t(length));
    const bool no_repeat = (keys[0] & kFlagBit) != 0;
    keys[0] = uint8_t(keys[0] & ~kFlagBit);
    if (!no_repeat) {
        ask_repeat_count(ed, length);
        return;
    }
    if (length >= 2) {
        const bool quiet = (keys[1] & kFlagBit) != 0;
        keys[1] = uint8_t(keys[1] & ~kFlagBit);
        if (quiet) quiet_on(ed);
    }
    set_current_macro(ed, keys, length);
    start_playback(ed, 1);
}

void store_key(Editor& ed) {
    show_prompt(ed, "Key number ([N/Q],0-9): ");
    uint8_t k = to_upper(get_key(ed));
    ed.macro.store_flag_letter = k;
    if (k == 'N' || k == 'Q') {
        echo_after_prompt(ed, k);
        k = get_key(ed);
    }
    if (!is_digit_key(k)) {
        set_error(ed, error_general);
        return;
    }
    // The old definition goes in any case; a new one that does not fit leaves the key undefined.
    if (!macro_replace(ed.cfg.macros, k - '0', ed.macro.current_macro, current_macro_length(ed),
                       flag_of(ed.macro.store_flag_letter)))
        set_error(ed, error_out_of_memory);
    macro_recount(ed.cfg.macros);
    redraw_top_line(ed);
}

} // namespace jex
