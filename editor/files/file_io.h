// Moving text between files and the text buffer through the 16 KB I/O buffer.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

enum class LoadResult : uint8_t { complete, memory_full, io_failure };

// Stores the file's bytes into the free area right after the text before the cursor.
LoadResult load_file(Editor& ed, uint16_t start, uint16_t free_bytes, uint16_t& last_stored);
// Reads the active file_name into the text right after the cursor; error 1 or 3 on failure.
void read_file_at_cursor(Editor& ed);
// Writes `count` stored bytes from `first` to the active file_name.
bool save_range(Editor& ed, uint16_t first, uint16_t count);

}  // namespace jex
