// The macro player: delivers the keys of current_macro one by one, counts the plays, and lets a
// typed ESC stop it.
#include "editor/macro/macro_player.h"

#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/macro/output_switches.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/window.h"

namespace jex {

namespace {

constexpr uint8_t kInsertToggleKey = 0x16; // ^V

bool insert_on(const Editor& ed) {
    return ed.cfg.default_insert != kNo;
}

} // namespace

void set_current_macro(Editor& ed, const uint8_t* keys, int length) {
    for (int i = 0; i < length; ++i) ed.macro.current_macro[i] = uint8_t(keys[i] & kKeyBits);
    ed.macro.current_macro[length] = kMacroEnd;
}

int current_macro_length(const Editor& ed) {
    int length = 0;
    while (length < kMacroMaxLength && ed.macro.current_macro[length] != kMacroEnd) ++length;
    return length;
}

void start_playback(Editor& ed, uint8_t count) {
    MacroState& m = ed.macro;
    m.play_position = 0;
    m.macro_playing = true;
    m.repeat_count = count;
    m.insert_at_start = ed.cfg.default_insert;
    if (insert_on(ed)) toggle_insert(ed);
}

uint8_t next_macro_key(Editor& ed) {
    MacroState& m = ed.macro;
    if (m.current_macro[m.play_position] == kMacroEnd) {
        // Nothing is left to deliver (the jumps never leave a playing macro here).
        end_playback(ed, 0);
        m.key_from_macro = false;
        return wait_key(ed);
    }
    m.key_from_macro = true;
    // One typed key is looked at per macro key: ESC stops playback, anything else is lost.
    if (const auto typed = take_key(ed); typed && *typed == kEsc) {
        const uint8_t k = uint8_t(m.current_macro[m.play_position] & kKeyBits);
        end_playback(ed, k);
        return k;
    }
    const uint8_t k = uint8_t(m.current_macro[m.play_position] & kKeyBits);
    ++m.play_position;
    // While a jump reads its label, the last byte does not end the play: the jump moves on.
    if (m.current_macro[m.play_position] == kMacroEnd && !m.label_fetch) finish_play(ed, k);
    return k;
}

void finish_play(Editor& ed, uint8_t key) {
    MacroState& m = ed.macro;
    m.repeat_count = uint8_t(m.repeat_count - 1);
    if (m.repeat_count == 0)
        end_playback(ed, key);
    else
        m.play_position = 0;
}

void end_playback(Editor& ed, uint8_t key) {
    ed.macro.macro_playing = false;
    // A ^V still to run will toggle once more: count it in now.
    const bool insert_after_key = key == kInsertToggleKey ? !insert_on(ed) : insert_on(ed);
    const bool toggled = insert_after_key != (ed.macro.insert_at_start != kNo);
    if (toggled) toggle_insert(ed);
    quiet_off(ed);
    // The INS flag was written after the output was placed for the key that follows, which may
    // echo a character there: the output goes back where that key expects it, after the answer
    // of a line input still open (the macro may end inside one) or else at the cursor.
    if (toggled) reshow_message_row(ed);
}

} // namespace jex
