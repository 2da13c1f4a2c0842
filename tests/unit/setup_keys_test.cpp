// The key definitions page of JEXSETUP and its JXK files.
#include <gtest/gtest.h>

#include <cstring>

#include "config/macro_key_area.h"
#include "setup/console_io.h"
#include "setup/key_definitions.h"
#include "tests/support/memory_console.h"
#include "tests/support/setup_harness.h"

namespace jex::test {
namespace {

using setup::MemoryConsole;

// Drives the key definitions page with scripted keys and checks both the settings block it leaves
// and the text it shows. A test starts from the shipped block or one built by with_keys, passes
// its keys to run_keys_page, then compares single definitions through definition() and the screen
// through key_list. The free count runs through the tests: ten empty keys leave 1012 bytes, shown
// as 03F4, and each stored key byte takes one off. The abort test sets up its own console, because
// the exception would skip the checks in run_keys_page.
struct KeysRun {
    ConfigBlock block;
    std::string shown;
};

// The key page with the keys typed; a final carriage return leaves it.
KeysRun run_keys_page(const std::string& keys, const ConfigBlock& block = shipped_block()) {
    // The added return answers the list prompt, so a script has to bring the page back to the list
    // before it ends.
    MemoryConsole console(keys + "\r");
    setup::SetupSession session{.console = console};
    session.working_block = block;
    setup::key_definitions_page(session);
    EXPECT_EQ(console.bytes_read(), keys.size() + 1) << "keys left unread";
    return {session.working_block, visible(console.output)};
}

// The key list as shown, for the given ten definition texts.
std::string key_list(const char* free, const std::vector<std::string>& definitions) {
    std::string list = std::string("\n\n\nMACRO KEYS:  (") + free + " bytes free)";
    for (int d = 0; d < 10; ++d)
        list +=
            "\n<" + std::to_string(d) + ">" + (d < int(definitions.size()) ? definitions[d] : "<>");
    return list + "\n\nSelect key <0-9>, <Z>ap, <R>ead, <W>rite, or <CR> to exit:  ";
}

const std::string kNewDefinition =
    "\nNew definition: (<BS> edits, <CR> saves; use ^P to enter these)\n";
const std::string kFlagQuestion = "\nChoose <N>o-repeat or <Q>uiet if desired:  ";

// Key d's definition: its length byte and key bytes.
Bytes definition(const ConfigBlock& block, int d) {
    // macro_locate gives the offset of the length byte, so 1 + p[0] bytes are copied: abc gives a
    // 3 and three keys, an empty key just a 0. Flag bits stay in the result.
    const uint8_t* p = block.macros.macro_defs + macro_locate(block.macros, d);
    return Bytes(p, p + 1 + p[0]);
}

ConfigBlock with_keys(const std::vector<Bytes>& keys) {
    ConfigBlock block = shipped_block();
    for (size_t d = 0; d < keys.size(); ++d)
        macro_replace(block.macros, int(d), keys[d].data(), int(keys[d].size()), MacroFlag::none);
    return block;
}

TEST(SetupKeys, DefineAKeyWithItsFlag) {
    // Other keys are ignored at the list prompt; the definition keeps the case typed.
    const KeysRun run = run_keys_page("x3abc\rn");
    // N sets the high bit of the first key byte only. The length byte counts keys, not itself, and
    // three keys bring 1012 down to 1009, or 03F1.
    EXPECT_EQ(definition(run.block, 3), (Bytes{3, 'a' | 0x80, 'b', 'c'}));
    EXPECT_EQ(run.block.macros.free_bytes(), 1009);
    EXPECT_EQ(run.shown, key_list("03F4", {}) + kNewDefinition + "<3>abc" + kFlagQuestion + "N" +
                             key_list("03F1", {"<>", "<>", "<>", "<N>abc"}));
}

// The flags live in the high bits of the keys: the first alone is no-repeat, first and second
// together are quiet. One key has no second bit to set, so Q there is listed as <N>.
TEST(SetupKeys, FlagsAsListed) {
    struct Case {
        std::string typed, answer;
        Bytes stored;
        std::string listed;
    } const cases[] = {
        {"ab", "q", {2, 'a' | 0x80, 'b' | 0x80}, "<Q>ab"},
        {"a", "Q", {1, 'a' | 0x80}, "<N>a"}, // quiet needs two keys
        {"ab", "x", {2, 'a', 'b'}, "ab"},
        {"ab", "\r", {2, 'a', 'b'}, "ab"},
    };
    for (const Case& c : cases) {
        const KeysRun run = run_keys_page("0" + c.typed + "\r" + c.answer);
        EXPECT_EQ(definition(run.block, 0), c.stored) << c.typed << c.answer;
        // The stored size includes the length byte: 3 means two keys and 1012 - 2 = 1010 = 03F2,
        // otherwise one key leaves 1011 = 03F3.
        EXPECT_TRUE(
            run.shown.ends_with(key_list(c.stored.size() == 3 ? "03F2" : "03F3", {c.listed})))
            << run.shown;
    }
}

TEST(SetupKeys, TypingADefinition) {
    // The last case gives std::string its length of 5 because the NUL would otherwise end the
    // text. The byte after the NUL is dropped with it, so no H is stored.
    struct Case {
        const char* what;
        std::string typed;
        Bytes stored;
        std::string echo;
    } const cases[] = {
        {"^P takes the next key as a control code",
         "\x10m\x10H\x10[x",
         {4, 0x0D, 0x08, 0x1B, 'x'},
         "^M^H^[x"},
        {"^P and DEL store DEL", "\x10\x7f", {1, 0x7F}, "^?"},
        {"BS erases DEL's two characters", "a\x10\x7f\x08", {1, 'a'}, "a^?<08> <08><08> <08>"},
        {"control keys, Control-C included, are stored",
         "\x03\x1b\t",
         {3, 0x03, 0x1B, 0x09},
         "^C^[^I"},
        {"BS first does nothing", "\x08z", {1, 'z'}, "z"},
        {"BS erases a control code's two characters",
         "a\x01\x08",
         {1, 'a'},
         "a^A<08> <08><08> <08>"},
        {"DEL (the Backspace key) edits as BS", "ab\x7f", {1, 'a'}, "ab<08> <08>"},
        {"extended keys and codes from 80h are dropped",
         std::string("a\x00\x48\xC3\xA9", 5),
         {1, 'a'},
         "a"},
    };
    for (const Case& c : cases) {
        // The first return ends the definition, the second answers the flag question with neither
        // flag, so no high bits are added.
        const KeysRun run = run_keys_page("5" + c.typed + "\r\r");
        EXPECT_EQ(definition(run.block, 5), c.stored) << c.what;
        EXPECT_NE(run.shown.find("<5>" + c.echo + kFlagQuestion), std::string::npos)
            << c.what << "\n"
            << run.shown;
    }
}

TEST(SetupKeys, AtMost127KeysAreTaken) {
    const KeysRun run = run_keys_page("1" + std::string(127, 'k') + "Z\r\r");
    Bytes expected(128, 'k');
    expected[0] = 127;
    EXPECT_EQ(definition(run.block, 1), expected);
    // The 128th key is echoed and erased at once.
    EXPECT_NE(run.shown.find(std::string(127, 'k') + "Z<08> <08>" + kFlagQuestion),
              std::string::npos);
}

TEST(SetupKeys, ClearingReplacingAndNotFitting) {
    // Lengths of 1, 2 and 3 differ on purpose: a neighbour read from a wrong offset after a key
    // shrinks or grows would not match.
    const ConfigBlock three = with_keys({{'a'}, {'b', 'b'}, {'c', 'c', 'c'}});
    // A carriage return at once clears the key, without the flag question.
    KeysRun run = run_keys_page("1\r", three);
    EXPECT_EQ(run.shown.find(kFlagQuestion), std::string::npos);
    EXPECT_EQ(definition(run.block, 1), Bytes{0});
    EXPECT_EQ(definition(run.block, 2), (Bytes{3, 'c', 'c', 'c'}));
    // Replacing key 0 keeps the others as they were.
    run = run_keys_page("0xyz\r\r", three);
    EXPECT_EQ(definition(run.block, 0), (Bytes{3, 'x', 'y', 'z'}));
    EXPECT_EQ(definition(run.block, 1), (Bytes{2, 'b', 'b'}));
    EXPECT_EQ(definition(run.block, 2), (Bytes{3, 'c', 'c', 'c'}));
    // Z clears all ten at once, without a question.
    run = run_keys_page("z", three);
    EXPECT_TRUE(run.shown.ends_with(key_list("03EE", {"a", "bb", "ccc"}) + key_list("03F4", {})));
    // A definition that does not fit is dropped silently, and the old one is gone too.
    ConfigBlock full = with_keys({Bytes(120, 'p'), Bytes(120, 'p'), Bytes(120, 'p'),
                                  Bytes(120, 'p'), Bytes(120, 'p'), Bytes(120, 'p'),
                                  Bytes(120, 'p'), Bytes(120, 'p'), Bytes(50, 'q')});
    // Eight keys of 120 and one of 50 use 1010 of the 1012 bytes. Removing the old 50 makes 52
    // free, one fewer than the 53 typed next. The case proves nothing unless this sum holds, so
    // the test stops here otherwise.
    ASSERT_EQ(full.macros.free_bytes(), 2);
    run = run_keys_page("8" + std::string(53, 'r') + "\r", full);
    EXPECT_EQ(run.shown.find(kFlagQuestion), std::string::npos);
    EXPECT_EQ(definition(run.block, 8), Bytes{0});
    EXPECT_EQ(run.block.macros.free_bytes(), 52);
}

TEST(SetupKeys, TheListRecountsTheArea) {
    // As Restore defaults leaves it: macro_free 0 until the recount.
    KeysRun run = run_keys_page("", setup::default_block());
    EXPECT_EQ(run.shown, key_list("03F4", {}));
    // A length above 128 clears all ten keys.
    ConfigBlock damaged = with_keys({{'a'}, {'b'}});
    // Key 0 takes offsets 0 and 1, so offset 2 is the length byte of key 1.
    damaged.macros.macro_defs[2] = 129;
    run = run_keys_page("", damaged);
    EXPECT_EQ(run.shown, key_list("03F4", {}));
    EXPECT_EQ(block_bytes(run.block), block_bytes(shipped_block()));
}

TEST(SetupKeys, KeyFilesRoundTripAndBadFilesAreRefused) {
    TempDir tmp;
    const std::string file = tmp.path("my.jxk");
    ConfigBlock keys = with_keys({{'a'}, {}, {0x0D, 'x'}});
    keys.macros.macro_defs[macro_locate(keys.macros, 2) + 1] |= 0x80;
    const KeysRun written = run_keys_page("W" + file + "\r", keys);
    EXPECT_NE(written.shown.find("\n\nWrite JXK file: " + file + "\n[Writing file...]\n" +
                                 key_list("03F1", {"a", "<>", "<N>^Mx"})),
              std::string::npos);
    // Two header bytes and the 1022 bytes of definitions make a file of 1024. The free count is
    // not written, so a read depends on the recount.
    Bytes expected = {0x02, 0x60};
    expected.insert(expected.end(), keys.macros.macro_defs, keys.macros.macro_defs + 1022);
    EXPECT_EQ(read_file(file), expected);

    const KeysRun read = run_keys_page("r" + file + "\r");
    EXPECT_NE(read.shown.find("\n\nRead JXK file: " + file + "\n[Reading file...]\n" +
                              key_list("03F1", {"a", "<>", "<N>^Mx"})),
              std::string::npos);
    EXPECT_EQ(block_bytes(read.block), block_bytes(keys));

    // A printer file, a short key file, a missing file: refused, the keys stay as they were.
    Bytes printer_file = {0x01, 0x10};
    printer_file.resize(240, 0);
    write_file(tmp.path("printer.jxp"), printer_file);
    // The header is good and only the last 24 bytes are cut off, so the length alone causes the
    // refusal.
    write_file(tmp.path("short.jxk"), Bytes(expected.begin(), expected.begin() + 1000));
    for (const std::string name : {"printer.jxp", "short.jxk", "missing.jxk"}) {
        const KeysRun run = run_keys_page("R" + tmp.path(name) + "\r", keys);
        EXPECT_NE(run.shown.find("[Reading file...]\n * version or I/O error *\n"),
                  std::string::npos)
            << name;
        EXPECT_EQ(block_bytes(run.block), block_bytes(keys)) << name;
    }
    // Damaged definitions from a file are cleared by the recount.
    Bytes damaged = expected;
    // Offset 2 is the first byte after the header, the length byte of key 0, and 200 is above the
    // limit of 128.
    damaged[2] = 200;
    write_file(tmp.path("damaged.jxk"), damaged);
    const KeysRun cleared = run_keys_page("R" + tmp.path("damaged.jxk") + "\r", keys);
    EXPECT_EQ(block_bytes(cleared.block), block_bytes(shipped_block()));
}

TEST(SetupKeys, ControlCAbortsAtTheListAndTheFlagQuestion) {
    // The second script first ends the definition text, where Control-C would be stored as a key,
    // and so reaches the flag question. No return is added because the page does not come back
    // normally.
    for (const char* keys : {"\x03", "4ab\r\x03"}) {
        MemoryConsole console(keys);
        setup::SetupSession session{.console = console};
        session.working_block = shipped_block();
        EXPECT_THROW(setup::key_definitions_page(session), setup::Aborted) << keys;
    }
}

} // namespace
} // namespace jex::test
