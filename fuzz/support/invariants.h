// Checks of the editor's state for the fuzz targets and the soak: the text buffer's invariants,
// which hold at every moment the editor can look at the keyboard, and the cursor state, which
// settle_view makes exact before every command. A failed check says what failed and aborts, so
// that the fuzzer keeps the input that led there.
#pragma once

#include "editor/core/editor.h"

namespace jex::fuzz {

// Ends the process with the message: an invariant did not hold.
[[noreturn]] void fail(const char* what);
inline void require(bool holds, const char* what) {
    if (!holds) fail(what);
}

// The layout of one text's buffer: its offsets, its boundary bytes. With `bytes`, also every
// stored byte (tests/support/buffer_invariants.h).
void check_buffer(const Editor& ed, const FileState& f, bool bytes = true);
// Both texts' buffers.
void check_buffers(const Editor& ed, bool bytes = true);
// The active text's cursor state as settle_view leaves it. With `full`, also line_number,
// counted afresh over the whole text before the cursor.
void check_cursor(const Editor& ed, bool full = true);

// The column of the cursor, counted afresh: 1-based, tabs expanded by tab_spacing; 0 when
// the line before the cursor is longer than a line may be.
int column_counted(const Editor& ed);

} // namespace jex::fuzz
