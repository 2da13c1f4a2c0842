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

// The program run as a user without privileges: root may read and write any file, so a test
// of permissions run as root gives the files to that user and drops root first.
constexpr uid_t kNobody = 65534;
std::vector<std::string> unprivileged(const std::vector<std::string>& args) {
    if (geteuid() != 0) return args;
    std::vector<std::string> all = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                    "--clear-groups"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

TEST_F(SetupPipe, AnExecutableThatMayNotBeReadOrWrittenIsRefused) {
    if (geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
    // The directory is the user's own: a refused write is the file's permission, not the
    // directory's.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(copy.c_str(), kNobody, kNobody), 0);
    }

    ASSERT_EQ(chmod(copy.c_str(), 0200), 0);
    const Finished unreadable = run(unprivileged({JEXSETUP_BINARY, copy.string()}), "S", dir);
    EXPECT_TRUE(unreadable.output.ends_with("\r\n* read error *\r\n\r\n")) << unreadable.output;
    EXPECT_EQ(unreadable.exit_code, 1);

    ASSERT_EQ(chmod(copy.c_str(), 0444), 0);
    const Finished read_only = run(unprivileged({JEXSETUP_BINARY, copy.string()}), "RY\x1bS", dir);
    EXPECT_TRUE(read_only.output.ends_with("Choose option or <H>elp: * write error *\r\n\r\n"))
        << read_only.output;
    EXPECT_EQ(read_only.exit_code, 1);
    EXPECT_EQ(read_bytes(copy), original);
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms(0444));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3)
        << "a temporary file was left beside jex, stdin and stdout";
}

// A pipe with nobody at its other end, named as the executable, as a printer file to read and
// as a key file to write: each is refused at once, never waited on.
TEST_F(SetupPipe, APipeIsRefusedWithoutWaitingForItsOtherEnd) {
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const Finished exe = run({JEXSETUP_BINARY, pipe.string()}, "S", dir);
    EXPECT_TRUE(exe.output.ends_with("\r\n* read error *\r\n\r\n")) << exe.output;
    EXPECT_EQ(exe.exit_code, 1);

    const Finished files =
        run({JEXSETUP_BINARY, copy.string()},
            "PR" + pipe.string() + "\r\x1bKW" + pipe.string() + "\r\r\x1b\x03", dir);
    const std::string refused = "[Reading file...]\r\n * version or I/O error *\r\n";
    EXPECT_NE(files.output.find(refused), std::string::npos) << files.output;
    EXPECT_NE(files.output.find("[Writing file...]\r\n * version or I/O error *\r\n"),
              std::string::npos)
        << files.output;
    EXPECT_TRUE(files.output.ends_with(" * Aborted *\r\n")) << files.output;
    EXPECT_EQ(read_bytes(copy), original);
}

} // namespace
} // namespace jex::e2e
