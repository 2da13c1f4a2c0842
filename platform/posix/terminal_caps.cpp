#include "platform/posix/terminal_caps.h"

#include <string_view>

// term.h defines every capability name as a macro; it is included here only, and the names
// that TerminalCaps uses as well are taken back.
#include <curses.h>
#include <term.h>
#undef back_color_erase
#undef carriage_return
#undef column_address
#undef cursor_address
#undef cursor_invisible
#undef cursor_normal
#undef delete_line
#undef insert_line
#undef row_address

namespace jex {

namespace {

// Padding ("$<5>", "$<2*/>") is for terminals on slow lines; the renderer sends none.
std::string strip_padding(const char* s) {
    std::string out;
    for (size_t i = 0; s[i] != '\0'; ++i) {
        if (s[i] == '$' && s[i + 1] == '<') {
            size_t j = i + 2;
            while (s[j] != '\0' && s[j] != '>' &&
                   ((s[j] >= '0' && s[j] <= '9') || s[j] == '.' || s[j] == '*' || s[j] == '/'))
                ++j;
            if (s[j] == '>') {
                i = j;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Fills in the parameter codes that nearly every terminal's strings use: %i, %p1 or %p2
// followed by %d, and %%. False for any other code, which tiparm then handles (at many times
// the cost: the renderer fills in cursor addresses by the hundred).
bool expand_plain(const std::string& cap, int p1, int p2, std::string& out) {
    int params[2] = {p1, p2};
    bool incremented = false;
    for (size_t i = 0; i < cap.size(); ++i) {
        if (cap[i] != '%') {
            out += cap[i];
            continue;
        }
        const std::string_view code = std::string_view(cap).substr(i + 1, 4);
        if (code.substr(0, 1) == "%") {
            out += '%';
            i += 1;
        } else if (code.substr(0, 1) == "i" && !incremented) {
            ++params[0];
            ++params[1];
            incremented = true;
            i += 1;
        } else if (code == "p1%d" || code == "p2%d") {
            out += std::to_string(params[code[1] - '1']);
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

std::string string_cap(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return strip_padding(s);
}

bool flag_cap(const char* name) {
    return tigetflag(name) > 0;
}

constexpr const char* kPasteOn = "\x1b[?2004h";
constexpr const char* kPasteOff = "\x1b[?2004l";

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
    c.index = "\n";
    c.reverse_index = "\x1bM";
    c.insert_line1 = "\x1b[L";
    c.delete_line1 = "\x1b[M";
    c.insert_line = "\x1b[%p1%dL";
    c.delete_line = "\x1b[%p1%dM";
    c.insert_char = "\x1b[%p1%d@";
    c.cursor_save = "\0337";
    c.cursor_restore = "\0338";
    c.attributes_off = "\x1b[m";
    c.bold = "\x1b[1m";
    c.reverse = "\x1b[7m";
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

} // namespace

TerminalCaps load_terminal_caps(int fd) {
    // setupterm makes the entry it loads the current one; whatever was current before is put
    // back afterwards.
    TERMINAL* previous = cur_term;
    int error = 0;
    if (setupterm(nullptr, fd, &error) != OK) {
        set_curterm(previous);
        return ansi_caps();
    }
    TerminalCaps c;
    c.enter_alternate = string_cap("smcup");
    c.leave_alternate = string_cap("rmcup");
    // Terminfo has no standard name for it; a terminal without the mode ignores the request.
    c.paste_on = kPasteOn;
    c.paste_off = kPasteOff;
    c.keypad_on = string_cap("smkx");
    c.keypad_off = string_cap("rmkx");
    c.wrap_on = string_cap("smam");
    c.wrap_off = string_cap("rmam");
    c.clear = string_cap("clear");
    c.clear_eol = string_cap("el");
    c.cursor_address = string_cap("cup");
    c.carriage_return = string_cap("cr");
    c.up1 = string_cap("cuu1");
    c.down1 = string_cap("cud1");
    c.left1 = string_cap("cub1");
    c.right1 = string_cap("cuf1");
    c.up = string_cap("cuu");
    c.down = string_cap("cud");
    c.left = string_cap("cub");
    c.right = string_cap("cuf");
    c.column_address = string_cap("hpa");
    c.row_address = string_cap("vpa");
    c.scroll_region = string_cap("csr");
    c.index = string_cap("ind");
    c.reverse_index = string_cap("ri");
    c.index_n = string_cap("indn");
    c.reverse_index_n = string_cap("rin");
    c.insert_line1 = string_cap("il1");
    c.delete_line1 = string_cap("dl1");
    c.insert_line = string_cap("il");
    c.delete_line = string_cap("dl");
    c.insert_char1 = string_cap("ich1");
    c.insert_char = string_cap("ich");
    c.cursor_save = string_cap("sc");
    c.cursor_restore = string_cap("rc");
    c.attributes_off = string_cap("sgr0");
    c.bold = string_cap("bold");
    c.reverse = string_cap("rev");
    c.foreground = string_cap("setaf");
    c.background = string_cap("setab");
    c.foreground_ibm = string_cap("setf");
    c.background_ibm = string_cap("setb");
    c.cursor_invisible = string_cap("civis");
    c.cursor_normal = string_cap("cnorm");
    c.cursor_style = string_cap("Ss");
    c.cursor_style_reset = string_cap("Se");
    const int colors = tigetnum("colors");
    c.colors = colors > 0 ? colors : 0;
    c.auto_margin = flag_cap("am");
    c.wrap_glitch = flag_cap("xenl");
    c.back_color_erase = flag_cap("bce");

    // Everything has been copied: the terminfo entry is not needed any more.
    TERMINAL* loaded = set_curterm(previous);
    del_curterm(loaded);

    if (c.cursor_address.empty()) return ansi_caps();
    if (c.carriage_return.empty()) c.carriage_return = "\r";
    return c;
}

std::string expand_cap(const std::string& cap, int p1, int p2) {
    if (cap.empty()) return {};
    std::string plain;
    if (expand_plain(cap, p1, p2, plain)) return plain;
    const char* s = tiparm(cap.c_str(), p1, p2);
    return s != nullptr ? strip_padding(s) : std::string();
}

} // namespace jex
