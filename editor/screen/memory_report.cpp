// The memory report (^KI): the size the text will have in its file, the memory it takes and the
// free memory, figured on the packed text.
#include "editor/screen/memory_report.h"

#include <cstring>

#include "config/version.h"
#include "editor/core/error_display.h"
#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/screen/display.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

// Characters the text will have in its file: one per stored byte, one more for each packed
// byte (its blank) and for each line end written as CR LF; an LF text writes a bare LF except
// in mode W. A full store of packed bytes comes to more than 65,535, so the count is wider.
uint32_t file_size(const Editor& ed) {
    const FileState& f = ed.active;
    const uint8_t* t = f.text();
    const bool crlf = !f.lf_text || f.file_mode == 'W';
    uint32_t size = 0;
    auto count = [&](uint16_t from, uint16_t to) { // stored bytes from..to-1
        for (uint32_t p = from; p < to; ++p) {
            ++size;
            if ((t[p] & 0x80) != 0 || (t[p] == kCR && crlf)) ++size;
        }
    };
    count(f.text_start, uint16_t(f.before_end + 1));
    count(f.after_start, uint16_t(f.text_end + 1));
    return size;
}

void append(uint8_t*& out, const char* s) {
    const size_t n = std::strlen(s);
    std::memcpy(out, s, n);
    out += n;
}

void append_blanks(uint8_t*& out, uint8_t n) {
    *out++ = 0x80;
    *out++ = n;
}

void append_number(uint8_t*& out, uint16_t value) {
    format_number(value, out);
    out += 5;
}

// The file size in decimal, left-aligned in five characters like the other numbers; a size
// of 100,000 or more takes a sixth.
void append_size(uint8_t*& out, uint32_t value) {
    uint8_t digits[10];
    int n = 0;
    do {
        digits[n++] = uint8_t('0' + value % 10);
        value /= 10;
    } while (value != 0);
    const int width = n;
    while (n > 0) *out++ = digits[--n];
    for (int i = width; i < 5; ++i) *out++ = ' ';
}

// The report's two rows below the status line, and its rule line.
void show_memory_report(Editor& ed) {
    const FileState& f = ed.active;
    const uint16_t free = free_space(ed);
    const uint16_t used = uint16_t((f.text_end + 1 - f.text_start) - free);

    uint8_t text[128];
    uint8_t* out = text;
    append_blanks(out, 28);
    append(out, "JEX " JEX_VERSION);
    *out++ = kCR;
    append_blanks(out, 12);
    append(out, "File size: ");
    append_size(out, file_size(ed));
    append_blanks(out, 5);
    append(out, "Memory used: ");
    append_number(out, used);
    append_blanks(out, 5);
    append(out, "Free: ");
    append_number(out, free);
    *out++ = kCR;
    *out = 0;

    move_to(ed, first_text_row(ed), 0);
    put_highlighted_line(ed, text);
    // Under the report's two rows, where the window has a row for it (not over the frozen part
    // of a split window, nor past the screen's last row).
    if (ed.cfg.screen_lines > 2) draw_rule_line(ed);
}

} // namespace

void memory_info(Editor& ed) {
    pack_spaces(ed);
    show_memory_report(ed);
    wait_esc_or_space_showing(ed, show_memory_report);
    request_redraw(ed, redraw_all);
}

} // namespace jex
