// The printer installation page of JEXSETUP and its JXP files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "setup/printer_page.h"
#include "tests/support/memory_console.h"
#include "tests/support/setup_harness.h"

namespace jex::test {
namespace {

using setup::MemoryConsole;

// Scripts the printer page through its three branches, edit, write and read, and checks the block
// and the text after each. The page does one action and returns, so run_printer_page passes the
// keys as given and expects all of them to be read. File tests compare the bytes on disk with a
// header plus the raw printer section from printer_bytes, and a refused file must leave the whole
// block as it was.
struct PrinterRun {
    ConfigBlock block;
    std::string shown;
};

PrinterRun run_printer_page(const std::string& keys, const ConfigBlock& block = shipped_block()) {
    MemoryConsole console(keys);
    setup::SetupSession session{.console = console};
    session.working_block = block;
    setup::printer_page(session);
    EXPECT_EQ(console.bytes_read(), keys.size()) << "keys left unread";
    return {session.working_block, visible(console.output)};
}

Bytes printer_bytes(const ConfigBlock& block) {
    const auto* p = reinterpret_cast<const uint8_t*>(&block.printer);
    return Bytes(p, p + sizeof block.printer);
}

const std::string kPage = "\n\nPRINTER INSTALLATION:\n"
                          "<R>ead or <W>rite file, or <E>dit current values? ";
const std::string kFileError = " * version or I/O error *\n";

TEST(SetupPrinter, EditWithCarriageReturnsKeepsTheSection) {
    // The literal is split because the e would otherwise be read as a third hex digit of the
    // escape. x and ESC choose nothing. The 24 returns answer six general prompts, twelve for the
    // toggles' on and off strings and six for the switches.
    const PrinterRun run = run_printer_page("x\x1b"
                                            "e" +
                                            std::string(24, '\r'));
    EXPECT_EQ(block_bytes(run.block), block_bytes(shipped_block()));
    std::string expected = kPage + "\n\nEditing printer installation"
                                   "\nPrinter ID:  Teletype         :"
                                   "\nPrinter initialization [1F]:\n  (00) :("
                                   "\nPrinter uninit [12]:  (00) :("
                                   "\nSend LF after CR:  Y :"
                                   "\nToggle codes 1-6:  0413191416FF :"
                                   "\nSwitch codes 1-6:  11170512FFFF :";
    for (char n = '1'; n <= '6'; ++n)
        expected += std::string("\nToggle ") + n + " on [07]:  (00) :(\n    and off [07]:  (00) :(";
    for (char n = '1'; n <= '6'; ++n) expected += std::string("\nSwitch ") + n + " [07]:  (00) :(";
    EXPECT_EQ(run.shown, expected);
}

TEST(SetupPrinter, EditStoresEachFieldInOrder) {
    // A variable string is a hex count and then its bytes, so 021b40 stores two bytes and 00
    // stores none. The toggle codes have a fixed length of six: a return after 01 sets the other
    // five to zero instead of keeping the old ones.
    std::string keys = "Eepson\r"
                       "021b40"
                       "00"
                       "n"
                       "01\r"
                       "\r";
    for (int n = 0; n < 6; ++n) keys += "011" + std::to_string(n) + "\r"; // on 1n, off kept
    // Five returns keep switches 1 to 5. The sixth gets count 03 and the bytes 41 42 43, which are
    // ABC.
    keys += "\r\r\r\r\r"
            "03414243";
    const PrinterRun run = run_printer_page(keys);
    ConfigBlock e = shipped_block();
    PrinterInstall& p = e.printer;
    std::memcpy(p.printer_id, "EPSON           ", 16);
    p.printer_init.count = 2;
    p.printer_init.bytes[0] = 0x1B;
    p.printer_init.bytes[1] = 0x40;
    p.lf_after_cr = kNo;
    const uint8_t codes[6] = {0x01, 0, 0, 0, 0, 0};
    std::memcpy(p.toggle_codes, codes, 6);
    for (int n = 0; n < 6; ++n) {
        p.toggles[n].on.count = 1;
        p.toggles[n].on.bytes[0] = uint8_t(0x10 + n);
    }
    p.switch_string[5].count = 3;
    std::memcpy(p.switch_string[5].bytes, "ABC", 3);
    EXPECT_EQ(block_bytes(run.block), block_bytes(e));
}

TEST(SetupPrinter, WriteThenReadRestoresTheSection) {
    TempDir tmp;
    const std::string file = tmp.path("epson.jxp");
    ConfigBlock epson = shipped_block();
    std::memcpy(epson.printer.printer_id, "EPSON FX        ", 16);
    // Seven is the maximum the page shows for a switch string, so the round trip covers a full
    // one.
    epson.printer.switch_string[2].count = 7;
    std::memset(epson.printer.switch_string[2].bytes, 0x5A, 7);

    const PrinterRun written = run_printer_page("W" + file + "\r", epson);
    EXPECT_EQ(written.shown, kPage + "\n\nWrite JXP file: " + file + "\n[Writing file...]\n");
    // The two header bytes are padded with zeros to 16, and the 224-byte section follows, 240
    // bytes in all.
    Bytes expected = {0x01, 0x10};
    expected.resize(16, 0);
    const Bytes section = printer_bytes(epson);
    expected.insert(expected.end(), section.begin(), section.end());
    EXPECT_EQ(read_file(file), expected);

    const PrinterRun read = run_printer_page("r" + file + "\r");
    EXPECT_EQ(read.shown, kPage + "\n\nRead JXP file: " + file + "\n[Reading file...]\n");
    // Only the printer section may come from the file; the rest must still be the shipped block.
    ConfigBlock restored = shipped_block();
    restored.printer = epson.printer;
    EXPECT_EQ(block_bytes(read.block), block_bytes(restored));
}

TEST(SetupPrinter, BadFilesAreRefusedAndChangeNothing) {
    TempDir tmp;
    Bytes key_file = {0x02, 0x60};
    key_file.resize(1024, 0);
    write_file(tmp.path("keys.jxk"), key_file);
    Bytes too_short = {0x01, 0x10};
    // One byte less than a complete file, behind a good header.
    too_short.resize(239, 0x41);
    write_file(tmp.path("short.jxp"), too_short);
    // A pipe without a writer (whose open would wait for one) and a device are refused.
    ASSERT_EQ(mkfifo(tmp.path("pipe.jxp").c_str(), 0600), 0);
    for (const std::string name : {"keys.jxk", "short.jxp", "missing.jxp", "pipe.jxp"}) {
        const PrinterRun run = run_printer_page("R" + tmp.path(name) + "\r");
        EXPECT_TRUE(run.shown.ends_with("[Reading file...]\n" + kFileError)) << name;
        EXPECT_EQ(block_bytes(run.block), block_bytes(shipped_block())) << name;
    }
    const PrinterRun device = run_printer_page("R/dev/zero\r");
    EXPECT_TRUE(device.shown.ends_with("[Reading file...]\n" + kFileError));
    // Writing: a pipe without a reader fails at once instead of waiting for one, and a loop
    // of links stays a loop.
    ASSERT_EQ(symlink("loop.jxp", tmp.path("loop.jxp").c_str()), 0);
    for (const std::string name : {"no/such/dir.jxp", "pipe.jxp", "loop.jxp"}) {
        const PrinterRun unwritable = run_printer_page("W" + tmp.path(name) + "\r");
        EXPECT_TRUE(unwritable.shown.ends_with("[Writing file...]\n" + kFileError)) << name;
    }
    struct stat loop {};
    // lstat looks at the link itself, which shows that the failed write did not replace it with a
    // regular file.
    EXPECT_TRUE(lstat(tmp.path("loop.jxp").c_str(), &loop) == 0 && S_ISLNK(loop.st_mode));
    // An empty name goes back at once.
    for (const char* keys : {"R\r", "W\r"}) {
        // The output stops right after the name prompt, so neither a progress line nor an error is
        // shown.
        const PrinterRun run = run_printer_page(keys);
        EXPECT_TRUE(run.shown.ends_with(" file: ")) << run.shown;
    }
}

} // namespace
} // namespace jex::test
