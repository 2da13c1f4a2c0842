// Prompts, line input, numbers and the Y/N question.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

// The answer is left zero-terminated in prompt_buffer; returns its length.
int read_line(Editor& ed, uint8_t input_limit = 66);

struct NumberResult {
    bool ok;
    uint8_t value;
};
NumberResult read_number(Editor& ed, uint8_t current_value);

struct ParsedNumber {
    bool ok;
    uint8_t value;
    bool is_zero;
    int next; // position just after the digits
};
ParsedNumber parse_number(const uint8_t* text, int position);

// Decimal, left-aligned, blank-padded to five characters.
void format_number(uint16_t value, uint8_t out[5]);

// A Y/N question shown as a prompt on the message row: true for Y, false for N or ESC.
bool ask_yes_no(Editor& ed, const char* question);
bool ask_abandon(Editor& ed);

// After the screen was repainted for a new terminal size: the prompt that waits for its answer
// and the answer typed so far are shown again, the cursor behind them; or the error message
// that waits for ESC or a blank. Then a screen that waits (open_screen) is drawn again, and it
// places the cursor. Otherwise the cursor is put back in the text.
void reshow_message_row(Editor& ed);

} // namespace jex
