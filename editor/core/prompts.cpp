// Line input, numbers and the one yes/no question.
#include "editor/core/prompts.h"

#include <cstring>

#include "editor/core/command_loop.h"
#include "editor/core/error_display.h"
#include "editor/core/key_translations.h"
#include "editor/core/keyboard.h"
#include "editor/screen/display.h"
#include "editor/screen/screen_update.h"

namespace jex {

namespace {

constexpr uint8_t kCtrlP = 0x10;
constexpr uint8_t kCtrlS = 0x13;
constexpr uint8_t kCtrlU = 0x15;
constexpr uint8_t kCtrlX = 0x18;
constexpr uint8_t kFirstExtendedKey = 0x80;
constexpr uint8_t kYesKey = 0x19; // Y, y and ^Y after to_control
constexpr uint8_t kNoKey = 0x0E;  // N, n and ^N

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// Whether the answer's character at `index` is shown: it is not where it would come to the
// row's last column or beyond, on a screen too narrow for the prompt and the whole answer
// (there it would run on into the row below).
bool answer_char_shown(const Editor& ed, int index) {
    const char* prompt = ed.prompt.open_prompt;
    const int column = (prompt != nullptr ? int(std::strlen(prompt)) : 0) + index;
    return column < ed.cfg.screen_columns - 1;
}

// Takes the last character of the answer back, on the screen too.
void erase_last(Editor& ed, int& length) {
    if (length == 0) return;
    --length;
    if (!answer_char_shown(ed, length)) return;
    put_char(ed, kBackspace);
    put_char(ed, ' ');
    put_char(ed, kBackspace);
}

// Echoes the answer's character at `index`: control codes as the character 40h higher,
// highlighted.
void echo_answer_char(Editor& ed, int index) {
    const uint8_t c = ed.prompt.prompt_buffer[index];
    if (!answer_char_shown(ed, index)) return;
    if (c < 0x20) {
        highlight_on(ed);
        put_char(ed, uint8_t(c + 0x40));
        highlight_off(ed);
    } else {
        put_char(ed, c);
    }
}

// Appends a character and echoes it.
void append(Editor& ed, int& length, uint8_t c) {
    ed.prompt.prompt_buffer[length] = c;
    echo_answer_char(ed, length);
    ++length;
}

// The key after ^P, taken literally: nothing (0) for a space, DEL for the Del key; other
// extended keys are passed over.
uint8_t literal_key(Editor& ed) {
    for (;;) {
        const uint8_t k = to_control(get_key(ed));
        if (k == kDelKey) return kDel;
        if (k < kFirstExtendedKey) return k == ' ' ? 0 : k;
    }
}

// A paste at a line input: its first line is typed into the answer as far as it fits, each
// byte a character (none runs as a key of the line editor); the rest of it is dropped.
void paste_into_answer(Editor& ed, int& length, int limit) {
    uint8_t piece[256];
    bool line_end = false;
    while (!line_end) {
        const size_t n = read_paste(ed, piece, sizeof piece);
        if (n == 0) break;
        for (size_t i = 0; i < n && !line_end; ++i) {
            const uint8_t c = piece[i];
            line_end = c == kCR || c == kLF;
            // The answer holds no 00h and no byte of 80h and above, as typing gives none.
            if (!line_end && c != 0 && c < kFirstExtendedKey && length < limit - 1)
                append(ed, length, c);
        }
    }
    drop_paste(ed);
}

} // namespace

int read_line(Editor& ed, uint8_t input_limit) {
    // The answer and its terminator must fit the prompt buffer.
    const int limit = input_limit < kPromptBufferSize ? input_limit : kPromptBufferSize;
    int length = 0;
    for (;;) {
        // A character typed past the limit is shown and taken back at once.
        while (length > 0 && length >= limit) erase_last(ed, length);
        cursor_to_output(ed);
        ed.prompt.open_answer_length = length;
        const uint8_t k = get_key(ed);
        switch (k) {
        case kBackspace:
        case kCtrlS:
        case kDel:
        case kDelKey: erase_last(ed, length); break;
        case kCtrlP:
            // 00h would end the answer early: ^P @ stores nothing, as ^P space does.
            if (const uint8_t c = literal_key(ed); c != 0) append(ed, length, c);
            break;
        case kCtrlX:
            while (length > 0) erase_last(ed, length);
            break;
        case kCtrlU:
            // The command is abandoned, and with it the answer begun.
            ed.prompt.prompt_buffer[0] = 0;
            abort_to_command_level(ed);
        case kCR:
            ed.prompt.prompt_buffer[length] = 0;
            ed.prompt.open_prompt = nullptr;
            return length;
        case kPasteKey: paste_into_answer(ed, length, limit); break;
        default:
            // Extended keys are ignored, and so is a 00h from a macro. A character from
            // outside ASCII cannot be part of an answer: the bell says it was not taken.
            if (k < kFirstExtendedKey && k != 0)
                append(ed, length, k);
            else if (k == kForeignKey)
                ring_bell(ed);
            break;
        }
    }
}

NumberResult read_number(Editor& ed, uint8_t current_value) {
    if (read_line(ed, 4) == 0) return {true, current_value};
    const ParsedNumber n = parse_number(ed.prompt.prompt_buffer, 0);
    return {n.ok, n.value};
}

ParsedNumber parse_number(const uint8_t* text, int position) {
    int digits = 0;
    while (digits < 4 && is_digit(text[position + digits])) ++digits;
    if (digits == 0 || digits == 4) return {false, 0, false, position};
    int value = 0;
    for (int i = 0; i < digits; ++i) value = value * 10 + (text[position + i] - '0');
    if (value > 255) return {false, 0, false, position};
    return {true, uint8_t(value), value == 0, position + digits};
}

void format_number(uint16_t value, uint8_t out[5]) {
    int n = 0;
    bool started = false;
    for (const int power : {10000, 1000, 100, 10}) {
        const int digit = value / power;
        if (digit != 0) started = true;
        if (started) out[n++] = uint8_t('0' + digit);
        value = uint16_t(value % power);
    }
    out[n++] = uint8_t('0' + value);
    while (n < 5) out[n++] = ' ';
}

void reshow_message_row(Editor& ed) {
    PromptState& p = ed.prompt;
    if (p.open_error) {
        draw_error_message(ed);
    } else if (p.open_prompt != nullptr) {
        const int length = p.open_answer_length;
        show_prompt(ed, p.open_prompt);
        // show_prompt leaves the output position right after the prompt, where the answer goes.
        for (int i = 0; i < length; ++i) echo_answer_char(ed, i);
        p.open_answer_length = length;
        cursor_to_output(ed);
    }
    // A waiting screen goes over them and puts the cursor where it had it.
    if (p.open_screen != nullptr) {
        p.open_screen(ed);
        return;
    }
    if (p.open_error || p.open_prompt == nullptr) place_cursor(ed);
}

bool ask_abandon(Editor& ed) {
    return ask_yes_no(ed, "Abandon edit? (Y/N): ");
}

bool ask_yes_no(Editor& ed, const char* question) {
    show_prompt(ed, question);
    for (;;) {
        const uint8_t k = to_control(get_key(ed));
        if (k == kYesKey || k == kNoKey || k == kEsc) {
            ed.prompt.open_prompt = nullptr;
            return k == kYesKey;
        }
    }
}

} // namespace jex
