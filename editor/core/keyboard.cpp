// Keyboard input: keys from the console become KeyCodes, wait in a 30-key type-ahead buffer,
// and are fetched by the command loop (which may run the idle refresh) and everything else.
#include "editor/core/keyboard.h"

#include "editor/core/prompts.h"
#include "editor/files/emergency_save.h"
#include "editor/macro/macro_player.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/window.h"

namespace jex {

namespace {

// The idle refresh counts keyboard polls; while it could still run, waiting for input is
// bounded by the polls left, taken as this many milliseconds each.
constexpr int kPollMilliseconds = 10;
constexpr uint8_t kExtendedKeyBit = 0x80;

} // namespace

std::optional<uint8_t> poll_dos(Editor& ed) {
    // The session is ending under the editor: whatever it is doing, its texts are saved and
    // it ends. Every wait for a key and every poll of a long command comes here.
    if (ed.sys.take_hangup()) end_after_hangup(ed);
    if (ed.keyboard.type_ahead_full) return std::nullopt;
    if (ed.keyboard.paste_unread) drop_paste(ed);
    uint8_t byte = 0;
    if (!ed.sys.console_poll(byte)) return std::nullopt;
    if (byte != 0) return byte;
    // 00h announces an extended key: its scan code follows.
    return uint8_t(ed.sys.console_read() + kExtendedKeyBit);
}

bool poll_keyboard(Editor& ed) {
    KeyboardState& kb = ed.keyboard;
    if (const auto key = poll_dos(ed)) {
        kb.type_ahead[kb.type_ahead_count] = *key;
        ++kb.type_ahead_count;
        if (kb.type_ahead_count >= kTypeAheadSize) kb.type_ahead_full = true;
    }
    return keys_waiting(ed);
}

bool keys_waiting(Editor& ed) {
    if (ed.keyboard.type_ahead_count != 0) return true;
    ed.keyboard.type_ahead_full = false;
    return false;
}

std::optional<uint8_t> take_key(Editor& ed) {
    if (!poll_keyboard(ed)) return std::nullopt;
    KeyboardState& kb = ed.keyboard;
    const uint8_t key = kb.type_ahead[0];
    --kb.type_ahead_count;
    for (int i = 0; i < kb.type_ahead_count; ++i) kb.type_ahead[i] = kb.type_ahead[i + 1];
    if (key == kPasteKey) kb.paste_unread = true;
    return key;
}

uint8_t wait_key(Editor& ed) {
    // The idle refresh runs after hscroll_delay x 16 empty polls; the count is 16-bit, so a
    // delay of 0 wraps at the first step and gives 65,536 polls.
    uint16_t polls_left = uint16_t(ed.cfg.hscroll_delay * 16);
    for (;;) {
        polls_left = uint16_t(polls_left - 1);
        if (poll_keyboard(ed)) return *take_key(ed);
        const bool refresh_pending = !ed.redraw.shift_settled && ed.keyboard.idle_refresh_allowed;
        if (refresh_pending && polls_left == 0) {
            ed.redraw.shift_settled = true;
            redraw_everything(ed);
            place_cursor(ed);
            continue;
        }
        const int timeout = refresh_pending ? int(polls_left) * kPollMilliseconds : -1;
        const bool ready = ed.sys.wait_for_input(timeout);
        if (ed.sys.take_resize()) {
            apply_resize(ed);
            // A prompt or message that waits comes back over the repainted window.
            reshow_message_row(ed);
        }
        // A wait that ran out took as long as the polls that were left.
        if (!ready && refresh_pending) polls_left = 1;
    }
}

namespace {

// While a macro plays, its keys take the place of the keyboard's.
uint8_t fetch_key(Editor& ed) {
    if (ed.macro.macro_playing) return next_macro_key(ed);
    ed.macro.key_from_macro = false;
    return wait_key(ed);
}

} // namespace

uint8_t get_key(Editor& ed) {
    ed.keyboard.idle_refresh_allowed = false;
    return fetch_key(ed);
}

uint8_t get_key_idle(Editor& ed) {
    ed.keyboard.idle_refresh_allowed = true;
    return fetch_key(ed);
}

size_t read_paste(Editor& ed, uint8_t* bytes, size_t count) {
    if (!ed.keyboard.paste_unread) return 0;
    const long n = ed.sys.read_paste(bytes, count);
    if (n > 0) return size_t(n);
    ed.keyboard.paste_unread = false;
    return 0;
}

void drop_paste(Editor& ed) {
    uint8_t scrap[512];
    while (read_paste(ed, scrap, sizeof scrap) > 0) {
    }
}

} // namespace jex
