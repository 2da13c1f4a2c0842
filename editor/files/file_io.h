// Moving text between files and the text buffer through the 16 KB I/O buffer.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

enum class LoadResult : uint8_t { complete, memory_full, io_failure };

// Stores the file's bytes into the free area right after the text before the cursor, never
// more than `free_bytes` and never touching a byte below `start`. `last_stored` is the offset
// of the last byte stored (start - 1 when none was). When `lf_line_ends` is given it tells
// whether the file's first line end was a bare LF (or it had none).
LoadResult load_file(Editor& ed, uint16_t start, uint16_t free_bytes, uint16_t& last_stored,
                     bool* lf_line_ends = nullptr);
// Reads the active file_name into the text right after the cursor; error 1 or 3 on failure,
// the text unchanged then. Reading into an empty text gives the text the file's line ends.
void read_file_at_cursor(Editor& ed);
// Writes `count` stored bytes from `first` to the active file_name.
bool save_range(Editor& ed, uint16_t first, uint16_t count);
// The bytes save_range writes (the active text's line ends, the mode's conventions), written
// to the open file `handle`; false when a write failed.
bool write_range(Editor& ed, int handle, uint16_t first, uint16_t count);

// "[ I/O Working ]", highlighted on the message row.
void show_working_message(Editor& ed);

} // namespace jex
