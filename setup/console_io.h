// The console primitives every page of JEXSETUP uses: keys, characters, texts and numbers.
#pragma once

#include <cstdint>
#include <string>

#include "setup/console.h"

namespace jex::setup {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kControlC = 0x03;
constexpr uint8_t kControlP = 0x10;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;

// Thrown by the key reads on Control-C or the end of input: JEXSETUP ends without writing.
struct Aborted {};

// A key without echo. Extended keys (00h and a scan code) are dropped; Control-C aborts.
uint8_t read_key(Console& console);
// The same without the Control-C test; only the end of input aborts.
uint8_t read_raw_key(Console& console);
uint8_t uppercase(uint8_t c);
// read_key, uppercased and echoed unless it is the carriage return.
uint8_t read_key_with_echo(Console& console);
// A file name at a JXP or JXK prompt; Control-C or the end of input aborts.
std::string read_file_name(Console& console);

void put_char(Console& console, uint8_t c);
void put_text(Console& console, const char* text);
void put_new_line(Console& console);
// A new line, then the text: the start of a prompt or of a line of a page.
void put_on_new_line(Console& console, const char* text);
// A new line, an empty line, then the text: the start of a page or of a file dialogue.
void put_after_empty_line(Console& console, const char* text);
// A code below 20h as "^" and the code plus 40h, DEL (7Fh) as "^?"; a code of 80h and above as
// "M-" and the form of its lower seven bits (81h "M-^A", C1h "M-A"); anything else as it is.
// No byte reaches the terminal as a control code of its own.
void show_char(Console& console, uint8_t c);
// How many characters show_char shows for `c`.
int shown_width(uint8_t c);
void show_hex_byte(Console& console, uint8_t value);
void show_decimal_byte(Console& console, uint8_t value);

} // namespace jex::setup
