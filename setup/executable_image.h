// The JEX executable as JEXSETUP holds it: the whole file in memory, the settings block found
// in it by its signature, and the file written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jex::setup {

enum class LoadResult { loaded, memory_error, not_found, read_error };

// Reads the whole file into `image`. No file under the name is not_found; a file that may not
// be read, is not a regular file, cannot be read to its end, or is shorter than one settings
// block is a read error.
LoadResult load_executable(const std::string& name, std::vector<uint8_t>& image);

// The first position at which the signature and version bytes start a whole block inside the
// image; nullopt when there is none.
std::optional<size_t> find_settings_block(const std::vector<uint8_t>& image);

// Rewrites the file with the image, safely; false when it could not be written.
bool write_executable(const std::string& name, const std::vector<uint8_t>& image);

} // namespace jex::setup
