// Time and date stamps: the text is built in scratch_line from the local clock and then typed
// character by character, so insert or overwrite mode, the echo, the left-margin fill and word
// wrap all apply as if the user had typed it.
#include "editor/format/stamps.h"

#include "editor/core/prompts.h"
#include "editor/screen/screen_update.h"
#include "editor/text/editing.h"

namespace jex {

namespace {

constexpr int kMonthNameWidth = 10;
constexpr int kInvalidMonth = 12; // the entry taken by a month outside 1 to 12
// Thirteen entries of ten characters, blank-padded.
constexpr char kMonthNames[] = "January   February  March     April     May       June      "
                               "July      August    September October   November  December  "
                               "INVALID   ";
static_assert(sizeof kMonthNames == 13 * kMonthNameWidth + 1);

// Appends the decimal digits of a number, without leading zeros.
int put_number(uint8_t* out, int n, int value) {
    const int v = value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value;
    uint8_t digits[5];
    format_number(uint16_t(v), digits);
    for (int i = 0; i < 5 && digits[i] != ' '; ++i) out[n++] = digits[i];
    return n;
}

// Appends the month's name and the blank behind it.
int put_month_name(uint8_t* out, int n, int month) {
    const int entry = month >= 1 && month <= 12 ? month - 1 : kInvalidMonth;
    const char* name = kMonthNames + entry * kMonthNameWidth;
    for (int i = 0; i < kMonthNameWidth; ++i) {
        out[n++] = uint8_t(name[i]);
        if (name[i] == ' ') break;
    }
    return n;
}

// Types the first n characters of scratch_line. Before each the view is settled, the redraws
// the one before asked for are carried out and the cursor is put in place, as the command loop
// does between typed keys, so that the echo lands at the cursor, the margin test counts from
// the cursor's true column even after a wrap, and each wrap's lines are drawn from where they
// changed.
void type_scratch_line(Editor& ed, int n) {
    for (int i = 0; i < n; ++i) {
        settle_view(ed);
        update_screen(ed);
        place_cursor(ed);
        ed.redraw.redraw_level = redraw_none;
        insert_character(ed, ed.scratch_line[i]);
    }
    request_redraw(ed, redraw_line);
}

} // namespace

void time_stamp(Editor& ed) {
    const DateTime now = ed.sys.now();
    const bool ampm = ed.cfg.time_ampm != kNo;
    int hour = now.hour;
    uint8_t suffix = 'A';
    if (ampm && hour >= 13) {
        hour -= 12;
        suffix = 'P';
    }
    uint8_t* s = ed.scratch_line;
    int n = put_number(s, 0, hour);
    s[n++] = ':';
    if (now.minute < 10) s[n++] = '0';
    n = put_number(s, n, now.minute);
    if (ampm) {
        s[n++] = ' ';
        s[n++] = suffix;
        s[n++] = 'M';
    }
    type_scratch_line(ed, n);
}

void date_stamp(Editor& ed) {
    const DateTime now = ed.sys.now();
    uint8_t* s = ed.scratch_line;
    int n = 0;
    if (ed.cfg.date_day_month == kNo) {
        n = put_month_name(s, n, now.month);
        n = put_number(s, n, now.day);
        s[n++] = ',';
        s[n++] = ' ';
    } else {
        n = put_number(s, n, now.day);
        s[n++] = ' ';
        n = put_month_name(s, n, now.month);
    }
    n = put_number(s, n, now.year);
    type_scratch_line(ed, n);
}

} // namespace jex
