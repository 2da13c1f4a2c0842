// The command loop, the table lookup and the prefix commands.
#include "editor/core/command_loop.h"

#include "editor/core/error_display.h"
#include "editor/core/key_translations.h"
#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/macro/macro_keys.h"
#include "editor/screen/display.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"

namespace jex {

namespace {

constexpr uint8_t kStatusRow = 0;
constexpr int kPrefixWordLength = 3;

} // namespace

Command lookup(const CommandTable& table, uint8_t key) {
    const uint8_t last = table.last_entry[key];
    return last != 0 ? table.entries[last - 1].command : table.default_command;
}

void dispatch(Editor& ed, const CommandTable& table, uint8_t key) {
    const Command command = lookup(table, key);
    ed.key = key;
    command(ed);
}

void abort_to_command_level(Editor&) {
    throw AbortToCommandLevel{};
}

uint8_t read_prefixed_key(Editor& ed, const char word[3]) {
    const bool at_end = status_words_at_end(ed);
    const uint8_t col = status_word_column(ed, kPrefixWordLength);
    if (at_end) {
        show_status_word(ed, word, kPrefixWordLength);
    } else {
        move_to(ed, kStatusRow, col);
        highlight_on(ed);
        put_chars(ed, reinterpret_cast<const uint8_t*>(word), kPrefixWordLength);
        put_blanks(ed, 9);
    }
    // The cursor waits right after the word.
    move_to(ed, kStatusRow, uint8_t(col + kPrefixWordLength));
    cursor_to_output(ed);
    const uint8_t key = get_key(ed);
    if (at_end) {
        clear_status_word(ed, kPrefixWordLength);
    } else {
        move_to(ed, kStatusRow, col);
        put_blanks(ed, 4);
        highlight_off(ed);
    }
    return key;
}

void q_prefix(Editor& ed) {
    const uint8_t key = to_arrows_h(to_control(read_prefixed_key(ed, " ^Q")));
    dispatch(ed, *ed.q_table, key);
}

void o_prefix(Editor& ed) {
    const uint8_t key = to_up_only(to_control(read_prefixed_key(ed, " ^O")));
    dispatch(ed, *ed.o_table, key);
}

void k_prefix(Editor& ed) {
    const uint8_t key = to_control(read_prefixed_key(ed, " ^K"));
    dispatch(ed, *ed.k_table, key);
}

void esc_prefix(Editor& ed) {
    const uint8_t key = to_upper(to_arrows_h(read_prefixed_key(ed, "ESC")));
    if (key == kEsc) {
        alt_prefix(ed);
    } else if (key >= '0' && key <= '9') {
        // A digit from a macro is a label; typed, it plays that stored key.
        if (!ed.macro.key_from_macro) use_key(ed, key - '0');
    } else if (key == 'Y') {
        // Refused here, since through the ^K table it would delete the block.
        set_error(ed, error_invalid_key);
    } else {
        dispatch(ed, *ed.esc_table, key);
    }
}

void alt_prefix(Editor& ed) {
    const uint8_t key = to_letter(read_prefixed_key(ed, "Alt"));
    dispatch(ed, *ed.alt_table, key);
}

void do_nothing(Editor&) {}

void invalid_key(Editor& ed) {
    set_error(ed, error_invalid_key);
}

void esc_default(Editor& ed) {
    dispatch(ed, *ed.k_table, to_control(ed.key));
}

void command_loop(Editor& ed) {
    for (;;) {
        try {
            // The restart point: prompts and messages may have written over the top row.
            redraw_top_line(ed);
            for (;;) {
                settle_view(ed);
                update_screen(ed);
                place_cursor(ed);
                ed.prompt.open_prompt = nullptr; // every prompt has had its answer
                ed.prompt.open_error = false;
                ed.prompt.open_screen = nullptr;
                // Told between two keys typed, never in the middle of a macro's.
                if (ed.line_split_notice_due && !ed.macro.macro_playing) {
                    ed.line_split_notice_due = false;
                    show_notice(ed, "Line Split at Column 255");
                    continue; // the screen as it is now, then the next key
                }
                const uint8_t key = get_key_idle(ed);
                ed.error = error_none;
                ed.redraw.redraw_level = redraw_none;
                dispatch(ed, ed.main_table, to_arrows(key));
                if (ed.error != error_none) show_error(ed);
            }
        } catch (const AbortToCommandLevel&) {
            ed.error = error_none;
        }
    }
}

} // namespace jex
