// The directory listing's matching of DOS patterns and its 15-column entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace jex {

// DOS wildcard matching: "*" and "?" in the name part and the extension, letters in either
// case; "*.*" matches every name, with or without a dot. A name that begins with "." matches
// only a pattern whose name part begins with ".".
bool dos_pattern_match(const std::string& pattern, const std::string& name);

// The name part padded to 8 characters, ".", the extension padded to 3, then 3 blanks. A part
// too long for its field keeps what fits and ends in "~", so the grid is kept.
constexpr int kDirectoryEntryWidth = 15;
std::array<uint8_t, kDirectoryEntryWidth> directory_entry(const std::string& name);

} // namespace jex
