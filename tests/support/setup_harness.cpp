/*
 * Carries an executable image through a setup run: fake_executable lays a block's bytes between
 * filler, write_file puts the image on disk, run_setup works on it by name, and read_file brings
 * the result back. Trouble making a directory or writing a file is recorded as a test failure
 * without an exception, so the calling test runs on.
 */
#include "tests/support/setup_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "setup/start.h"
#include "tests/support/memory_console.h"

namespace jex::test {

TempDir::TempDir(const std::string& parent) {
    const std::string base =
        parent.empty() ? std::filesystem::temp_directory_path().string() : parent;
    std::string pattern = base + "/jexsetup-test-XXXXXX";
    // mkdtemp writes the unique name over the six X characters in place, so it needs the string's
    // own writable buffer.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temporary directory";
    dir_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

Bytes read_file(const std::string& path) {
    // A missing file and a directory both give an empty vector, the same as an empty file.
    if (!std::filesystem::is_regular_file(path)) return {};
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

// Copies the object's memory as it stands, including any padding and in the host's byte order.
Bytes block_bytes(const ConfigBlock& block) {
    const auto* p = reinterpret_cast<const uint8_t*>(&block);
    return Bytes(p, p + sizeof block);
}

ConfigBlock shipped_block() {
    return shipped_settings().config;
}

Bytes fake_executable(size_t before, size_t after, const ConfigBlock& block) {
    Bytes file;
    // With before = 3 and after = 2 the file is 01 08 0F, the block at offset 3, then A5 A4.
    for (size_t i = 0; i < before; ++i) file.push_back(uint8_t(i * 7 + 1));
    const Bytes b = block_bytes(block);
    file.insert(file.end(), b.begin(), b.end());
    for (size_t i = 0; i < after; ++i) file.push_back(uint8_t(0xA5 ^ i));
    return file;
}

SetupRun run_setup(const std::string& exe_name, const std::string& keys) {
    setup::MemoryConsole console(keys);
    const int code = setup::run_jexsetup(console, exe_name);
    return {console.output, code};
}

std::string visible(const std::string& output) {
    std::string text;
    for (size_t i = 0; i < output.size(); ++i) {
        const uint8_t c = uint8_t(output[i]);
        // Only a full CR LF pair becomes a newline; a lone CR shows as <0D> and a lone LF as <0A>.
        if (c == 0x0D && i + 1 < output.size() && output[i + 1] == 0x0A) {
            text += '\n';
            ++i;
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            text += hex;
        } else {
            text += char(c);
        }
    }
    return text;
}

} // namespace jex::test
