// Blocks and place markers. Block markers (bytes equal to block_marker_code) and place markers
// (1Ah) are ordinary bytes in the text, so they move with every edit and nothing else records
// where the block is.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

// Where the first two block markers lie, in the current layout of the text buffer: valid only
// until the cursor moves or the text changes.
struct BlockLocation {
    uint16_t first = 0;        // offset of the first marker (when first_found)
    uint16_t second = 0;       // offset of the second marker (when second_found)
    bool first_found = false;  // a first marker was found
    bool second_found = false; // a second marker was found
    bool first_after = false;  // no marker lies before the cursor
    bool around = false;       // exactly one marker before the cursor, the second looked for
                               // after it (with both found: the cursor is inside the block)

    bool both() const { return first_found && second_found; }
    // Both markers on the same side of the cursor, the block's content between them.
    bool complete() const { return both() && !around; }
};

BlockLocation locate_block(const Editor& ed);

// Marker removal: each slides the neighbouring text over the removed markers, keeping the
// order of the bytes, and changes the text on one side of the cursor only.
void remove_markers_before(Editor& ed);
void remove_markers_before_but_first(Editor& ed);
void remove_markers_after(Editor& ed);
void remove_markers_after_but_last(Editor& ed);

// Commands.
void mark_begin(Editor& ed);        // ^KB
void mark_end(Editor& ed);          // ^KK, ESC T
void unmark_block(Editor& ed);      // ^KU
void copy_block(Editor& ed);        // ^KC
void move_block(Editor& ed);        // ^KV
void delete_block(Editor& ed);      // ^KY, ESC D
void go_to_block_start(Editor& ed); // ^QB
void next_place_marker(Editor& ed); // ^QP

} // namespace jex
