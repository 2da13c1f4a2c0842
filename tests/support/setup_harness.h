// Helpers for the JEXSETUP tests: a temporary directory, fake executables that carry a settings
// block, and in-process runs of JEXSETUP on scripted keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/settings_block.h"

namespace jex::test {

using Bytes = std::vector<uint8_t>;

class TempDir {
  public:
    // In `parent`, or in the system's directory for temporary files.
    explicit TempDir(const std::string& parent = "");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
};

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);

Bytes block_bytes(const ConfigBlock& block);
ConfigBlock shipped_block();

// `before` bytes of filler, the block, then `after` bytes of filler. The filler never holds
// the signature.
Bytes fake_executable(size_t before, size_t after, const ConfigBlock& block = shipped_block());

struct SetupRun {
    std::string output;
    int exit_code;
};

// JEXSETUP on the executable `exe_name` with the keys typed.
SetupRun run_setup(const std::string& exe_name, const std::string& keys);

// The printable form of console output: CR LF as "\n", other control codes as <hex>.
std::string visible(const std::string& output);

} // namespace jex::test
