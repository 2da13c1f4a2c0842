// The status line in row 0: the template with the file name and mode, the page, line and
// column numbers, the INS, DS and MR flags and the status words at column 67 (at the end of
// the line on a narrower screen). Also the page-length command, whose value drives the page
// counter.
#include "editor/screen/status_line.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/macro/output_switches.h"
#include "editor/screen/display.h"
#include "editor/screen/screen_update.h"

namespace jex {

namespace {

constexpr int kTemplateLength = 80;
constexpr uint8_t kNameColumn = 1;
constexpr int kNameCells = 20; // columns 1-20 are blanked before the name is written
constexpr size_t kLongestName = 19;
constexpr uint8_t kPageColumn = 27;
constexpr uint8_t kLineColumn = 36;
constexpr uint8_t kColumnColumn = 45;
constexpr uint8_t kInsertColumn = 51;
constexpr uint8_t kDoubleSpacingColumn = 56;
constexpr uint8_t kMarginReleaseColumn = 60;
constexpr uint8_t kWordColumn = 67;
constexpr int kWordAreaEnd = 79; // the status words' area ends before this column

// Whether `n` characters from `col` of row 0 lie on the screen; the status line is laid out
// for 80 columns and is cut, not carried into the next row, on a narrower screen.
int cells_on_row(const Editor& ed, uint8_t col, int n) {
    const int columns = ed.cfg.screen_columns;
    if (col >= columns) return 0;
    return std::min(n, columns - col);
}

// A number field's digits and blanks (never a backspace), written while output is forced on.
void put_field(Editor& ed, uint8_t col, const uint8_t* chars, int n) {
    n = cells_on_row(ed, col, n);
    if (n == 0) return;
    move_to(ed, 0, col);
    put_cells(ed, chars, n);
}

void put_flag(Editor& ed, uint8_t col, const char* word, bool shown) {
    const uint8_t blanks[3] = {' ', ' ', ' '};
    const uint8_t* chars = shown ? reinterpret_cast<const uint8_t*>(word) : blanks;
    const int n = cells_on_row(ed, col, 3);
    if (n == 0) return;
    move_to(ed, 0, col);
    highlight_on(ed);
    put_chars(ed, chars, n);
    highlight_off(ed);
}

// The character that shows a byte of a file name. Names come from outside, so control codes
// are shown as the character 40h higher (as in the text window) and, on the terminal, bytes
// outside printable ASCII as "?", so that no control byte reaches the terminal.
uint8_t name_cell(const Editor& ed, uint8_t c) {
    if (c < 0x20) return uint8_t(c + 0x40);
    if (c >= 0x7F && !ibm_display(ed)) return '?';
    return c;
}

// The last element of a path, cut to 18 characters and "~" when it is longer than 19.
std::string shown_name(const std::string& name) {
    const size_t slash = name.rfind('/');
    std::string element = slash == std::string::npos ? name : name.substr(slash + 1);
    if (element.size() > kLongestName) element = element.substr(0, kLongestName - 1) + "~";
    return element;
}

// The length of shown_name(name), without building it.
size_t shown_name_length(const std::string& name) {
    const size_t slash = name.rfind('/');
    const size_t length = slash == std::string::npos ? name.size() : name.size() - slash - 1;
    return std::min(length, kLongestName);
}

// The status line while output is held on the IBM display, where none of it would be written:
// the output position, the colour, the column count and the hardware cursor are left as writing
// it would leave them (after the template the cursor, after the name and mode and after each
// flag on the screen the output position), and nothing is built.
void pass_over_status_line(Editor& ed) {
    DisplayState& d = ed.display;
    const int template_cells = cells_on_row(ed, 0, kTemplateLength);
    d.columns_left = uint8_t(d.columns_left - template_cells);
    show_hw_cursor(ed, uint16_t(2 * template_cells));
    const int name_cells =
        cells_on_row(ed, kNameColumn, int(shown_name_length(ed.active.file_name)) + 4);
    int end = kNameColumn + name_cells;
    for (const uint8_t flag : {kInsertColumn, kDoubleSpacingColumn, kMarginReleaseColumn}) {
        const int n = cells_on_row(ed, flag, 3);
        if (n > 0) end = flag + n;
    }
    d.output_offset = uint16_t(2 * end);
    d.current_attribute = ed.cfg.normal_attribute;
}

} // namespace

void redraw_status_line(Editor& ed) {
    ed.redraw.status_numbers_known = false;
    if (ibm_display(ed) && ed.display.output_suppressed) {
        pass_over_status_line(ed);
        return;
    }
    // The template: a blank or "*", 23 blanks, "Pg 0     Ln 0     Cl 0" and 34 blanks.
    uint8_t line[kTemplateLength + 1];
    std::memset(line, ' ', kTemplateLength);
    std::memcpy(line + 24, "Pg 0     Ln 0     Cl 0", 22);
    line[0] = ed.second_file_active ? '*' : ' ';
    line[cells_on_row(ed, 0, kTemplateLength)] = 0;
    move_to(ed, 0, 0);
    put_highlighted_line(ed, line);

    highlight_on(ed);
    const int cells = cells_on_row(ed, kNameColumn, kNameCells);
    move_to(ed, 0, kNameColumn);
    put_blanks(ed, cells);
    move_to(ed, 0, kNameColumn);
    const std::string name = shown_name(ed.active.file_name);
    int room_left = cells_on_row(ed, kNameColumn, int(name.size()) + 4);
    for (const char c : name) {
        if (room_left-- <= 0) break;
        put_char(ed, name_cell(ed, uint8_t(c)));
    }
    const uint8_t mode[4] = {' ', ' ', '/', ed.active.file_mode};
    for (const uint8_t c : mode) {
        if (room_left-- <= 0) break;
        put_char(ed, c);
    }
    highlight_off(ed);

    show_insert_flag(ed);
    show_double_spacing_flag(ed);
    show_margin_release_flag(ed);
}

void show_status_numbers(Editor& ed) {
    RedrawState& r = ed.redraw;
    const uint16_t values[3] = {r.page_number, r.page_line, ed.active.cursor_col};
    constexpr uint8_t columns[3] = {kPageColumn, kLineColumn, kColumnColumn};
    bool forced = false;
    bool highlighted = false;
    for (int f = 0; f < 3; ++f) {
        // A field that shows its value already has its characters: it is not even formatted.
        if (r.status_numbers_known && values[f] == r.status_values_shown[f]) continue;
        uint8_t now[5];
        format_number(values[f], now);
        uint8_t* shown = r.status_numbers_shown + 5 * f;
        // Only the characters between the first and the last that changed are written.
        int first = 0, end = 5;
        if (r.status_numbers_known) {
            while (first < 5 && now[first] == shown[first]) ++first;
            while (end > first && now[end - 1] == shown[end - 1]) --end;
        }
        if (first < end) {
            if (!forced) force_output(ed);
            forced = true;
            if (!highlighted) highlight_on(ed);
            highlighted = true;
            put_field(ed, uint8_t(columns[f] + first), now + first, end - first);
        }
        std::memcpy(shown, now, sizeof now);
        r.status_values_shown[f] = values[f];
    }
    if (highlighted) highlight_off(ed);
    if (forced) unforce_output(ed);
    r.status_numbers_known = true;
}

void show_insert_flag(Editor& ed) {
    put_flag(ed, kInsertColumn, "INS", ed.cfg.default_insert != kNo);
}

void show_double_spacing_flag(Editor& ed) {
    put_flag(ed, kDoubleSpacingColumn, "DS ", ed.active.double_spacing != kNo);
}

void show_margin_release_flag(Editor& ed) {
    put_flag(ed, kMarginReleaseColumn, "MR ", ed.active.held_right_margin != 1);
}

bool status_words_at_end(const Editor& ed) {
    return ed.cfg.screen_columns < kWordAreaEnd;
}

uint8_t status_word_column(const Editor& ed, int length) {
    if (!status_words_at_end(ed)) return kWordColumn;
    const int col = ed.cfg.screen_columns - 1 - length;
    return uint8_t(col > 0 ? col : 0);
}

void show_status_word(Editor& ed, const char* word, int length) {
    const uint8_t col = status_word_column(ed, length);
    const int n = cells_on_row(ed, col, length);
    if (n == 0) return;
    move_to(ed, 0, col);
    highlight_on(ed);
    put_chars(ed, reinterpret_cast<const uint8_t*>(word), n);
    highlight_off(ed);
}

void clear_status_word(Editor& ed, int length) {
    if (!status_words_at_end(ed)) {
        static constexpr char kBlanks[] = "            ";
        show_status_word(ed, kBlanks, std::min<int>(length, sizeof kBlanks - 1));
        return;
    }
    // The word stood over the name, the numbers or the flags: the line is drawn again.
    redraw_status_line(ed);
    if (!ed.display.output_suppressed) show_status_numbers(ed);
}

void page_length(Editor& ed) {
    show_prompt(ed, "Page length: ");
    const NumberResult n = read_number(ed, ed.cfg.page_length);
    if (!n.ok) {
        set_error(ed, error_general);
        return;
    }
    ed.live_page_length = n.value;
    redraw_top_line(ed);
}

} // namespace jex
