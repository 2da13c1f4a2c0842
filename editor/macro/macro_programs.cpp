// Macro programs. A label is ESC and any character in current_macro (by convention a digit,
// which the ESC prefix passes over while a macro plays).
#include "editor/macro/macro_programs.h"

#include "editor/core/error_display.h"
#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/macro/macro_keys.h"
#include "editor/macro/macro_player.h"
#include "editor/macro/output_switches.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

// ESC ! > and ESC ! < go back to the key before their ESC: four bytes from the one after them.
constexpr int kCursorLoopBack = 4;
// The pause: 12 delay units of 70 ms at the calibrated speed, clock_speed 80h.
constexpr int kPauseUnits = 12;
constexpr int kUnitMilliseconds = 70;
constexpr int kCalibratedSpeed = 0x80;

// Replays from the key before this jump; when the jump stands first in the macro there is no
// such key, and only the jump itself is repeated.
void repeat_key_before(Editor& ed) {
    MacroState& m = ed.macro;
    m.play_position = m.play_position >= kCursorLoopBack ? m.play_position - kCursorLoopBack : 0;
}

void go_to_label(Editor& ed, uint8_t label) {
    MacroState& m = ed.macro;
    const uint8_t* keys = m.current_macro;
    for (int i = 0; keys[i] != kMacroEnd && keys[i + 1] != kMacroEnd; ++i) {
        if (keys[i] != kEsc || keys[i + 1] != label) continue;
        m.play_position = i + 2;
        // A label at the very end: this play is over, as if its last byte had been read.
        if (keys[m.play_position] == kMacroEnd && m.macro_playing) finish_play(ed, 0);
        return;
    }
    set_error(ed, error_syntax);
}

// The jump with its label read from the macro.
void jump(Editor& ed) {
    MacroState& m = ed.macro;
    if (!m.macro_playing) {
        set_error(ed, error_syntax);
        return;
    }
    m.label_fetch = true;
    const uint8_t label = uint8_t(get_key(ed) & kKeyBits);
    m.label_fetch = false;
    switch (label) {
    case '[': m.play_position = 0; break;
    case ']': end_playback(ed, 0); break;
    case '>':
        if (count_after(ed) == 0) {
            set_error(ed, error_general);
            return;
        }
        cursor_right(ed);
        repeat_key_before(ed);
        break;
    case '<':
        if (count_before(ed) == 0) {
            set_error(ed, error_general);
            return;
        }
        cursor_left(ed);
        repeat_key_before(ed);
        break;
    default: go_to_label(ed, label); break;
    }
}

void test_and_jump(Editor& ed, bool jump_when_equal) {
    if (!ed.macro.macro_playing) {
        set_error(ed, error_syntax);
        return;
    }
    const uint8_t c = uint8_t(get_key(ed) & kKeyBits);
    if ((c == peek_after(ed)) == jump_when_equal) {
        jump(ed);
        return;
    }
    // The label is skipped. When the macro ended with the character, the label would have to
    // come from the keyboard: no key the user types is taken for it.
    if (ed.macro.macro_playing) get_key(ed);
}

} // namespace

void jump_to_label(Editor& ed) {
    jump(ed);
}

void jump_if_equal(Editor& ed) {
    test_and_jump(ed, true);
}

void jump_if_not_equal(Editor& ed) {
    test_and_jump(ed, false);
}

void chain_to_key(Editor& ed) {
    if (!ed.macro.macro_playing) return;
    const uint8_t n = get_key(ed);
    if (!is_digit_key(n)) {
        set_error(ed, error_syntax);
        return;
    }
    // This macro ends here, without its insert mode being restored; key n brings its own flags.
    quiet_off(ed);
    ed.macro.macro_playing = false;
    use_key(ed, n - '0');
}

void macro_pause(Editor& ed) {
    ed.sys.pause(kPauseUnits * kUnitMilliseconds * ed.cfg.clock_speed / kCalibratedSpeed);
}

} // namespace jex
