#include "setup/console_io.h"

namespace jex::setup {

namespace {

uint8_t next_byte(Console& console) {
    const int b = console.read_byte();
    if (b == kEndOfInput) throw Aborted{};
    return uint8_t(b);
}

} // namespace

uint8_t read_raw_key(Console& console) {
    for (;;) {
        const uint8_t b = next_byte(console);
        if (b != 0x00) return b;
        next_byte(console); // the scan code of an extended key
    }
}

uint8_t read_key(Console& console) {
    const uint8_t b = read_raw_key(console);
    if (b == kControlC) throw Aborted{};
    return b;
}

uint8_t uppercase(uint8_t c) {
    return c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c;
}

uint8_t read_key_with_echo(Console& console) {
    const uint8_t c = uppercase(read_key(console));
    // A control code is echoed in its visible form, so that no key reaches the terminal as a
    // command of its own.
    if (c != kCR) show_char(console, c);
    return c;
}

std::string read_file_name(Console& console) {
    std::optional<std::string> name = console.read_line();
    if (!name) throw Aborted{};
    return *name;
}

void put_char(Console& console, uint8_t c) {
    console.write(&c, 1);
}

void put_text(Console& console, const char* text) {
    size_t n = 0;
    while (text[n] != '\0') ++n;
    console.write(reinterpret_cast<const uint8_t*>(text), n);
}

void put_new_line(Console& console) {
    const uint8_t crlf[2] = {0x0D, 0x0A};
    console.write(crlf, 2);
}

void put_on_new_line(Console& console, const char* text) {
    put_new_line(console);
    put_text(console, text);
}

void put_after_empty_line(Console& console, const char* text) {
    put_new_line(console);
    put_on_new_line(console, text);
}

void show_char(Console& console, uint8_t c) {
    // A byte with bit 7 (a 9Bh is a command to many terminals) as "M-" and its lower seven bits.
    if (c >= 0x80) {
        put_char(console, 'M');
        put_char(console, '-');
        c = uint8_t(c & 0x7F);
    }
    if (c < 0x20 || c == kDelete) {
        put_char(console, '^');
        put_char(console, uint8_t(c ^ 0x40));
    } else {
        put_char(console, c);
    }
}

int shown_width(uint8_t c) {
    return (c >= 0x80 ? 2 : 0) + ((c & 0x7F) < 0x20 || (c & 0x7F) == kDelete ? 2 : 1);
}

void show_hex_byte(Console& console, uint8_t value) {
    const char digits[] = "0123456789ABCDEF";
    put_char(console, uint8_t(digits[value >> 4]));
    put_char(console, uint8_t(digits[value & 0x0F]));
}

void show_decimal_byte(Console& console, uint8_t value) {
    if (value >= 100) put_char(console, uint8_t('0' + value / 100));
    if (value >= 10) put_char(console, uint8_t('0' + value / 10 % 10));
    put_char(console, uint8_t('0' + value % 10));
}

} // namespace jex::setup
