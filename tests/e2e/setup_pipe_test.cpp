// build/jexsetup patching a copy of build/jex, driven through a pipe (standard input is not a
// terminal, so the keys are taken byte by byte as they come).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/settings_block.h"
#include "config/version.h"

namespace jex::e2e {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Finished {
    int exit_code = -1;
    std::string output;
};

// Runs the program with `input` as its standard input (a file, read as from a pipe) and
// its standard output collected; waits for it to end.
Finished run(const std::vector<std::string>& args, const std::string& input, const fs::path& dir) {
    const fs::path in_path = dir / "stdin", out_path = dir / "stdout";
    std::ofstream(in_path, std::ios::binary) << input;
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(in_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Finished f;
    f.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes out = read_bytes(out_path);
    f.output.assign(out.begin(), out.end());
    return f;
}

size_t block_offset(const Bytes& exe) {
    const uint8_t signature[kSignatureLength] = {'J', 'E', 'X', 'C', 'F', 0x01, 0x10};
    for (size_t i = 0; i + sizeof(ConfigBlock) <= exe.size(); ++i)
        if (std::memcmp(&exe[i], signature, kSignatureLength) == 0) return i;
    ADD_FAILURE() << "no settings block";
    return 0;
}

class SetupPipe : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("jexsetup-e2e-" + std::to_string(getpid()));
        fs::create_directories(dir);
        copy = dir / "jex";
        fs::copy_file(JEX_BINARY, copy, fs::copy_options::overwrite_existing);
        original = read_bytes(copy);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir, copy;
    Bytes original;
};

TEST_F(SetupPipe, ChangesAnOptionSavesAndThePatchedEditorStillRuns) {
    // Option page: keep three values, "Default ruler on" Y, "Left margin col" 5, keep the rest.
    const std::string keys = "o\r\r\rY\r\r5\r" + std::string(20, '\r') + "\x1bS";
    const Finished setup = run({JEXSETUP_BINARY, copy.string()}, keys, dir);
    EXPECT_EQ(setup.exit_code, 0);
    EXPECT_TRUE(setup.output.starts_with("\r\nJEX " JEX_VERSION " INSTALL (01/88)\r\n"))
        << setup.output;
    EXPECT_NE(setup.output.find("\r\nDefault ruler on:  N :Y\r\n"), std::string::npos);
    EXPECT_TRUE(setup.output.ends_with("Choose option or <H>elp: \r\n")) << setup.output;

    Bytes expected = original;
    const size_t at = block_offset(original);
    expected[at + offsetof(ConfigBlock, default_ruler)] = kYes;
    expected[at + offsetof(ConfigBlock, left_margin)] = 5;
    EXPECT_EQ(read_bytes(copy), expected);
    EXPECT_EQ(fs::status(copy).permissions(), fs::status(JEX_BINARY).permissions());

    const Finished version = run({copy.string(), "--version"}, "", dir);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.output, "JEX " JEX_VERSION "\n");
}

TEST_F(SetupPipe, TheEndOfInputAbortsAndWritesNothing) {
    const Finished setup = run({JEXSETUP_BINARY, copy.string()},
                               "RY\x1b"
                               "k3abc\r",
                               dir);
    EXPECT_EQ(setup.exit_code, 1);
    EXPECT_TRUE(
        setup.output.ends_with("Choose <N>o-repeat or <Q>uiet if desired:   * Aborted *\r\n"))
        << setup.output;
    EXPECT_EQ(read_bytes(copy), original);
}

} // namespace
} // namespace jex::e2e
