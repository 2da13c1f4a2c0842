// JEXSETUP start-up, main menu, help, abort and write-back, run in-process on scripted keys.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "config/version.h"
#include "setup/executable_image.h"
#include "setup/start.h"
#include "tests/support/memory_console.h"
#include "tests/support/setup_harness.h"

namespace jex::test {
namespace {

const std::string kSignOn = "\nJEX " JEX_VERSION " INSTALL (01/88)\n";
const std::string kMenu = "\n\n\n--------------- JEXSETUP MENU ---------------\n"
                          "<I>nstallation             <K>ey definitions\n"
                          "<O>ption configuration     <R>estore defaults\n"
                          "<P>rinter installation     <S>AVE CHANGES\n"
                          "\n"
                          "Choose option or <H>elp: ";
const std::string kPressEsc = "\n\n...Press <ESC> to see Main Menu";

std::vector<std::string> directory_entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(SetupStart, FailuresEndWithTheirMessageAndExitCodeOne) {
    TempDir tmp;
    std::filesystem::create_directory(tmp.path("a_directory"));
    write_file(tmp.path("short"), Bytes(1334, 0));
    write_file(tmp.path("no_signature"), Bytes(5000, 0));
    ConfigBlock other_version = shipped_block();
    other_version.config_version[1] = 0x11;
    write_file(tmp.path("other_version"), fake_executable(300, 300, other_version));
    // The signature 1334 bytes before the end: the whole block would not fit there.
    Bytes near_end = Bytes(3000, 0);
    const Bytes block = block_bytes(shipped_block());
    std::copy(block.begin(), block.begin() + 1334, near_end.end() - 1334);
    write_file(tmp.path("near_end"), near_end);
    ASSERT_EQ(mkfifo(tmp.path("pipe").c_str(), 0600), 0); // no writer: an open would wait

    struct Case {
        std::string name;
        std::string message;
    } const cases[] = {
        {"", "* not found *"},
        {tmp.path("missing"), "* not found *"},
        {tmp.path("a_directory"), "* read error *"},
        {tmp.path("pipe"), "* read error *"},
        {"/dev/zero", "* read error *"},
        {tmp.path("short"), "* read error *"},
        {tmp.path("no_signature"), "* version error *"},
        {tmp.path("other_version"), "* version error *"},
        {tmp.path("near_end"), "* version error *"},
    };
    for (const Case& c : cases) {
        const Bytes before = read_file(c.name);
        const SetupRun run = run_setup(c.name, "S");
        EXPECT_EQ(visible(run.output), kSignOn + c.message + "\n\n") << c.name;
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(read_file(c.name), before);
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Runs JEXSETUP with little memory allowed, shows its output on stderr and exits with its code.
[[noreturn]] void run_with_little_memory(const std::string& exe) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 64 << 20;
    setrlimit(RLIMIT_DATA, &limit);
    const SetupRun run = run_setup(exe, "S");
    std::fputs(visible(run.output).c_str(), stderr);
    _exit(run.exit_code);
}

TEST(SetupStartDeathTest, AnImageThatCannotBeHeldIsAMemoryError) {
    TempDir tmp;
    const std::string big = tmp.path("big");
    write_file(big, {});
    ASSERT_EQ(truncate(big.c_str(), off_t(1) << 30), 0); // sparse: takes no disk space
    EXPECT_EXIT(run_with_little_memory(big), testing::ExitedWithCode(1),
                "INSTALL \\(01/88\\)\n\\* memory error \\*\n\n$");
}
#endif

TEST(SetupStart, SignatureSearchCoversEveryPositionWhereTheBlockFits) {
    const Bytes block = block_bytes(shipped_block());
    auto image_with_block_at = [&](size_t at, size_t size) {
        Bytes image(size, 0x4A); // 'J' everywhere: a near miss at every position
        std::copy(block.begin(), block.begin() + long(std::min(block.size(), size - at)),
                  image.begin() + long(at));
        return image;
    };
    struct Case {
        size_t at, size;
        std::optional<size_t> found;
    } const cases[] = {
        {0, 1335, 0},
        {0, 4000, 0},
        {2665, 4000, 2665},         // the block ends with the file
        {2666, 4000, std::nullopt}, // one byte of it would lie beyond the end
        {3993, 4000, std::nullopt}, // the seven bytes alone
    };
    for (const Case& c : cases) {
        const Bytes image = image_with_block_at(c.at, c.size);
        EXPECT_EQ(setup::find_settings_block(image), c.found) << "block at " << c.at;
    }
    // Of two blocks the first is taken; a signature with other version bytes is no block.
    Bytes two = fake_executable(10, 2000);
    two[10 + 6] = 0x11;
    std::copy(block.begin(), block.end(), two.begin() + 1500);
    std::copy(block.begin(), block.end(), two.begin() + 2000);
    EXPECT_EQ(setup::find_settings_block(two), 1500u);
}

TEST(SetupMenu, ShowsTheMenuAndSavesOnUpperOrLowerCaseS) {
    TempDir tmp;
    const std::string exe = tmp.path("jex");
    write_file(exe, fake_executable(100, 100));
    for (const char* keys : {"S", "s", "x1\x1bZ\rs"}) {
        const SetupRun run = run_setup(exe, keys);
        // Keys that choose nothing are ignored without echo or message.
        EXPECT_EQ(visible(run.output), kSignOn + kMenu + "\n") << keys;
        EXPECT_EQ(run.exit_code, 0);
    }
}

TEST(SetupMenu, HelpTextThenEscBringsTheMenuBack) {
    TempDir tmp;
    const std::string exe = tmp.path("jex");
    write_file(exe, fake_executable(100, 100));
    const std::string help = "\n\nJEXSETUP HELP -- press ^C at any time to abort JEXSETUP\n"
                             "\n"
                             "  JEXSETUP is menu driven; however, there are several types\n"
                             "of data entry in use:\n"
                             "  LOGICAL values: simply enter \"Y\" or \"N\" (Yes/No).\n"
                             "  DECIMAL values: enter a number from 0-255.\n"
                             "  HEX (byte) values:  2 digits 0-F (don't omit lead zeros).\n"
                             "  BYTE STRINGS:  Fixed length - just enter the required\n"
                             "           number of HEX bytes, 2 digits each.\n"
                             "                 Variable length - enter the HEX # of bytes\n"
                             "           at the \"(\" prompt, up to the \"[max]\" value shown,\n"
                             "           then the bytes themselves.\n"
                             "  CHARACTERS: type the single character directly.\n"
                             "  TEXT STRINGS: enter text, then <CR> to end.\n"
                             "\n"
                             "  For all items you can either press <CR> immediately to\n"
                             "keep the current value, or enter a new value instead.\n"
                             "(See JEX.DOC for further explanation of patches and values.)\n";
    // While it waits for ESC, every other key (S included) is ignored.
    const SetupRun run = run_setup(exe, "hS\r\x1bS");
    EXPECT_EQ(visible(run.output), kSignOn + kMenu + help + kPressEsc + kMenu + "\n");
}

TEST(SetupMenu, ControlCOrTheEndOfInputAbortsWithoutWriting) {
    TempDir tmp;
    const std::string exe = tmp.path("jex");
    const Bytes original = fake_executable(100, 100);
    write_file(exe, original);
    struct Case {
        std::string keys, expected_tail;
    } const cases[] = {
        {"\x03", "Choose option or <H>elp:  * Aborted *\n"},
        // Options changed, then the abort at the ESC wait, inside a page, or at the end of input.
        {"RY\x03", "Main Menu * Aborted *\n"},
        {"RY\x1bI\r\x03", "IBM PC compatible:  Y : * Aborted *\n"},
        {"RY\x1bI", "Clock speed (80=8MHz):  80 : * Aborted *\n"},
        {"", "Choose option or <H>elp:  * Aborted *\n"},
    };
    for (const Case& c : cases) {
        const SetupRun run = run_setup(exe, c.keys);
        const std::string out = visible(run.output);
        EXPECT_TRUE(out.ends_with(c.expected_tail)) << out;
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(read_file(exe), original);
        EXPECT_EQ(directory_entries(tmp.dir()).size(), 1u);
    }
}

TEST(SetupSave, WritesTheWholeFileBackWithItsPermissions) {
    TempDir tmp;
    const std::string exe = tmp.path("jex");
    const Bytes original = fake_executable(70000, 3333); // longer than one DOS-sized image
    write_file(exe, original);
    ASSERT_EQ(chmod(exe.c_str(), 0751), 0);
    // A link to it: the file it names is patched, and the link stays a link.
    const std::string link = tmp.path("jex-link");
    ASSERT_EQ(symlink(exe.c_str(), link.c_str()), 0);

    // Option page: keep the first three values, then "Default ruler on" = Y; keep the rest.
    const SetupRun run = run_setup(link, "O\r\r\rY" + std::string(23, '\r') + "\x1bS");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(visible(run.output).ends_with(kMenu + "\n"));

    Bytes expected = original;
    expected[70000 + offsetof(ConfigBlock, default_ruler)] = 0xFF;
    EXPECT_EQ(read_file(exe), expected);
    struct stat st {};
    ASSERT_EQ(stat(exe.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(directory_entries(tmp.dir()).size(), 2u); // no temporary file left behind
}

TEST(SetupSave, AFailedWriteLeavesTheOriginalUnchanged) {
    TempDir tmp;
    const std::string exe = tmp.path("jex");
    const Bytes original = fake_executable(3000, 3000);
    write_file(exe, original);

    // A file size limit below the file's size makes the write fail, whoever runs the test.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const SetupRun run = run_setup(exe, "RY\x1bS");
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    EXPECT_TRUE(visible(run.output).ends_with("Choose option or <H>elp: * write error *\n\n"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(read_file(exe), original);
    EXPECT_EQ(directory_entries(tmp.dir()).size(), 1u);
}

} // namespace
} // namespace jex::test
