/*
 * Prompts for settings fields and stores the answers straight in the caller's bytes. An entry
 * routine shows the present value, then hands enter a lambda that is repeated until it returns
 * true. Answers of several bytes gather in a scratch array and are copied once the whole answer is
 * good, so a wrong key leaves the field as it was. Control-C or the end of input leaves through
 * the Aborted exception of the key reads.
 */
#include "setup/data_entry.h"

#include <cstring>

#include "setup/console_io.h"

namespace jex::setup {

namespace {

constexpr uint8_t kBlank = 0x20;
// Room for the longest field typed in one entry: the 31-byte printer initialisation.
constexpr int kScratchSize = 32;

// Runs one attempt after " :" until it succeeds.
template <class Attempt> void enter(Console& console, Attempt attempt) {
    for (;;) {
        put_text(console, " :");
        if (attempt()) return;
        put_char(console, '?');
        put_char(console, kBell);
        put_new_line(console);
    }
}

// Lower-case letters give -1, so keys must come uppercased, as read_key_with_echo returns them.
int hex_digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int decimal_digit(uint8_t c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// The second digit of a hex pair whose first key is `first`; false when either is not a digit.
bool finish_hex_pair(Console& console, uint8_t first, uint8_t& value) {
    const int high = hex_digit(first);
    if (high < 0) return false;
    // A carriage return here is a wrong key: it can end an entry only in place of a pair's first
    // digit.
    const int low = hex_digit(read_key_with_echo(console));
    if (low < 0) return false;
    value = uint8_t(high * 16 + low);
    return true;
}

void show_hex_bytes(Console& console, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) show_hex_byte(console, bytes[i]);
}

} // namespace

void enter_logical(Console& console, uint8_t& field) {
    put_char(console, field != 0 ? 'Y' : 'N');
    enter(console, [&] {
        // Read without echo, so that only an accepted Y or N appears on the screen.
        const uint8_t key = uppercase(read_key(console));
        if (key == kCR) return true;
        if (key != 'Y' && key != 'N') return false;
        put_char(console, key);
        field = key == 'Y' ? kYes : kNo;
        return true;
    });
}

void enter_character(Console& console, uint8_t& field) {
    show_char(console, field);
    enter(console, [&] {
        const uint8_t key = read_key(console);
        if (key == kCR) return true;
        field = uppercase(key);
        show_char(console, field);
        return true;
    });
}

void enter_hex(Console& console, uint8_t& field) {
    show_hex_byte(console, field);
    enter(console, [&] {
        const uint8_t first = read_key_with_echo(console);
        if (first == kCR) return true;
        return finish_hex_pair(console, first, field);
    });
}

void enter_decimal(Console& console, uint8_t& field) {
    show_decimal_byte(console, field);
    enter(console, [&] {
        int value = 0;
        for (int digits = 0; digits < 3; ++digits) {
            const uint8_t key = read_key_with_echo(console);
            if (key == kCR) {
                // The keys 4, 2 and a carriage return store 42; two digits reach 99 at most, so no
                // range test is needed here.
                if (digits > 0) field = uint8_t(value);
                return true;
            }
            const int d = decimal_digit(key);
            if (d < 0) return false;
            value = value * 10 + d;
        }
        // Three digits can reach 999; 256 is refused rather than cut to its low byte.
        if (value > 255) return false;
        field = uint8_t(value);
        return true;
    });
}

void enter_decimal_list(Console& console, uint8_t* fields, int count) {
    for (int i = 0; i < count; ++i) {
        // A carriage return keeps just this field and goes on to the next; a wrong key repeats
        // this one alone.
        enter_decimal(console, fields[i]);
        put_text(console, "...   ");
    }
}

void enter_decimal_plus_one(Console& console, uint8_t& field) {
    // Both adjustments wrap modulo 256, so a kept value comes back unchanged.
    uint8_t shown = uint8_t(field + 1);
    // A stored 9 is shown as 10; typing 1 stores 0, and typing 0 stores 255.
    enter_decimal(console, shown);
    field = uint8_t(shown - 1);
}

void enter_text(Console& console, uint8_t* field, int length) {
    for (int i = 0; i < length; ++i) show_char(console, field[i]);
    enter(console, [&] {
        // The length must be at most kScratchSize, as both the loop and the copy run up to it.
        uint8_t typed[kScratchSize];
        for (int i = 0; i < length; ++i) {
            const uint8_t key = read_key_with_echo(console);
            if (key == kCR) {
                if (i == 0) return true;
                // With a length of 8 and three keys typed, bytes 3 to 7 become blanks.
                std::memset(typed + i, kBlank, size_t(length - i));
                break;
            }
            // Backspace ends up here too: it starts the whole entry over instead of rubbing out
            // one key.
            if (key < 0x20) return false;
            typed[i] = key;
        }
        std::memcpy(field, typed, size_t(length));
        return true;
    });
}

void enter_fixed_bytes(Console& console, uint8_t* field, int length) {
    show_hex_bytes(console, field, length);
    enter(console, [&] {
        uint8_t typed[kScratchSize] = {};
        for (int i = 0; i < length; ++i) {
            const uint8_t first = read_key_with_echo(console);
            if (first == kCR) {
                if (i == 0) return true;
                break; // the rest stays zero
            }
            if (!finish_hex_pair(console, first, typed[i])) return false;
        }
        std::memcpy(field, typed, size_t(length));
        return true;
    });
}

void enter_byte_string(Console& console, uint8_t& count, uint8_t* bytes, int capacity) {
    // A count beyond the capacity can only come from a damaged file; show no more than fits.
    const int shown = count <= capacity ? count : capacity;
    put_char(console, '(');
    show_hex_byte(console, uint8_t(shown));
    put_char(console, ')');
    show_hex_bytes(console, bytes, shown);
    enter(console, [&] {
        put_char(console, '(');
        const uint8_t first = read_key_with_echo(console);
        if (first == kCR) return true;
        uint8_t new_count;
        if (!finish_hex_pair(console, first, new_count)) return false;
        put_char(console, ')');
        // Tested before any byte is read, so the count also bounds the loop below.
        if (new_count > capacity) return false;
        uint8_t typed[kScratchSize] = {};
        for (int i = 0; i < new_count; ++i)
            if (!finish_hex_pair(console, read_key_with_echo(console), typed[i])) return false;
        count = new_count;
        // Copies the full capacity, so bytes behind the new count become zero; a count of 00
        // clears them all.
        std::memcpy(bytes, typed, size_t(capacity));
        return true;
    });
}

} // namespace jex::setup
