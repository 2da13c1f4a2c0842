// The settings block: the ConfigBlock that JEXSETUP patches inside the JEX executable, and the
// ScreenCodes record that lies right behind it. Both are byte-exact file formats.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jex {

// Flag bytes of the block hold one of these two values, all bits clear or all bits set.
constexpr uint8_t kNo = 0x00;
constexpr uint8_t kYes = 0xFF;

#pragma pack(push, 1)

// A count byte followed by N byte slots; the first `count` slots are the string.
template <int N> struct ByteString {
    uint8_t count;
    uint8_t bytes[N];
};

struct PrinterToggle {
    // Mask bit 7 off before using the count as a length; lengths up to 7 need just the low three
    // bits.
    ByteString<7> on; // bit 7 of on.count holds the toggle state while printing
    ByteString<7> off;
};

// The printer section (also the body of a JXP file).
struct PrinterInstall {
    // Padded with blanks to 16 bytes, with neither a count nor a closing zero.
    uint8_t printer_id[16];
    ByteString<31> printer_init;
    ByteString<18> printer_uninit;
    uint8_t lf_after_cr;
    uint8_t toggle_codes[6];
    uint8_t switch_codes[6];
    PrinterToggle toggles[6];
    ByteString<7> switch_string[6];
};

constexpr int kMacroKeys = 10;
// The 1012 bytes for keys plus one length byte for each of the ten macros; those ten are taken
// even when every macro is undefined.
constexpr int kMacroDefsSize = 1022;
constexpr int kMacroFreeMax = 1012;
constexpr int kMacroMaxLength = 128;

// The macro key section (bytes 2.. are also the body of a JXK file).
struct MacroKeyArea {
    uint8_t macro_free[2]; // little-endian, at an odd offset of the block: use the accessors
    // Packed records without an index: a change in one length moves every later record. An
    // undefined key still keeps its zero length byte, so there are ten records at all times.
    uint8_t macro_defs[kMacroDefsSize];

    constexpr uint16_t free_bytes() const { return uint16_t(macro_free[0] | (macro_free[1] << 8)); }
    // Stores the number alone, without checking it against macro_defs; macro_recount is what
    // derives it from the lengths. 1012 is 03F4h and is stored as F4h, 03h.
    constexpr void set_free_bytes(uint16_t v) {
        macro_free[0] = uint8_t(v & 0xFF);
        macro_free[1] = uint8_t(v >> 8);
    }
};

// Every field is made of single bytes, so the layout depends on neither alignment nor the byte
// order of the machine. Inserting or resizing a field shifts all that follow it, and the asserts
// below then stop the build.
struct ConfigBlock {
    uint8_t signature[5];      // "JEXCF"
    uint8_t config_version[2]; // 01h 10h
    // Installation parameters.
    uint8_t clock_speed;
    uint8_t ibm_pc;
    uint8_t screen_columns;
    uint8_t screen_lines;
    uint8_t fast_scroll;
    uint8_t normal_attribute;
    uint8_t highlight_attribute;
    uint8_t snow_removal;
    uint8_t block_cursor;
    // Fills 10h to 16h, so that the user options begin at 17h.
    uint8_t reserved1[7];
    // User options.
    uint8_t make_backups;
    // A letter, not a kNo or kYes flag.
    uint8_t default_file_mode;
    uint8_t default_insert;
    uint8_t default_ruler;
    uint8_t default_hcr_display;
    uint8_t hyphenation_enabled;
    uint8_t left_margin;
    uint8_t right_margin;
    uint8_t page_length;
    uint8_t scroll_overlap;
    uint8_t hscroll_delay;
    uint8_t bell_on_error;
    uint8_t bs_deletes_left;
    uint8_t del_deletes_right;
    uint8_t block_marker_code;
    uint8_t wildcard_char;
    uint8_t tab_spacing;
    uint8_t variable_tabs[8];
    uint8_t time_ampm;
    uint8_t date_day_month;
    // Fills 32h to 36h, ahead of the printer section at 37h.
    uint8_t reserved2[5];
    PrinterInstall printer;
    uint8_t reserved3[32];
    MacroKeyArea macros;
};

// Each four-byte string takes five bytes with its count, so the strings start at 2, 7, 12 and so
// on up to 37; the longer cursor address takes nine and puts term_autowrap at 46.
struct ScreenCodes {
    uint8_t video_segment[2]; // little-endian paragraph
    ByteString<4> term_clear_screen;
    ByteString<4> term_exit;
    ByteString<4> term_clear_eol;
    ByteString<4> term_insert_line;
    ByteString<4> term_delete_line;
    ByteString<4> term_highlight_on;
    ByteString<4> term_highlight_off;
    ByteString<8> term_cursor_address;
    uint8_t term_autowrap;
};

// The whole run of bytes embedded in the JEX executable.
struct SettingsImage {
    ConfigBlock config;
    // Follows config directly at offset 1335, since the packing leaves no padding between them.
    ScreenCodes screen;
};

#pragma pack(pop)

// The sizes catch a field added or dropped; the offsets further down also catch two changes that
// cancel out, such as one field growing while another shrinks.
static_assert(sizeof(PrinterInstall) == 224);
static_assert(sizeof(MacroKeyArea) == 1024);
static_assert(sizeof(ConfigBlock) == 1335);
static_assert(sizeof(ScreenCodes) == 47);
static_assert(sizeof(SettingsImage) == 1382);

static_assert(offsetof(ConfigBlock, clock_speed) == 0x07);
static_assert(offsetof(ConfigBlock, screen_lines) == 0x0A);
static_assert(offsetof(ConfigBlock, block_cursor) == 0x0F);
static_assert(offsetof(ConfigBlock, make_backups) == 0x17);
static_assert(offsetof(ConfigBlock, hyphenation_enabled) == 0x1C);
static_assert(offsetof(ConfigBlock, hscroll_delay) == 0x21);
static_assert(offsetof(ConfigBlock, block_marker_code) == 0x25);
static_assert(offsetof(ConfigBlock, tab_spacing) == 0x27);
static_assert(offsetof(ConfigBlock, variable_tabs) == 0x28);
static_assert(offsetof(ConfigBlock, time_ampm) == 0x30);
static_assert(offsetof(ConfigBlock, date_day_month) == 0x31);
static_assert(offsetof(ConfigBlock, printer) == 0x37);
// Offsets within the printer section are added to its place in the block: 37h plus the 16 bytes of
// printer_id gives 47h.
static_assert(offsetof(ConfigBlock, printer) + offsetof(PrinterInstall, printer_init) == 0x47);
static_assert(offsetof(ConfigBlock, printer) + offsetof(PrinterInstall, printer_uninit) == 0x67);
static_assert(offsetof(ConfigBlock, printer) + offsetof(PrinterInstall, lf_after_cr) == 0x7A);
static_assert(offsetof(ConfigBlock, printer) + offsetof(PrinterInstall, toggle_codes) == 0x7B);
static_assert(offsetof(ConfigBlock, printer) + offsetof(PrinterInstall, switch_codes) == 0x81);
static_assert(offsetof(ConfigBlock, printer) + offsetof(PrinterInstall, toggles) == 0x87);
static_assert(offsetof(ConfigBlock, printer) + offsetof(PrinterInstall, switch_string) == 0xE7);
static_assert(offsetof(ConfigBlock, reserved3) == 0x117);
static_assert(offsetof(ConfigBlock, macros) == 0x137);
static_assert(offsetof(ConfigBlock, macros) + offsetof(MacroKeyArea, macro_defs) == 0x139);
static_assert(offsetof(ScreenCodes, term_clear_screen) == 2);
static_assert(offsetof(ScreenCodes, term_exit) == 7);
static_assert(offsetof(ScreenCodes, term_clear_eol) == 12);
static_assert(offsetof(ScreenCodes, term_insert_line) == 17);
static_assert(offsetof(ScreenCodes, term_delete_line) == 22);
static_assert(offsetof(ScreenCodes, term_highlight_on) == 27);
static_assert(offsetof(ScreenCodes, term_highlight_off) == 32);
static_assert(offsetof(ScreenCodes, term_cursor_address) == 37);
static_assert(offsetof(ScreenCodes, term_autowrap) == 46);

// The seven bytes by which JEXSETUP finds the block.
constexpr int kSignatureLength = 7;

// The block as shipped. `macro_free` is 1012 here; JEXSETUP's default_block holds 0 there.
constexpr SettingsImage shipped_settings() {
    // Zeroes the whole image first, so what is not set below is zero: the reserved bytes, the
    // printer strings with their counts, and the length bytes of all ten macros.
    SettingsImage s{};
    ConfigBlock& c = s.config;
    c.signature[0] = 'J';
    c.signature[1] = 'E';
    c.signature[2] = 'X';
    c.signature[3] = 'C';
    c.signature[4] = 'F';
    c.config_version[0] = 0x01;
    c.config_version[1] = 0x10;
    c.clock_speed = 0x80;
    c.ibm_pc = kYes;
    c.screen_columns = 80;
    c.screen_lines = 24;
    c.fast_scroll = kNo;
    c.normal_attribute = 0x07;
    c.highlight_attribute = 0x7F;
    c.snow_removal = kNo;
    c.block_cursor = kNo;
    c.make_backups = kYes;
    c.default_file_mode = 'A';
    c.default_insert = kNo;
    c.default_ruler = kNo;
    c.default_hcr_display = kYes;
    c.hyphenation_enabled = kYes;
    c.left_margin = 1;
    c.right_margin = 70;
    c.page_length = 56;
    c.scroll_overlap = 2;
    c.hscroll_delay = 0x01;
    c.bell_on_error = kNo;
    c.bs_deletes_left = kNo;
    c.del_deletes_right = kNo;
    c.block_marker_code = 0x02;
    c.wildcard_char = '_';
    c.tab_spacing = 7;
    // Four of the eight slots are filled, in rising order; the other four stay zero.
    c.variable_tabs[0] = 6;
    c.variable_tabs[1] = 15;
    c.variable_tabs[2] = 35;
    c.variable_tabs[3] = 55;
    c.time_ampm = kYes;
    c.date_day_month = kNo;
    PrinterInstall& p = c.printer;
    const char id[9] = {'T', 'e', 'l', 'e', 't', 'y', 'p', 'e', 0};
    // Copies the eight letters and fills the other eight places with blanks; the zero that ends id
    // is never copied.
    for (int i = 0; i < 16; ++i) p.printer_id[i] = i < 8 ? uint8_t(id[i]) : uint8_t(' ');
    p.lf_after_cr = kYes;
    const uint8_t toggles[6] = {0x04, 0x13, 0x19, 0x14, 0x16, 0xFF};
    const uint8_t switches[6] = {0x11, 0x17, 0x05, 0x12, 0xFF, 0xFF};
    // Just the codes are set here; the strings in toggles and switch_string keep a count of zero.
    for (int i = 0; i < 6; ++i) {
        p.toggle_codes[i] = toggles[i];
        p.switch_codes[i] = switches[i];
    }
    // Agrees with the zeroed macro_defs: ten empty definitions leave all 1012 bytes free, the same
    // value macro_recount would arrive at.
    c.macros.set_free_bytes(kMacroFreeMax);

    ScreenCodes& t = s.screen;
    // Low byte first, giving B800h, the segment of PC colour text memory.
    t.video_segment[0] = 0x00;
    t.video_segment[1] = 0xB8;
    // Builds the four-byte ANSI sequences, which differ just in their last two bytes: '2' and 'J'
    // give ESC [ 2 J, which clears the screen. All four slots are used, so the count is always 4.
    auto code4 = [](ByteString<4>& b, uint8_t c3, uint8_t c4) {
        b.count = 4;
        b.bytes[0] = 0x1B;
        b.bytes[1] = '[';
        b.bytes[2] = c3;
        b.bytes[3] = c4;
    };
    code4(t.term_clear_screen, '2', 'J');
    code4(t.term_exit, '2', 'J');
    code4(t.term_clear_eol, '0', 'K');
    code4(t.term_insert_line, '1', 'L');
    code4(t.term_delete_line, '1', 'M');
    code4(t.term_highlight_on, '7', 'm');
    code4(t.term_highlight_off, '0', 'm');
    const uint8_t address[8] = {0x1B, '[', '0', '0', ';', '0', '0', 'H'};
    t.term_cursor_address.count = 8;
    for (int i = 0; i < 8; ++i) t.term_cursor_address.bytes[i] = address[i];
    t.term_autowrap = kYes;
    return s;
}

} // namespace jex
