// The ^K file commands.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

void save_file_record(Editor& ed);
void restore_file_record(Editor& ed);

// Tells the user, in the form of an error message, that a load changed `count` of the file's
// bytes (8-bit or control bytes, or the bytes after an end-of-file byte).
void show_changed_bytes(Editor& ed, uint64_t count);

void directory(Editor& ed);     // ^KF
void erase_file(Editor& ed);    // ^KE
void read_file(Editor& ed);     // ^KR
void save_file(Editor& ed);     // ^KS
void write_block(Editor& ed);   // ^KW
void rename_work(Editor& ed);   // ^KN
void load_new_file(Editor& ed); // ^KL

} // namespace jex
