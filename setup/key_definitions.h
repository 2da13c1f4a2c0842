// The key definitions page: list, define and clear the ten macro keys, and move them to and
// from a JXK file.
#pragma once

#include "setup/setup_session.h"

namespace jex::setup {

// JXK file: the bytes 02h 60h, then the ten definitions as stored in the block.
constexpr size_t kKeyFileHeader = 2;
constexpr size_t kKeyFileSize = kKeyFileHeader + kMacroDefsSize;

// Keys typed into one definition here: one fewer than a stored key can hold.
constexpr int kTypedKeysMax = kMacroMaxLength - 1;

void key_definitions_page(SetupSession& session);
void list_keys(Console& console, MacroKeyArea& area);
void define_key(Console& console, MacroKeyArea& area, int key);
void read_key_file(SetupSession& session);
void write_key_file(SetupSession& session);

} // namespace jex::setup
