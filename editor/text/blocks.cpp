// Blocks and place markers. The markers are found with raw byte scans (they are never packed),
// and copying and deleting are single block moves inside the text buffer.
#include "editor/text/blocks.h"

#include <cstring>

#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/screen/screen_update.h"
#include "editor/text/cursor_state.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

uint8_t marker_code(const Editor& ed) {
    return ed.cfg.block_marker_code;
}

void finish_block_change(Editor& ed) {
    screen_col_last(ed);
    recount_line_number(ed);
    request_redraw(ed, redraw_all);
}

// The ending of the jumps to the block start and to a place marker.
void finish_jump(Editor& ed) {
    recount_line_number(ed);
    screen_col_last(ed);
    row_middle(ed);
    request_redraw(ed, redraw_all);
}

// Inserts a block marker at the cursor (the marking commands).
void insert_marker(Editor& ed) {
    if (!insert_marker_before(ed, marker_code(ed))) return;
    screen_col_right(ed);
    request_redraw(ed, redraw_all);
}

// The content of a block that lies wholly on one side of the cursor, copied to just after the
// cursor. False when an error was set.
bool copy_block_content(Editor& ed) {
    BlockLocation b = locate_block(ed);
    if (!b.complete()) {
        set_error(ed, error_general);
        return false;
    }
    uint16_t n = uint16_t(b.second - b.first - 1);
    if (n == 0) return true;
    // One free byte must stay; packing may make room and moves the block.
    if (uint32_t(free_space(ed)) < uint32_t(n) + 1) {
        pack_spaces(ed);
        b = locate_block(ed);
        n = uint16_t(b.second - b.first - 1);
        if (uint32_t(free_space(ed)) < uint32_t(n) + 1) {
            set_error(ed, error_out_of_memory);
            return false;
        }
    }
    copy_to_after(ed, uint16_t(b.first + 1), n);
    finish_block_change(ed);
    return true;
}

} // namespace

BlockLocation locate_block(const Editor& ed) {
    const FileState& f = ed.active;
    const uint8_t m = marker_code(ed);
    BlockLocation b;
    int found = 0;
    auto take = [&](uint16_t offset) {
        if (found == 0) {
            b.first = offset;
            b.first_found = true;
        } else {
            b.second = offset;
            b.second_found = true;
        }
        ++found;
    };
    ScanResult s = scan_forward(ed, f.text_start, count_before(ed), m);
    while (s.found && found < 2) {
        take(uint16_t(s.position - 1));
        if (found < 2) s = scan_forward(ed, s.position, s.left, m);
    }
    b.first_after = found == 0;
    b.around = found == 1;
    if (found < 2) {
        s = scan_forward(ed, f.after_start, count_after(ed), m);
        while (s.found && found < 2) {
            take(uint16_t(s.position - 1));
            if (found < 2) s = scan_forward(ed, s.position, s.left, m);
        }
    }
    return b;
}

void remove_markers_before(Editor& ed) {
    remove_all_before(ed, marker_code(ed), false);
}
void remove_markers_before_but_first(Editor& ed) {
    remove_all_before(ed, marker_code(ed), true);
}
void remove_markers_after(Editor& ed) {
    remove_all_after(ed, marker_code(ed), false);
}
void remove_markers_after_but_last(Editor& ed) {
    remove_all_after(ed, marker_code(ed), true);
}

void mark_begin(Editor& ed) {
    remove_markers_before(ed);
    remove_markers_after_but_last(ed);
    insert_marker(ed);
}

void mark_end(Editor& ed) {
    const BlockLocation b = locate_block(ed);
    if (!b.first_found || b.first_after) {
        set_error(ed, error_general);
        return;
    }
    remove_markers_before_but_first(ed);
    remove_markers_after(ed);
    insert_marker(ed);
}

void unmark_block(Editor& ed) {
    remove_markers_before(ed);
    remove_markers_after(ed);
    request_redraw(ed, redraw_all);
}

void delete_block(Editor& ed) {
    const BlockLocation b = locate_block(ed);
    if (!b.both()) {
        set_error(ed, error_general);
        return;
    }
    // The markers go with the block. A block around the cursor leaves the part after the
    // cursor just below after_start, where undelete finds it.
    delete_stored_range(ed, b.first, b.second);
    finish_block_change(ed);
}

void copy_block(Editor& ed) {
    copy_block_content(ed);
}

void move_block(Editor& ed) {
    if (copy_block_content(ed)) delete_block(ed);
}

void go_to_block_start(Editor& ed) {
    const BlockLocation b = locate_block(ed);
    if (!b.first_found) {
        set_error(ed, error_general);
        return;
    }
    if (b.first_after)
        move_cursor_forward_to(ed, b.first);
    else
        move_cursor_back_to(ed, uint16_t(b.first + 1));
    finish_jump(ed);
}

void next_place_marker(Editor& ed) {
    const FileState& f = ed.active;
    ScanResult s = scan_forward(ed, f.after_start, count_after(ed), kPlaceMarker);
    if (s.found) {
        move_cursor_forward_to(ed, uint16_t(s.position - 1));
    } else {
        s = scan_forward(ed, f.text_start, count_before(ed), kPlaceMarker);
        if (!s.found) {
            set_error(ed, error_general);
            return;
        }
        move_cursor_back_to(ed, s.position);
    }
    finish_jump(ed);
}

} // namespace jex
