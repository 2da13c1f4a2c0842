// The text buffer's invariants, which hold at every moment the editor can look at the keyboard:
// its offsets, its boundary bytes and every stored byte. The fuzz targets and the in-process
// test driver (EditorRun, at every key poll) check them with this one copy.
#pragma once

#include "editor/core/editor.h"

namespace jex::test {

// The first invariant one text's buffer breaks, in words, or nullptr when it holds them all (or
// has no store yet). With `bytes`, also every stored byte: a 7-bit character, or a packed one
// (20h-7Fh with bit 7 set).
const char* broken_buffer_invariant(const FileState& f, bool bytes = true);

} // namespace jex::test
