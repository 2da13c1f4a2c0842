/*
 * Decides which control strings and screen features the terminal gets, and fills numbers into
 * those strings when one is to be sent. Loading searches for a terminfo entry by environment
 * variables and copies its strings through a table of member pointers, with the padding removed. A
 * fixed ANSI set replaces the whole result when there is no entry or when the entry cannot address
 * a screen. Strings with parameters are stored with their % codes still in them, so they must pass
 * through expand_cap before they go out. No state is kept here between calls.
 */
#include "platform/posix/terminal_caps.h"

#include <cstdlib>
#include <string_view>

#include "platform/posix/terminfo_entry.h"
#include "platform/posix/terminfo_parameters.h"

namespace jex {

namespace {

// Padding ("$<5>", "$<2*/>") is for terminals on slow lines; the renderer sends none.
std::string strip_padding(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            size_t j = i + 2;
            while (j < s.size() && s[j] != '>' &&
                   ((s[j] >= '0' && s[j] <= '9') || s[j] == '.' || s[j] == '*' || s[j] == '/'))
                ++j;
            // Only a closed run of the permitted characters is dropped: "\x1b[H$<50>\x1b[J"
            // becomes "\x1b[H\x1b[J". In "$<5x>" the scan stops at the x, so the $ is copied as
            // ordinary text and the rest follows it. Setting i to the '>' lets the loop's own step
            // move past it.
            if (j < s.size() && s[j] == '>') {
                i = j;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Fills in the parameter codes that nearly every terminal's strings use: %i, %p1 or %p2
// followed by %d, and %%. False for any other code, which the whole language then handles.
bool expand_plain(const std::string& cap, int p1, int p2, std::string& out) {
    const int params[2] = {p1, p2};
    // The text is built up as the codes are read, so out may hold a partial result when this
    // returns false. For example, "\x1b[%i%p1%d;%p2%dH" with 4 and 9 gives "\x1b[5;10H", the %i
    // having added one to both.
    return read_plain_codes(
        cap, [&](char c) { out += c; },
        [&](int which, int increment) {
            out += std::to_string(params[which] + increment);
            return true;
        });
}

constexpr const char* kPasteOn = "\x1b[?2004h";
constexpr const char* kPasteOff = "\x1b[?2004l";

// The set used when terminfo gives nothing usable. Fields not assigned here stay as TerminalCaps
// constructs them.
TerminalCaps ansi_caps() {
    TerminalCaps c;
    c.enter_alternate = "\x1b[?1049h";
    c.leave_alternate = "\x1b[?1049l";
    c.paste_on = kPasteOn;
    c.paste_off = kPasteOff;
    c.clear = "\x1b[H\x1b[2J";
    c.clear_eol = "\x1b[K";
    c.cursor_address = "\x1b[%i%p1%d;%p2%dH";
    c.carriage_return = "\r";
    c.up1 = "\x1b[A";
    c.down1 = "\x1b[B";
    c.left1 = "\b";
    c.right1 = "\x1b[C";
    c.up = "\x1b[%p1%dA";
    c.down = "\x1b[%p1%dB";
    c.left = "\x1b[%p1%dD";
    c.right = "\x1b[%p1%dC";
    c.column_address = "\x1b[%i%p1%dG";
    c.row_address = "\x1b[%i%p1%dd";
    c.scroll_region = "\x1b[%i%p1%d;%p2%dr";
    // A line feed scrolls only when the cursor is on the bottom line of the scroll region, and it
    // keeps the column only while the terminal's output is untranslated.
    c.index = "\n";
    c.reverse_index = "\x1bM";
    c.insert_line1 = "\x1b[L";
    c.delete_line1 = "\x1b[M";
    c.insert_line = "\x1b[%p1%dL";
    c.delete_line = "\x1b[%p1%dM";
    c.insert_char = "\x1b[%p1%d@";
    // Octal on purpose: an octal escape ends after three digits, so this is ESC followed by 7.
    // Written as \x1b7, the 7 would be taken into the hex escape.
    c.cursor_save = "\0337";
    c.cursor_restore = "\0338";
    c.attributes_off = "\x1b[m";
    c.bold = "\x1b[1m";
    c.reverse = "\x1b[7m";
    // The parameter is a single digit in ANSI colour order, 0 to 7, which agrees with the count of
    // 8 below: 4 gives "\x1b[34m", blue.
    c.foreground = "\x1b[3%p1%dm";
    c.background = "\x1b[4%p1%dm";
    c.cursor_invisible = "\x1b[?25l";
    c.cursor_normal = "\x1b[?25h";
    c.colors = 8;
    c.auto_margin = true;
    c.wrap_glitch = true;
    c.back_color_erase = true;
    return c;
}

// The search for $TERM's entry, from the environment.
TerminfoSearch search_from_environment() {
    TerminfoSearch search;
    // getenv returns null for an unset variable, and a std::string must not be built from null. To
    // the search, unset and empty are therefore the same.
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::string(value) : std::string();
    };
    search.term = variable("TERM");
    search.terminfo = variable("TERMINFO");
    search.home = variable("HOME");
    search.terminfo_dirs = variable("TERMINFO_DIRS");
    return search;
}

// The string capabilities taken from the entry: where each goes, and its standard index.
struct StringCap {
    // A pointer to member, so that one loop can fill every field in the table.
    std::string TerminalCaps::*field;
    int index;
};

// The order of the rows does not matter, but each field must stand beside its own index. The two
// colour pairs are not interchangeable: set_a_foreground numbers red 1 and blue 4, set_foreground
// the other way round.
constexpr StringCap kStringCaps[] = {
    {&TerminalCaps::enter_alternate, terminfo_index::enter_ca_mode},
    {&TerminalCaps::leave_alternate, terminfo_index::exit_ca_mode},
    {&TerminalCaps::keypad_on, terminfo_index::keypad_xmit},
    {&TerminalCaps::keypad_off, terminfo_index::keypad_local},
    {&TerminalCaps::wrap_on, terminfo_index::enter_am_mode},
    {&TerminalCaps::wrap_off, terminfo_index::exit_am_mode},
    {&TerminalCaps::clear, terminfo_index::clear_screen},
    {&TerminalCaps::clear_eol, terminfo_index::clr_eol},
    {&TerminalCaps::cursor_address, terminfo_index::cursor_address},
    {&TerminalCaps::carriage_return, terminfo_index::carriage_return},
    {&TerminalCaps::up1, terminfo_index::cursor_up},
    {&TerminalCaps::down1, terminfo_index::cursor_down},
    {&TerminalCaps::left1, terminfo_index::cursor_left},
    {&TerminalCaps::right1, terminfo_index::cursor_right},
    {&TerminalCaps::up, terminfo_index::parm_up_cursor},
    {&TerminalCaps::down, terminfo_index::parm_down_cursor},
    {&TerminalCaps::left, terminfo_index::parm_left_cursor},
    {&TerminalCaps::right, terminfo_index::parm_right_cursor},
    {&TerminalCaps::column_address, terminfo_index::column_address},
    {&TerminalCaps::row_address, terminfo_index::row_address},
    {&TerminalCaps::scroll_region, terminfo_index::change_scroll_region},
    {&TerminalCaps::index, terminfo_index::scroll_forward},
    {&TerminalCaps::reverse_index, terminfo_index::scroll_reverse},
    {&TerminalCaps::index_n, terminfo_index::parm_index},
    {&TerminalCaps::reverse_index_n, terminfo_index::parm_rindex},
    {&TerminalCaps::insert_line1, terminfo_index::insert_line},
    {&TerminalCaps::delete_line1, terminfo_index::delete_line},
    {&TerminalCaps::insert_line, terminfo_index::parm_insert_line},
    {&TerminalCaps::delete_line, terminfo_index::parm_delete_line},
    {&TerminalCaps::insert_char1, terminfo_index::insert_character},
    {&TerminalCaps::insert_char, terminfo_index::parm_ich},
    {&TerminalCaps::cursor_save, terminfo_index::save_cursor},
    {&TerminalCaps::cursor_restore, terminfo_index::restore_cursor},
    {&TerminalCaps::attributes_off, terminfo_index::exit_attribute_mode},
    {&TerminalCaps::bold, terminfo_index::enter_bold_mode},
    {&TerminalCaps::reverse, terminfo_index::enter_reverse_mode},
    {&TerminalCaps::foreground, terminfo_index::set_a_foreground},
    {&TerminalCaps::background, terminfo_index::set_a_background},
    {&TerminalCaps::foreground_ibm, terminfo_index::set_foreground},
    {&TerminalCaps::background_ibm, terminfo_index::set_background},
    {&TerminalCaps::cursor_invisible, terminfo_index::cursor_invisible},
    {&TerminalCaps::cursor_normal, terminfo_index::cursor_normal},
};

TerminalCaps terminal_caps_from(const TerminfoEntry& entry) {
    namespace ti = terminfo_index;
    TerminalCaps c;
    for (const StringCap& cap : kStringCaps) c.*cap.field = strip_padding(entry.string(cap.index));
    // Terminfo has no standard name for it; a terminal without the mode ignores the request.
    c.paste_on = kPasteOn;
    c.paste_off = kPasteOff;
    c.cursor_style = strip_padding(entry.extended_string("Ss"));
    c.cursor_style_reset = strip_padding(entry.extended_string("Se"));
    const int colors = entry.number(ti::max_colors);
    // A count that is zero or negative is stored as 0, so later code never sees a negative number
    // of colours.
    c.colors = colors > 0 ? colors : 0;
    c.auto_margin = entry.flag(ti::auto_right_margin);
    c.wrap_glitch = entry.flag(ti::eat_newline_glitch);
    c.back_color_erase = entry.flag(ti::back_color_erase);

    // Without cursor addressing the rest of the entry is of no use, so everything read above is
    // discarded, colours and flags included, rather than mixed with the ANSI strings.
    if (c.cursor_address.empty()) return ansi_caps();
    if (c.carriage_return.empty()) c.carriage_return = "\r";
    return c;
}

} // namespace

TerminalCaps load_terminal_caps(int /*fd*/) {
    const std::optional<TerminfoEntry> entry = find_terminfo_entry(search_from_environment());
    // A generic entry (such as "dumb") or a hard-copy terminal describes no screen to address.
    if (!entry || entry->flag(terminfo_index::generic_type) ||
        entry->flag(terminfo_index::hard_copy))
        return ansi_caps();
    return terminal_caps_from(*entry);
}

std::string expand_cap(const std::string& cap, int p1, int p2) {
    if (cap.empty()) return {};
    std::string plain;
    // When the plain reader gives up, its partial text is dropped and the expansion starts again
    // from cap.
    if (expand_plain(cap, p1, p2, plain)) return plain;
    // Padding can take shape only now: the % in "$<%p1%{2}%*%d>" keeps it from being stripped at
    // loading, but with p1 = 3 it expands to "$<6>", which is removed here.
    return strip_padding(expand_parameters(cap, {p1, p2}));
}

} // namespace jex
