// Moving text between files and the text buffer through the 16 KB I/O buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "editor/core/editor.h"

namespace jex {

enum class LoadResult : uint8_t { complete, memory_full, io_failure };

// Where the bytes of a load come from: up to `count` into `bytes`; 0 at the end, -1 an error.
using ByteSource = std::function<long(uint8_t* bytes, size_t count)>;

// Stores the bytes of `read` by the load rules of the mode, as load_file does with a file's
// (the same results and counts), through the I/O buffer. Complete when the bytes ended or a
// 1Ah came.
LoadResult load_bytes(Editor& ed, const ByteSource& read, uint16_t start, uint16_t free_bytes,
                      uint16_t& last_stored, bool* lf_line_ends = nullptr,
                      uint64_t* changed_bytes = nullptr);

// Stores the file's bytes into the free area right after the text before the cursor, never
// more than `free_bytes` and never touching a byte below `start`. `last_stored` is the offset
// of the last byte stored (start - 1 when none was). When `lf_line_ends` is given it tells
// whether the file's first line end was a bare LF (or it had none). When `changed_bytes` is
// given it receives the number of the file's bytes that the load changed or dropped other than
// by the line-end and end-of-file conventions (CR LF, a bare LF, one final 1Ah): in modes N and
// A the bytes that lost bit 7, the block-marker bytes and everything after a 1Ah that is not
// the file's last byte (the rest of the file is read to count it). Mode W counts none.
LoadResult load_file(Editor& ed, uint16_t start, uint16_t free_bytes, uint16_t& last_stored,
                     bool* lf_line_ends = nullptr, uint64_t* changed_bytes = nullptr);
// Reads the active file_name into the text right after the cursor; error 1 or 3 on failure,
// the text unchanged then. Reading into an empty text gives the text the file's line ends.
// Returns the number of the file's bytes the load changed (see load_file); 0 on failure.
uint64_t read_file_at_cursor(Editor& ed);
// When the active file_name names a directory, a device, a FIFO or anything else that is not
// a regular file: says so in the form of an error, sets the silent redraw (so that a playing
// macro ends) and returns true. Nothing may be read from such a name.
bool refuse_non_file(Editor& ed);
// Writes `count` stored bytes from `first` to the active file_name (none: an empty file).
bool save_range(Editor& ed, uint16_t first, uint16_t count);
// The bytes save_range writes (the active text's line ends, the mode's conventions), written
// to the open file `handle`; false when a write failed.
bool write_range(Editor& ed, int handle, uint16_t first, uint16_t count);

// "[ I/O Working ]", highlighted on the message row.
void show_working_message(Editor& ed);

} // namespace jex
