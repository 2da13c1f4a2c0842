// The terminal capabilities that the IBM display's renderer uses, read from terminfo for $TERM.
#pragma once

#include <string>
#include <string_view>

namespace jex {

struct TerminalCaps {
    // Strings with their padding removed; empty when the terminal lacks the capability.
    std::string enter_alternate, leave_alternate; // smcup, rmcup
    std::string paste_on, paste_off;              // bracketed paste (xterm's mode 2004)
    std::string keypad_on, keypad_off;            // smkx, rmkx
    std::string wrap_on, wrap_off;                // smam, rmam
    std::string clear;                            // clear (also homes the cursor)
    std::string clear_eol;                        // el
    std::string cursor_address;                   // cup (row, column)
    std::string carriage_return;                  // cr
    std::string up1, down1, left1, right1;        // cuu1, cud1, cub1, cuf1
    std::string up, down, left, right;            // cuu, cud, cub, cuf (count)
    std::string column_address, row_address;      // hpa, vpa
    std::string scroll_region;                    // csr (top, bottom)
    std::string index, reverse_index;             // ind, ri
    std::string index_n, reverse_index_n;         // indn, rin (count)
    std::string insert_line1, delete_line1;       // il1, dl1
    std::string insert_line, delete_line;         // il, dl (count)
    std::string insert_char1, insert_char;        // ich1, ich (count)
    std::string cursor_save, cursor_restore;      // sc, rc
    std::string attributes_off;                   // sgr0
    std::string bold, reverse;                    // bold, rev
    std::string foreground, background;           // setaf, setab (ANSI colour order)
    std::string foreground_ibm, background_ibm;   // setf, setb (IBM colour order)
    std::string cursor_invisible, cursor_normal;  // civis, cnorm
    std::string cursor_style, cursor_style_reset; // Ss (DECSCUSR style), Se
    int colors = 0;
    bool auto_margin = false;      // am
    bool wrap_glitch = false;      // xenl: a write in the last column waits before wrapping
    bool back_color_erase = false; // bce: erasing fills with the current background
};

// Reads the capabilities of $TERM from its compiled terminfo entry (terminfo_entry.h; `fd`, the
// terminal, does not change them). A terminal that terminfo does not know, a generic or
// hard-copy one, or one that cannot address the cursor, gets the ANSI set that
// xterm-compatible terminals and the Linux console understand.
TerminalCaps load_terminal_caps(int fd);

// A parameterised capability with its parameters filled in, padding removed. Empty when `cap`
// is empty.
std::string expand_cap(const std::string& cap, int p1, int p2 = 0);

// Reads `cap` as made of the parameter codes that nearly every terminal's strings use: "%i"
// (once), "%p1%d" or "%p2%d", and "%%". Calls literal(c) for each byte that stands for itself
// and number(which, increment) for each parameter written (which: 0 for the first, 1 for the
// second; increment: 1 after "%i"). False at any other code, or where number returns false.
template <class Literal, class Number>
bool read_plain_codes(const std::string& cap, Literal literal, Number number) {
    bool incremented = false;
    for (size_t i = 0; i < cap.size(); ++i) {
        if (cap[i] != '%') {
            literal(cap[i]);
            continue;
        }
        const std::string_view code = std::string_view(cap).substr(i + 1, 4);
        if (code.substr(0, 1) == "%") {
            literal('%');
            i += 1;
        } else if (code.substr(0, 1) == "i" && !incremented) {
            incremented = true;
            i += 1;
        } else if (code == "p1%d" || code == "p2%d") {
            if (!number(code[1] - '1', incremented ? 1 : 0)) return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace jex
