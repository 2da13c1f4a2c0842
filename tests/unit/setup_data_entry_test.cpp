// The data-entry routines and console primitives of JEXSETUP, on scripted keys.
#include <gtest/gtest.h>

#include <functional>

#include "setup/console_io.h"
#include "setup/data_entry.h"
#include "tests/support/memory_console.h"
#include "tests/support/setup_harness.h"

namespace jex::test {
namespace {

using setup::MemoryConsole;
using Routine = std::function<void(setup::Console&, uint8_t*)>;

// Drives the setup program's data-entry routines with scripted keys and compares the field's
// bytes, the text shown and the number of keys left unread. Small adapters give the routines one
// signature, so run_cases can take them all from tables. The routines share a dialogue: the
// current value and " :" are shown, a CR as the first key keeps the value, and a wrong entry is
// dropped whole and asked for again. The last tests call the console functions for showing and
// reading directly.
struct EntryCase {
    const char* what;
    Routine routine;
    Bytes field; // before the entry
    std::string keys;
    Bytes expected;       // after it
    std::string shown;    // the output, visible form
    size_t keys_left = 0; // keys the entry must leave unread
};

const Routine logical = [](setup::Console& c, uint8_t* f) { setup::enter_logical(c, *f); };
const Routine character = [](setup::Console& c, uint8_t* f) { setup::enter_character(c, *f); };
const Routine hex = [](setup::Console& c, uint8_t* f) { setup::enter_hex(c, *f); };
const Routine decimal = [](setup::Console& c, uint8_t* f) { setup::enter_decimal(c, *f); };
// The field holds one less than the number the user sees and types, in a single byte, so it wraps
// at both ends: a stored 255 shows as 0, and a typed 0 is stored as 255.
const Routine plus_one = [](setup::Console& c, uint8_t* f) {
    setup::enter_decimal_plus_one(c, *f);
};
const Routine tabs = [](setup::Console& c, uint8_t* f) { setup::enter_decimal_list(c, f, 4); };
const Routine text16 = [](setup::Console& c, uint8_t* f) { setup::enter_text(c, f, 16); };
const Routine fixed6 = [](setup::Console& c, uint8_t* f) { setup::enter_fixed_bytes(c, f, 6); };
// The first byte of the field is the count and the 7 slots follow it, so a case must supply 8
// bytes; string31 needs 32 in the same way. The pointer carries no size to check this.
const Routine string7 = [](setup::Console& c, uint8_t* f) {
    setup::enter_byte_string(c, f[0], f + 1, 7);
};
const Routine string31 = [](setup::Console& c, uint8_t* f) {
    setup::enter_byte_string(c, f[0], f + 1, 31);
};

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
// Fields are compared over their full size, so expected values need the zeros behind the used
// bytes too.
Bytes with_zeros(Bytes b, size_t size) {
    b.resize(size, 0);
    return b;
}

// The answer to a wrong entry: a question mark, the bell (07) and a new prompt on the next line,
// without the old value.
const std::string kWrong = "?<07>\n :";

void run_cases(const std::vector<EntryCase>& cases) {
    for (const EntryCase& c : cases) {
        MemoryConsole console(c.keys);
        // The routine edits its field in place, so it gets a copy and the table stays as written.
        Bytes field = c.field;
        c.routine(console, field.data());
        EXPECT_EQ(field, c.expected) << c.what;
        EXPECT_EQ(visible(console.output), c.shown) << c.what;
        // A count of 1 shows that a full entry ended by itself: the CR or letter after it is still
        // there for the next reader. A routine that asks for more keys than the script holds ends
        // in Aborted instead of waiting.
        EXPECT_EQ(c.keys.size() - console.bytes_read(), c.keys_left) << c.what;
    }
}

TEST(SetupDataEntry, LogicalCharacterAndHex) {
    // A hex entry ends at its second digit without a CR, and a CR after one digit is a wrong key.
    // In "F\r\r" the first CR is refused and the second, now the first key of a new entry, keeps
    // 80. The colon and G come directly after 9 and F in ASCII, so they test the edges of the
    // digit ranges.
    run_cases({
        {"logical kept", logical, {0xFF}, "\r", {0xFF}, "Y :"},
        {"logical yes", logical, {0x00}, "y", {0xFF}, "N :Y"},
        {"logical any non-zero shows Y", logical, {0x01}, "N", {0x00}, "Y :N"},
        {"logical wrong key, not echoed", logical, {0x00}, "xY", {0xFF}, "N :" + kWrong + "Y"},
        {"character uppercased", character, {'A'}, "x", {'X'}, "A :X"},
        {"character kept", character, {'_'}, "\r", {'_'}, "_ :"},
        {"character control code", character, {'A'}, "\x01", {0x01}, "A :^A"},
        {"hex lower case", hex, {0x80}, "0f", {0x0F}, "80 :0F"},
        {"hex kept", hex, {0x80}, "\r", {0x80}, "80 :"},
        {"hex CR inside the pair", hex, {0x80}, "F\r\r", {0x80}, "80 :F" + kWrong},
        {"hex colon", hex, {0x07}, ":1E", {0x1E}, "07 ::" + kWrong + "1E"},
        {"hex second digit wrong", hex, {0x07}, "1G\r", {0x07}, "07 :1G" + kWrong},
    });
}

TEST(SetupDataEntry, DecimalAndItsList) {
    // An entry ends at a CR or at its third digit, so "255\r" leaves the CR unread and "007" needs
    // none. "256" is refused at the third digit, and the CR behind it then keeps 7. In the list a
    // wrong key repeats only its own number: "9Z" is refused, the CR keeps 35, and the entry goes
    // on to 55, which "200" replaces.
    run_cases({
        {"one digit and CR", decimal, {24}, "2\r", {2}, "24 :2"},
        {"three digits end by themselves", decimal, {0}, "255\r", {255}, "0 :255", 1},
        {"above 255", decimal, {7}, "256\r", {7}, "7 :256" + kWrong},
        {"a non-digit", decimal, {7}, "1X12\r", {12}, "7 :1X" + kWrong + "12"},
        {"kept", decimal, {70}, "\r", {70}, "70 :"},
        {"leading zeros", decimal, {70}, "007", {7}, "70 :007"},
        {"plus one shown, minus one stored", plus_one, {24}, "43\r", {42}, "25 :43"},
        {"plus one kept across the wrap", plus_one, {255}, "\r", {255}, "0 :"},
        {"plus one of 0 wraps", plus_one, {1}, "0\r", {255}, "2 :0"},
        {"list: kept, typed, wrong then kept",
         tabs,
         {6, 15, 35, 55},
         "\r1\r9Z\r200",
         {6, 1, 35, 200},
         "6 :...   15 :1...   35 :9Z" + kWrong + "...   55 :200...   "},
    });
}

TEST(SetupDataEntry, TextStrings) {
    const Bytes teletype = text("Teletype        ");
    // Letters are stored in upper case and a CR pads with blanks up to 16, while bytes from 80h
    // are stored unchanged. After the control key the typed "AB" is lost, so the next CR keeps the
    // old text. The literal is split after \x9b because the 2 would otherwise be read as part of
    // the hex escape.
    run_cases({
        {"CR fills with blanks", text16, teletype, "abc\r", text("ABC             "),
         "Teletype         :ABC"},
        {"kept", text16, teletype, "\r", teletype, "Teletype         :"},
        {"full length ends by itself", text16, teletype, "abcdefghijklmnopq",
         text("ABCDEFGHIJKLMNOP"), "Teletype         :ABCDEFGHIJKLMNOP", 1},
        {"a control key starts over", text16, teletype, "ab\x1b\r", teletype,
         "Teletype         :AB^[" + kWrong},
        // Bytes from 80h, stored (from a printer file) or typed, never reach the terminal.
        {"bytes from 80h shown safely", text16,
         text("\x9b"
              "2J\xe9t\xc3\xa9         "),
         "\xc3\xa9\r", text("\xc3\xa9              "), "M-^[2JM-itM-CM-)          :M-CM-)"},
    });
}

TEST(SetupDataEntry, ByteStrings) {
    const Bytes codes = {0x04, 0x13, 0x19, 0x14, 0x16, 0xFF};
    const Bytes two = with_zeros({0x02, 0x1B, 0x45}, 8);
    // A fixed field takes a CR between two bytes as the end and zeroes the rest; inside a pair the
    // CR is wrong. A variable string starts with its count in hex, checked against the capacity
    // before any byte is read, and ends by itself after that many bytes. A CR before then is
    // refused, since the count would not match. Slots behind a shorter string are zeroed, so no
    // old bytes stay in the field.
    run_cases({
        {"fixed: CR after two bytes zeroes the rest",
         fixed6,
         codes,
         "0102\r",
         {0x01, 0x02, 0, 0, 0, 0},
         "0413191416FF :0102"},
        {"fixed: kept", fixed6, codes, "\r", codes, "0413191416FF :"},
        {"fixed: six bytes end by themselves",
         fixed6,
         codes,
         "a1a2a3a4a5a6\r",
         {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6},
         "0413191416FF :A1A2A3A4A5A6",
         1},
        {"fixed: CR inside a pair", fixed6, codes, "010\r\r", codes, "0413191416FF :010" + kWrong},
        {"variable: count above capacity", string7, two, "08\r", two,
         "(02)1B45 :(08)" + kWrong + "("},
        {"variable: count 0 empties", string7, two, "00", Bytes(8, 0), "(02)1B45 :(00)"},
        {"variable: count and bytes", string7, Bytes(8, 0), "021b45\r", two, "(00) :(02)1B45", 1},
        {"variable: kept", string7, two, "\r", two, "(02)1B45 :("},
        {"variable: CR before the last byte", string7, Bytes(8, 0), "021B\r\r", Bytes(8, 0),
         "(00) :(02)1B" + kWrong + "("},
        {"variable: a shorter string zeroes the old slots", string7,
         with_zeros({0x03, 0x11, 0x22, 0x33}, 8), "0144", with_zeros({0x01, 0x44}, 8),
         "(03)112233 :(01)44"},
    });
    // The printer initialisation: hex 14 (20 bytes) fits its 31, hex 20 (32) does not.
    Bytes twenty_bytes;
    // The count is typed in hex, so "14" announces 20 bytes; read as decimal it would end the
    // entry after 14 and leave keys over.
    std::string twenty_keys = "14";
    for (int i = 0; i < 20; ++i) {
        twenty_bytes.push_back(uint8_t(0x30 + i));
        char pair[3];
        // Upper-case digits match the echo, so the typed keys can also serve as the expected
        // output below.
        std::snprintf(pair, sizeof pair, "%02X", 0x30 + i);
        twenty_keys += pair;
    }
    Bytes stored = {0x14};
    stored.insert(stored.end(), twenty_bytes.begin(), twenty_bytes.end());
    run_cases({
        {"count 14h", string31, Bytes(32, 0), twenty_keys, with_zeros(stored, 32),
         "(00) :(14)" + std::string(twenty_keys.begin() + 2, twenty_keys.end())},
        {"count 20h", string31, Bytes(32, 0), "20\r", Bytes(32, 0), "(00) :(20)" + kWrong + "("},
    });
}

TEST(SetupConsole, ShowPrimitives) {
    MemoryConsole console;
    // Control codes show as ^ and a letter or sign, 7Fh as ^?, and a byte from 80h as M- followed
    // by the form of the byte less 80h: 9Bh is M- and 1Bh, thus M-^[.
    for (uint8_t c : {0x01, 0x0D, 0x1F, 0x20, 0x41, 0x7F, 0x80, 0x9B, 0xC1, 0xFF})
        setup::show_char(console, c);
    for (uint8_t v : {0x00, 0x0A, 0xFF}) setup::show_hex_byte(console, v);
    for (uint8_t v : {0, 7, 10, 100, 255}) {
        setup::show_decimal_byte(console, v);
        setup::put_char(console, ',');
    }
    EXPECT_EQ(console.output, "^A^M^_ A^?M-^@M-^[M-AM-^?000AFF0,7,10,100,255,");
}

TEST(SetupConsole, KeysDropExtendedKeysAndAbortOnControlCOrEndOfInput) {
    // The explicit length of 6 is needed because the script contains zero bytes, at which a plain
    // C string would end. The literal is split before a and b, which would otherwise count as hex
    // digits of the escape in front.
    MemoryConsole console(std::string("\x00\x48"
                                      "a\x00\x03"
                                      "b",
                                      6));
    EXPECT_EQ(setup::read_key(console), 'a'); // 00h 48h (an arrow) dropped
    EXPECT_EQ(setup::read_key(console), 'b'); // 00h 03h is an extended key, not Control-C
    EXPECT_THROW(setup::read_key(console), setup::Aborted);

    // The first 03h is used up by the read that aborts, the second is returned by the raw read,
    // and the last call finds no input left, which aborts a raw read as well.
    MemoryConsole control_c("\x03\x03");
    EXPECT_THROW(setup::read_key(control_c), setup::Aborted);
    EXPECT_EQ(setup::read_raw_key(control_c), 0x03); // the raw read takes it as a key
    EXPECT_THROW(setup::read_raw_key(control_c), setup::Aborted);
}

TEST(SetupConsole, FileNamesEndAtCROrLFAndACRLFPairEndsOneName) {
    // The four line ends cover CR LF, a lone LF, and two CRs in a row. If the LF of the first pair
    // were left over, the second name would come back empty instead of "two".
    MemoryConsole console("one\r\ntwo\nthree\r\rfour");
    EXPECT_EQ(setup::read_file_name(console), "one");
    EXPECT_EQ(setup::read_file_name(console), "two");
    EXPECT_EQ(setup::read_file_name(console), "three");
    EXPECT_EQ(setup::read_file_name(console), "");                // a second CR is an empty name
    EXPECT_THROW(setup::read_file_name(console), setup::Aborted); // input ends inside "four"
    // The line ends themselves are not echoed, and "four" appears although its read was aborted,
    // since the echo comes key by key.
    EXPECT_EQ(console.output, "onetwothreefour");                 // echoed as typed

    MemoryConsole control_c("ab\x03z\r");
    EXPECT_THROW(setup::read_file_name(control_c), setup::Aborted);
    // The LF of a CR LF pair is not taken as a key either.
    MemoryConsole key_after("x.jxp\r\nY");
    setup::read_file_name(key_after);
    // A left-over LF would be returned here in place of the Y, and a question asked after a file
    // name would get a wrong key.
    EXPECT_EQ(setup::read_key(key_after), 'Y');
}

} // namespace
} // namespace jex::test
