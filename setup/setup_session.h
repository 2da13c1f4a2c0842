// The state of one JEXSETUP run: the executable's image, where its settings block lies, the
// working copy that the pages edit, and the buffer in which printer and key files are built.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/settings_block.h"
#include "setup/console.h"

namespace jex::setup {

constexpr size_t kFileBufferSize = 1024;

struct SetupSession {
    Console& console;
    std::string exe_name{};
    std::vector<uint8_t> exe_image{}; // the whole executable as read
    size_t block_offset = 0;          // where the settings block starts in exe_image
    ConfigBlock working_block{};
    std::array<uint8_t, kFileBufferSize> file_buffer{}; // JXP and JXK files
};

// The block as shipped, with macro_free 0 (it is recounted before any use): what Restore
// defaults puts back, and whose first seven bytes are the pattern the search looks for.
constexpr ConfigBlock default_block() {
    ConfigBlock block = shipped_settings().config;
    block.macros.set_free_bytes(0);
    return block;
}

} // namespace jex::setup
