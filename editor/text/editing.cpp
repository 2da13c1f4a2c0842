// Insertion, deletion and undelete at the cursor. Deleted bytes stay in the gap just below
// after_start (the undelete history); undeleting moves after_start back over them.
#include "editor/text/editing.h"

#include "editor/core/command_loop.h"
#include "editor/core/error_display.h"
#include "editor/core/key_translations.h"
#include "editor/core/prompts.h"
#include "editor/format/margins.h"
#include "editor/format/word_wrap.h"
#include "editor/screen/display.h"
#include "editor/screen/screen_update.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/cursor_state.h"
#include "editor/text/line_undelete.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr int kDeleteLimit = 255; // single deletions per phase of a word deletion

bool insert_mode(const Editor& ed) {
    return ed.cfg.default_insert != kNo;
}

bool separator_or_punctuation(const Editor& ed, uint8_t c) {
    return is_separator(ed, c) || is_punctuation(c);
}

// In overwrite mode the character after the cursor gives way to the one just inserted; the
// echo already shows the result, so that deletion adds no redraw of its own. At the right edge
// the view is about to shift: in either mode the other lines follow when the user pauses.
void overwrite_step(Editor& ed) {
    if (ed.cfg.screen_columns == ed.active.cursor_screen_col) request_shift_refresh(ed);
    if (insert_mode(ed)) {
        request_redraw(ed, redraw_line);
        return;
    }
    const uint8_t next = peek_after(ed);
    if (next == kCR) return; // typing at a line end extends the line
    if (next == kTab) request_redraw(ed, redraw_line);
    const uint8_t level = ed.redraw.redraw_level;
    delete_right(ed);
    ed.redraw.redraw_level = level;
}

// insert_character from the left-margin fill on: also the way control codes from ^P go in.
void insert_from_margin(Editor& ed, uint8_t k) {
    if (ed.active.cursor_col < ed.active.left_margin) {
        fill_to_left_margin(ed);
        request_redraw(ed, redraw_line);
    }
    if (k >= 0x20 && k <= 0x7E)
        echo_char(ed, k);
    else
        request_redraw(ed, redraw_line);
    if (!insert_before(ed, k)) return;
    screen_col_right(ed);
    overwrite_step(ed);
    if (k != ' ') word_wrap(ed);
}

bool new_line_inserted(Editor& ed) {
    FileState& f = ed.active;
    // On the last row the line end scrolls the cursor's row up as it is shown: a redraw still
    // owed to it (by an earlier scroll of the same command) is drawn first.
    if (f.cursor_row >= ed.cfg.screen_lines) draw_line_left_behind(ed);
    if (f.horizontal_shift != 0) request_shift_refresh(ed);
    if (!insert_before(ed, kCR)) return false;
    if (f.cursor_row >= ed.cfg.screen_lines) {
        scroll_window_up(ed);
        // The scroll moved the line as it was drawn: redrawn, unless it lost nothing to the
        // new line and kept its end. A line end put at the end of the text gives the line a
        // hard return, and its mark, that the text's last line does not show.
        if (peek_after(ed) != kCR || count_after(ed) == 0) request_redraw(ed, redraw_rest);
    } else {
        request_redraw(ed, redraw_rest);
    }
    line_down(ed);
    screen_col_first(ed);
    f.cursor_col = 1;
    return true;
}

void cr_once(Editor& ed) {
    if (insert_mode(ed)) {
        new_line(ed);
        return;
    }
    line_end(ed);
    if (ed.active.file_mode != 'N') {
        // The line is ended by a hard return: blanks before it go.
        while (peek_before(ed) == ' ') {
            if (!delete_left(ed)) break;
        }
    }
    place_cursor(ed);
    if (count_after(ed) == 0) {
        draw_cursor_line(ed);
        new_line(ed);
        return;
    }
    // The shift goes back for the line the cursor comes to.
    const bool shifted = ed.active.horizontal_shift != 0;
    cursor_right(ed);
    if (shifted) request_shift_refresh(ed);
}

// Word deletion, its last phase: the blanks and punctuation after the word.
void delete_separators(Editor& ed, bool line_ends_too) {
    for (int i = 0; i < kDeleteLimit; ++i) {
        const uint8_t c = peek_after(ed);
        if (!separator_or_punctuation(ed, c)) return;
        if (c == kCR && !line_ends_too) return;
        if (!delete_right(ed)) return;
    }
}

// Word deletion from its second step: the rest of the word, and after a whole word the
// separators behind it.
void delete_word_from_word(Editor& ed, bool line_ends_too) {
    if (!separator_or_punctuation(ed, peek_after(ed))) {
        for (int i = 0; i < kDeleteLimit; ++i) {
            if (separator_or_punctuation(ed, peek_after(ed))) break;
            if (!delete_right(ed)) break;
        }
        const bool whole_word =
            count_before(ed) == 0 || separator_or_punctuation(ed, peek_before(ed));
        if (!whole_word) return;
    }
    delete_separators(ed, line_ends_too);
}

} // namespace

void insert_character(Editor& ed, uint8_t k) {
    if (k < 0x20 || k >= 0x80) {
        set_error(ed, error_invalid_key);
        return;
    }
    insert_from_margin(ed, k);
}

void type_character(Editor& ed) {
    insert_character(ed, ed.key);
}

void insert_code(Editor& ed) {
    const uint8_t k = to_control(read_prefixed_key(ed, " ^P"));
    if (k == ' ') return;
    if ((k > 0x20 && k != 0x7F) || k == ed.cfg.block_marker_code) {
        set_error(ed, error_invalid_key);
        return;
    }
    switch (k) {
    case kTab: insert_tab_char(ed); return;
    case kCR: new_line(ed); return;
    case kPlaceMarker:
        if (!insert_marker_before(ed, kPlaceMarker)) return;
        screen_col_right(ed);
        request_redraw(ed, redraw_line);
        return;
    default: insert_from_margin(ed, k); return;
    }
}

void insert_tab_char(Editor& ed) {
    if (!insert_before(ed, kTab)) return;
    request_redraw(ed, redraw_line);
    overwrite_step(ed);
    FileState& f = ed.active;
    // The view shifts when the tab takes the cursor past the right edge (the column after the
    // tab is the one screen_col_tab would give).
    if (((f.cursor_screen_col - 1) | ed.cfg.tab_spacing) + 2 > ed.cfg.screen_columns)
        request_shift_refresh(ed);
    screen_col_tab(ed);
}

void cr_key(Editor& ed) {
    cr_once(ed);
    if (ed.active.double_spacing != kNo) cr_once(ed);
}

void new_line(Editor& ed) {
    new_line_inserted(ed);
}

void new_line_with_spacing(Editor& ed) {
    if (!new_line_inserted(ed)) return;
    if (ed.active.double_spacing == kNo) return;
    // The extra line holds one blank, so it ends in a soft return.
    if (!insert_before(ed, ' ')) return;
    new_line_inserted(ed);
}

void insert_line_end_after(Editor& ed) {
    if (insert_after(ed, kCR) && ed.active.double_spacing != kNo) {
        if (insert_after(ed, ' ')) insert_after(ed, kCR);
    }
    request_redraw(ed, redraw_rest);
}

bool delete_right(Editor& ed) {
    if (count_after(ed) == 0) return false;
    request_redraw(ed, redraw_line);
    if (delete_after(ed) == kCR) request_redraw(ed, redraw_rest);
    return true;
}

bool delete_left(Editor& ed) {
    if (!cursor_left(ed).moved) return false;
    return delete_right(ed);
}

void delete_right_command(Editor& ed) {
    delete_right(ed);
}

void delete_left_command(Editor& ed) {
    delete_left(ed);
}

void delete_word(Editor& ed) {
    if (peek_after(ed) == kCR) {
        delete_right(ed); // join the next line, then the blanks that begin it
        delete_separators(ed, false);
        return;
    }
    delete_word_from_word(ed, false);
}

void delete_word_all(Editor& ed) {
    delete_word_from_word(ed, true);
}

namespace {

// Drops the rest of the cursor's line, its CR kept; false where the cursor is at the text's end.
bool drop_to_line_end(Editor& ed) {
    const LineStartResult next = find_line_start_forward(ed, 1);
    if (next.kind == LineStart::at_end) return false;
    FileState& f = ed.active;
    uint16_t line_end_at; // the CR that stays, or one past the text
    if (next.kind == LineStart::found)
        line_end_at = uint16_t(next.position - 1);
    else
        line_end_at = f.text()[f.text_end] == kCR ? f.text_end : uint16_t(f.text_end + 1);
    drop_text_after(ed, line_end_at);
    request_redraw(ed, redraw_line);
    return true;
}

} // namespace

void delete_to_line_end(Editor& ed) {
    const uint16_t deleted_from = ed.active.after_start;
    if (drop_to_line_end(ed)) note_deleted_line(ed, deleted_from);
}

void delete_line(Editor& ed) {
    line_start(ed);
    const uint16_t deleted_from = ed.active.after_start;
    drop_to_line_end(ed);
    delete_right(ed);
    note_deleted_line(ed, deleted_from); // the whole line with its CR
}

void delete_to_line_start(Editor& ed) {
    FileState& f = ed.active;
    const uint16_t old_after_start = f.after_start;
    line_start(ed);
    const uint16_t deleted_from = f.after_start;
    // A CR below the deleted part marks where it begins in the history.
    if (open_history_slot(ed)) f.text()[f.after_start - 1] = kCR;
    drop_text_after(ed, old_after_start);
    note_deleted_line(ed, deleted_from);
    request_redraw(ed, redraw_line);
}

void undelete_char(Editor& ed) {
    if (free_space(ed) == 0) return;
    FileState& f = ed.active;
    restore_after(ed, 1);
    request_redraw(ed, f.text()[f.after_start] == kCR ? redraw_rest : redraw_line);
}

void undelete_line(Editor& ed) {
    // Exactly the text the last line deletion removed, or nothing and the bell.
    if (!restore_deleted_line(ed)) {
        ring_bell(ed);
        return;
    }
    request_redraw(ed, redraw_rest);
}

} // namespace jex
