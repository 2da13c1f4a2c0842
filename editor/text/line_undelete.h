// The line undelete record: the text the last line deletion removed stays in the free area,
// and ^QU brings exactly that text back at the cursor while its bytes are intact there.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

// Records the bytes from `start` up to after_start as the text a line deletion just removed.
// A deletion that removed nothing leaves the earlier record as it was.
void note_deleted_line(Editor& ed, uint16_t start);

// Puts the recorded text back after the cursor (the cursor stays before it) and forgets the
// record. False, with nothing changed, when there is no record or its bytes no longer lie
// intact in the free area.
bool restore_deleted_line(Editor& ed);

// The free area's bytes from `first` up to after_start moved one byte down (the history made
// room for one more byte): a record that lay wholly among them moves with them.
void deleted_line_moved_down(FileState& f, uint16_t first);

} // namespace jex
