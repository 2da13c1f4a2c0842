// The installation and option pages and Restore defaults of JEXSETUP.
#include <gtest/gtest.h>

#include <cstring>

#include "config/macro_key_area.h"
#include "setup/option_pages.h"
#include "setup/setup_session.h"
#include "tests/support/memory_console.h"
#include "tests/support/setup_harness.h"

namespace jex::test {
namespace {

using setup::MemoryConsole;

// Runs the installation page, the option page and Restore defaults on scripted keys, and compares
// the resulting block and screen text. The three share one signature, so run_page takes the page
// as a function pointer and works on its own copy of the block, leaving the caller's as the
// reference. Comparisons cover all bytes of the block, so a value stored in the wrong field fails
// as surely as a missing one. Scripts follow the order of the prompts, and one key too many or too
// few shifts all later answers.
struct PageRun {
    ConfigBlock block;
    std::string shown;
};

PageRun run_page(void (*page)(setup::Console&, ConfigBlock&), const std::string& keys,
                 ConfigBlock block = shipped_block()) {
    MemoryConsole console(keys);
    page(console, block);
    // No return is added here, so the script must match the prompts exactly. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(console.bytes_read(), keys.size()) << "keys left unread";
    return {block, visible(console.output)};
}

TEST(SetupPages, InstallationPageKeepsEveryValueOnCarriageReturns) {
    // One return for each of the nine prompts. The IBM and non-IBM parameters are both asked for,
    // whatever the answer on compatibility.
    const PageRun run = run_page(setup::installation_page, std::string(9, '\r'));
    EXPECT_EQ(block_bytes(run.block), block_bytes(shipped_block()));
    EXPECT_EQ(run.shown, "\n\nINSTALLATION:"
                         "\nClock speed (80=8MHz):  80 :"
                         "\nIBM PC compatible:  Y :"
                         "\n NON-IBM PARAMETERS:"
                         "\nViewable columns:  80 :"
                         "\nViewable lines:  25 :"
                         "\nEnable fast scroll:  N :"
                         "\n IBM PC PARAMETERS:"
                         "\n   Fore/Background               Foreground only"
                         "\n0 = BLACK   4 = red         8 = GREY        C = brt red"
                         "\n1 = blue    5 = magenta     9 = brt blue    D = brt magenta"
                         "\n2 = green   6 = brown       A = brt green   E = yellow"
                         "\n3 = cyan    7 = WHITE       B = brt cyan    F = BRT WHITE"
                         "\nNormal text attribute:  07 :"
                         "\nHighlight text attribute:  7F :"
                         "\nSnow removal:  N :"
                         "\nBlock cursor (no=underline):  N :");
}

TEST(SetupPages, InstallationPageStoresEachFieldInOrder) {
    // Fields end in different ways: two hex digits or a Y/N answer need no return, and a decimal
    // ends by itself after three digits. So 40, n, 132, 43 with its return, y, 1e, F0, y, y fill
    // the nine fields.
    const PageRun run = run_page(setup::installation_page, "40n13243\ry1eF0yy");
    ConfigBlock expected = shipped_block();
    expected.clock_speed = 0x40;
    expected.ibm_pc = kNo;
    expected.screen_columns = 132;
    expected.screen_lines = 42; // entered as 43
    expected.fast_scroll = kYes;
    expected.normal_attribute = 0x1E;
    expected.highlight_attribute = 0xF0;
    expected.snow_removal = kYes;
    expected.block_cursor = kYes;
    EXPECT_EQ(block_bytes(run.block), block_bytes(expected));
}

TEST(SetupPages, OptionPageKeepsEveryValueOnCarriageReturns) {
    // Six answers up to hyphenation, four decimals, the delay, three Y/N answers, block marker,
    // wildcard, tab spacing, eight tab columns and the two time and date choices make 27.
    const PageRun run = run_page(setup::option_page, std::string(27, '\r'));
    EXPECT_EQ(block_bytes(run.block), block_bytes(shipped_block()));
    EXPECT_EQ(run.shown, "\n\nUSER OPTIONS:"
                         "\nCreate BAKup files:  Y :"
                         "\nDefault file mode (W/A/N):  A :"
                         "\nDefault insert on:  N :"
                         "\nDefault ruler on:  N :"
                         "\nDefault HCR display on:  Y :"
                         "\nEnable hyphenation:  Y :"
                         "\nLeft margin col:  1 :"
                         "\nRight margin col:  70 :"
                         "\nPage length:  56 :"
                         "\nScroll overlap:  2 :"
                         "\nHorizontal scroll delay:  01 :"
                         "\nRing bell on error:  N :"
                         "\nBS (^H) deletes to left:  N :"
                         "\nDEL deletes to right:  N :"
                         "\nCode for block marker:  02 :"
                         "\nWildcard character:  _ :"
                         "\nFixed tab display spacing:  8 :"
                         "\nVariable tab columns:  "
                         "\n6 :...   15 :...   35 :...   55 :...   "
                         "\n0 :...   0 :...   0 :...   0 :...   "
                         "\nShow time as AM/PM:  Y :"
                         "\nShow date as Day,Month:  N :");
}

TEST(SetupPages, OptionPageStoresEachFieldInOrder) {
    const std::string keys = "nxyynn" // backups .. hyphenation; mode letter x
                             "5\r"
                             "72\r"
                             "0\r"
                             "3\r"
                             "0A" // margins, page, overlap, delay
                             "yyy"
                             "1B"
                             "?"   // bell, BS, DEL, block marker, wildcard
                             "4\r" // tab spacing shown 8, typed 4
                             "40\r30\r20\r10\r"
                             "\r\r\r1\r" // unsorted, kept as typed
                             "ny";
    const PageRun run = run_page(setup::option_page, keys);
    ConfigBlock e = shipped_block();
    e.make_backups = kNo;
    // The letter is stored in upper case and is not checked against the W, A and N that the prompt
    // offers.
    e.default_file_mode = 'X';
    e.default_insert = kYes;
    e.default_ruler = kYes;
    e.default_hcr_display = kNo;
    e.hyphenation_enabled = kNo;
    e.left_margin = 5;
    e.right_margin = 72;
    e.page_length = 0;
    e.scroll_overlap = 3;
    e.hscroll_delay = 0x0A;
    e.bell_on_error = kYes;
    e.bs_deletes_left = kYes;
    e.del_deletes_right = kYes;
    e.block_marker_code = 0x1B;
    e.wildcard_char = '?';
    // The page shows and takes one more than the block holds, so 4 typed is 3 stored.
    e.tab_spacing = 3;
    // The three zeros are the shipped values, kept by the bare returns. Only the last column after
    // them is typed.
    const uint8_t tabs[8] = {40, 30, 20, 10, 0, 0, 0, 1};
    std::memcpy(e.variable_tabs, tabs, 8);
    e.time_ampm = kNo;
    e.date_day_month = kYes;
    EXPECT_EQ(block_bytes(run.block), block_bytes(e));
}

TEST(SetupPages, RestoreDefaultsOnlyOnYes) {
    // One change each in the options, the printer section and the key definitions, so a restore
    // that misses one of these areas is caught.
    ConfigBlock changed = shipped_block();
    changed.clock_speed = 0x20;
    changed.printer.printer_id[0] = 'X';
    const uint8_t keys[] = {'a', 'b'};
    macro_replace(changed.macros, 4, keys, 2, MacroFlag::none);
    const std::string question = "\n\nRESTORE DEFAULTS:"
                                 "\nThis will restore JEX to its original distribution"
                                 "\nstate: default options, teletype printer, no key"
                                 "\ndefinitions."
                                 "\n"
                                 "\nProceed? (Y/N) ";
    // Escape and a bare return count as no, just as N does, and none of them is echoed: the output
    // ends with the question.
    for (const char* no : {"N", "\x1b", "\r"}) {
        const PageRun run = run_page(setup::restore_defaults, no, changed);
        EXPECT_EQ(run.shown, question);
        EXPECT_EQ(block_bytes(run.block), block_bytes(changed));
    }
    const PageRun run = run_page(setup::restore_defaults, "y", changed);
    EXPECT_EQ(run.shown, question + "  Done.");
    EXPECT_EQ(block_bytes(run.block), block_bytes(setup::default_block()));
    // The stored count is 0 although all ten keys are empty. That sets default_block apart from
    // shipped_block, which already holds the counted 1012, so the two cannot stand in for each
    // other here.
    EXPECT_EQ(run.block.macros.free_bytes(), 0); // recounted before it is used
}

} // namespace
} // namespace jex::test
