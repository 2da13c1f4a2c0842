// Word wrap: a word typed past the right margin is carried to a new line that starts at the
// left margin. The line breaks after its last blank or right after a hyphen.
#include "editor/format/word_wrap.h"

#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/format/margins.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/cursor_state.h"
#include "editor/text/editing.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr uint8_t kNoMargin = 1;

void cannot_reformat(Editor& ed) {
    set_error(ed, error_cannot_reformat);
}

} // namespace

void word_wrap(Editor& ed) {
    FileState& f = ed.active;
    if (f.right_margin == kNoMargin) return;
    // cursor_col still holds the column of the typed character.
    if (f.cursor_col < 255) ++f.cursor_col;
    if (!past_right_margin(ed)) return;

    // Back to the break, counting in n the characters passed.
    int n = 0;
    bool after_hyphen = false;
    for (;;) {
        ++n;
        if (!cursor_left(ed).moved) {
            if (ed.error == error_none) cannot_reformat(ed);
            return;
        }
        --f.cursor_col;
        if (peek_before(ed) == kCR) {
            cannot_reformat(ed); // the word reaches back to the line start
            return;
        }
        if (peek_before(ed) == '-') {
            if (is_blank(peek_after(ed))) break;
            // The break goes right after the hyphen, which gets a blank behind it.
            if (!insert_before(ed, ' ')) return;
            screen_col_right(ed);
            ++n;
            after_hyphen = true;
            break;
        }
        if (is_blank(peek_after(ed))) break;
    }
    if (!after_hyphen) {
        cursor_right(ed); // past the blank: the blanks stay at the end of the line
        ++f.cursor_col;
    }
    if (f.cursor_col <= f.left_margin) {
        cannot_reformat(ed); // no room to break right of the left margin
        return;
    }
    new_line_with_spacing(ed);
    indent_to_left_margin(ed);
    for (int i = 0; i < n - 1; ++i) cursor_right(ed);
}

} // namespace jex
