#include "setup/main_menu.h"

#include "setup/console_io.h"
#include "setup/key_definitions.h"
#include "setup/option_pages.h"
#include "setup/printer_page.h"

namespace jex::setup {

namespace {

void put_line(Console& console, const char* text) {
    put_text(console, text);
    put_new_line(console);
}

void show_menu(Console& console) {
    put_new_line(console);
    put_new_line(console);
    put_new_line(console);
    put_line(console, "--------------- JEXSETUP MENU ---------------");
    put_line(console, "<I>nstallation             <K>ey definitions");
    put_line(console, "<O>ption configuration     <R>estore defaults");
    put_line(console, "<P>rinter installation     <S>AVE CHANGES");
    put_new_line(console);
    put_text(console, "Choose option or <H>elp: ");
}

// Runs the page of a menu key; false for a key that chooses nothing.
bool run_choice(SetupSession& session, uint8_t key) {
    switch (key) {
    case 'I': installation_page(session.console, session.working_block); return true;
    case 'O': option_page(session.console, session.working_block); return true;
    case 'P': printer_page(session); return true;
    case 'K': key_definitions_page(session); return true;
    case 'R': restore_defaults(session.console, session.working_block); return true;
    case 'H': show_help(session.console); return true;
    default: return false;
    }
}

} // namespace

void show_help(Console& console) {
    static constexpr const char* kHelp[] = {
        "JEXSETUP HELP -- press ^C at any time to abort JEXSETUP",
        "",
        "  JEXSETUP is menu driven; however, there are several types",
        "of data entry in use:",
        "  LOGICAL values: simply enter \"Y\" or \"N\" (Yes/No).",
        "  DECIMAL values: enter a number from 0-255.",
        "  HEX (byte) values:  2 digits 0-F (don't omit lead zeros).",
        "  BYTE STRINGS:  Fixed length - just enter the required",
        "           number of HEX bytes, 2 digits each.",
        "                 Variable length - enter the HEX # of bytes",
        "           at the \"(\" prompt, up to the \"[max]\" value shown,",
        "           then the bytes themselves.",
        "  CHARACTERS: type the single character directly.",
        "  TEXT STRINGS: enter text, then <CR> to end.",
        "",
        "  For all items you can either press <CR> immediately to",
        "keep the current value, or enter a new value instead.",
        "(See JEX.DOC for further explanation of patches and values.)",
    };
    put_new_line(console);
    put_new_line(console);
    for (const char* line : kHelp) put_line(console, line);
}

void main_menu(SetupSession& session) {
    Console& console = session.console;
    for (;;) {
        show_menu(console);
        uint8_t key;
        do {
            key = uppercase(read_key(console));
            if (key == 'S') return;
        } while (!run_choice(session, key));
        put_new_line(console);
        put_new_line(console);
        put_text(console, "...Press <ESC> to see Main Menu");
        while (read_key(console) != kEscape) {
        }
    }
}

} // namespace jex::setup
