// The margins in force: the measure of a line against them, the fill up to the left margin,
// and the commands that set, release and restore them.
#include "editor/format/margins.h"

#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/screen/display.h"
#include "editor/screen/ruler.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/cursor_state.h"
#include "editor/text/editing.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr uint8_t kNoMargin = 1;

bool is_control(uint8_t c) {
    return is_control_character(c);
}

void insert_blanks(Editor& ed, int count) {
    for (int i = 0; i < count; ++i) {
        if (!insert_before(ed, ' ')) return;
        screen_col_right(ed);
    }
}

bool document_mode(Editor& ed) {
    if (ed.active.file_mode != 'N') return true;
    set_error(ed, error_general);
    return false;
}

bool margins_released(const Editor& ed) {
    return ed.active.held_right_margin != kNoMargin;
}

// Asks for a column; an empty reply keeps the cursor's column.
NumberResult ask_column(Editor& ed) {
    show_prompt(ed, "Column: ");
    return read_number(ed, ed.active.cursor_col);
}

void margins_changed(Editor& ed) {
    redraw_ruler(ed);
    redraw_top_line(ed);
}

// One margin of ^OX: a margin in force is held and switched off, or the held one comes back.
void release_or_restore(uint8_t& in_force, uint8_t& held) {
    if (in_force != kNoMargin) {
        held = in_force;
        in_force = kNoMargin;
    } else {
        in_force = held;
        held = kNoMargin;
    }
}

} // namespace

namespace {

// The control characters on the cursor's line before the cursor, and whether the line's start
// was found (none are counted on a line whose start is not).
struct ControlsBefore {
    unsigned count = 0;
    bool line_found = false;
};

ControlsBefore controls_before_cursor(const Editor& ed) {
    const FileState& f = ed.active;
    ControlsBefore c;
    const LineStartResult start = find_line_start_back(ed, 1);
    if (start.kind == LineStart::found) {
        c.line_found = true;
        const uint8_t* t = f.text();
        for (uint32_t i = start.position; i <= f.before_end; ++i)
            if (is_control(t[i])) ++c.count;
    }
    return c;
}

uint8_t control_count_of(const Editor& ed, unsigned before) {
    const unsigned n = before + (is_control(peek_after(ed)) ? 1 : 0);
    return uint8_t(n < 255 ? n : 255);
}

bool past_right_margin_with(const Editor& ed, uint8_t controls) {
    return ed.active.cursor_col > right_margin_limit(ed, controls);
}

} // namespace

uint8_t control_count(const Editor& ed) {
    return control_count_of(ed, controls_before_cursor(ed).count);
}

bool past_right_margin(const Editor& ed) {
    // Control characters only move the limit right: a column within the margin is within it
    // whatever the line holds, and the line need not be read.
    if (ed.active.cursor_col <= right_margin_limit(ed, 0)) return false;
    return past_right_margin_with(ed, control_count(ed));
}

bool past_right_margin(const Editor& ed, KeptControls& kept) {
    const FileState& f = ed.active;
    const uint16_t before_end = f.before_end;
    // One byte more before the cursor, and not a line end: the text before it is as it was
    // (packing spaces to make room shortens it), so only that byte is new.
    if (kept.known && before_end == uint16_t(kept.before_end + 1) && f.text()[before_end] != kCR) {
        if (kept.line_found && is_control(f.text()[before_end])) ++kept.count;
    } else {
        const ControlsBefore c = controls_before_cursor(ed);
        kept.count = c.count;
        kept.line_found = c.line_found;
    }
    kept.known = true;
    kept.before_end = before_end;
    return past_right_margin_with(ed, control_count_of(ed, kept.count));
}

void indent_to_left_margin(Editor& ed) {
    insert_blanks(ed, ed.active.left_margin - 1);
}

void fill_to_left_margin(Editor& ed) {
    const int missing = go_to_column(ed, ed.active.left_margin);
    if (missing <= 0) return;
    request_redraw(ed, redraw_line);
    insert_blanks(ed, missing);
}

void set_left_margin(Editor& ed) {
    if (!document_mode(ed)) return;
    if (margins_released(ed)) margin_release(ed);
    const NumberResult reply = ask_column(ed);
    if (!reply.ok || reply.value < 1 || reply.value >= ed.active.right_margin) {
        set_error(ed, error_general);
        return;
    }
    ed.active.left_margin = reply.value;
    margins_changed(ed);
}

void set_right_margin(Editor& ed) {
    if (!document_mode(ed)) return;
    if (margins_released(ed)) margin_release(ed);
    const NumberResult reply = ask_column(ed);
    if (!reply.ok || reply.value < 1) {
        set_error(ed, error_general);
        return;
    }
    FileState& f = ed.active;
    if (f.left_margin >= reply.value) f.left_margin = kNoMargin;
    f.right_margin = reply.value;
    margins_changed(ed);
}

void margin_release(Editor& ed) {
    FileState& f = ed.active;
    release_or_restore(f.left_margin, f.held_left_margin);
    release_or_restore(f.right_margin, f.held_right_margin);
    show_margin_release_flag(ed);
    redraw_ruler(ed);
}

} // namespace jex
