// The pending error code and its display on the message row.
#include "editor/core/error_display.h"

#include <cstring>

#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/macro/output_switches.h"
#include "editor/screen/display.h"
#include "editor/screen/screen_update.h"

namespace jex {

namespace {

constexpr uint8_t kBlankRun = 0x80; // display text: 80h n = n blanks
constexpr uint8_t kMessageIndent = 29;

// The message of each code from 0 to 9; 5 and 6 are not set by anything.
constexpr const char* kMessages[] = {
    "",      "Out of Memory", "Invalid Key", "I/O Error",    "Not Found",
    "Error", "Error",         "Error",       "Syntax Error", "Cannot Reformat",
};

} // namespace

void set_error(Editor& ed, ErrorCode code) {
    ed.error = code;
}

void show_error(Editor& ed) {
    quiet_off(ed);
    // What the command asked to be redrawn before it failed (the view may have moved, as the
    // replace command's jump to the top does before its search fails) is still to be drawn
    // once the message has gone.
    const uint8_t requested = ed.redraw.redraw_level;
    ed.redraw.redraw_level = redraw_none;
    ed.macro.macro_playing = false;
    if (ed.error >= error_silent_redraw) {
        request_redraw(ed, redraw_all);
        return;
    }
    if (ed.cfg.bell_on_error != kNo) ring_bell(ed);
    draw_error_message(ed);
    ed.prompt.open_error = true;
    wait_esc_or_space(ed);
    ed.prompt.open_error = false;
    // After these two the text may have changed under the message.
    if (ed.error == error_out_of_memory || ed.error == error_cannot_reformat)
        request_redraw(ed, redraw_all);
    else
        redraw_top_line(ed);
    request_redraw(ed, requested);
}

void show_notice(Editor& ed, const char* message) {
    quiet_off(ed);
    PromptState& p = ed.prompt;
    std::strncpy(p.open_notice, message, sizeof p.open_notice - 1);
    if (ed.cfg.bell_on_error != kNo) ring_bell(ed);
    draw_error_message(ed);
    p.open_error = true;
    wait_esc_or_space(ed);
    p.open_error = false;
    p.open_notice[0] = 0;
    redraw_top_line(ed);
}

void draw_error_message(Editor& ed) {
    // 29 blanks, "[[[ ", the message, " ]]]", blanks to the end of the row.
    uint8_t line[64];
    int n = 0;
    line[n++] = kBlankRun;
    line[n++] = kMessageIndent;
    for (const char c : {'[', '[', '[', ' '}) line[n++] = uint8_t(c);
    const char* message =
        ed.prompt.open_notice[0] != 0 ? ed.prompt.open_notice : kMessages[ed.error];
    std::memcpy(line + n, message, std::strlen(message));
    n += int(std::strlen(message));
    for (const char c : {' ', ']', ']', ']'}) line[n++] = uint8_t(c);
    line[n++] = kCR;
    line[n] = 0;
    move_to(ed, first_text_row(ed), 0);
    highlight_on(ed);
    put_text_line(ed, line);
    highlight_off(ed);
}

void wait_esc_or_space(Editor& ed) {
    for (;;) {
        const uint8_t k = get_key(ed);
        if (k == kEsc || k == ' ') return;
    }
}

void wait_esc_or_space_showing(Editor& ed, void (*screen)(Editor& ed)) {
    ed.prompt.open_screen = screen;
    wait_esc_or_space(ed);
    ed.prompt.open_screen = nullptr;
}

} // namespace jex
