// Reading and writing whole files for JEXSETUP: the executable and the JXP and JXK files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/posix/file_calls.h"

namespace jex::setup {

// Opens a regular file for reading; -1 when it cannot be opened or is not a regular file. The
// open never waits (a pipe without a writer would keep it waiting), and a pipe or a device,
// whose reads could wait for ever, is refused. `missing` tells whether no file has the name.
int open_regular_file(const std::string& name, bool& missing);

// Reads at most `capacity` bytes from the start of the regular file; nullopt when it cannot be
// opened or read.
std::optional<size_t> read_file_start(const std::string& name, uint8_t* buffer, size_t capacity);

// Replaces the file's contents by `count` bytes without ever leaving it half-written: the bytes
// go to a temporary file in the same directory, which is flushed and then renamed over the old
// one. An existing file keeps its permission bits (and, where allowed, its owner); a new one is
// created as a plain file would be. A name that is a symbolic link writes the file it points to;
// a name that is not a regular file (a device, a pipe) is written directly, never waiting for
// a reader. A file that may not be written (read-only) and a name that cannot be looked up (a
// loop of links) are refused, not replaced. On any failure the old file is left as it was and
// false is returned. The writes, the flush and the rename go through `calls`.
bool write_file_safely(const std::string& name, const uint8_t* bytes, size_t count,
                       const FileCalls& calls = FileCalls{});

} // namespace jex::setup
