/*
 * Builds key and line input on the input_byte and write that a derived class supplies. Both reads
 * share skip_lf_, so a line ended by CR LF leaves no stray LF for the next read.
 */
#include "setup/console.h"

namespace jex::setup {

namespace {
constexpr int kControlC = 0x03;
constexpr int kCR = 0x0D;
constexpr int kLF = 0x0A;
} // namespace

int Console::read_byte() {
    int b = input_byte();
    if (skip_lf_) {
        skip_lf_ = false;
        if (b == kLF) b = input_byte();
    }
    return b;
}

std::optional<std::string> Console::read_line() {
    std::string name;
    for (;;) {
        const int b = read_byte();
        if (b == kEndOfInput || b == kControlC) return std::nullopt;
        if (b == kCR || b == kLF) {
            // The LF is not read here: after a lone CR that would wait for another key.
            skip_lf_ = b == kCR;
            return name;
        }
        name += char(b);
        // Echo as the line input of a terminal would, control codes in their ^ form.
        uint8_t echo[2] = {uint8_t(b), 0};
        size_t length = 1;
        if (b < 0x20) {
            echo[0] = '^';
            echo[1] = uint8_t(b + 0x40);
            length = 2;
        }
        write(echo, length);
    }
}

} // namespace jex::setup
