// The help command (^J, ESC H): a main screen of ten rows over the text window, and five pages
// for the prefixes ^K, ESC, ^O, ^P and ^Q, each nine rows and a rule line.
#include "editor/screen/help_screens.h"

#include <cstring>
#include <iterator>
#include <string>

#include "editor/core/command_loop.h"
#include "editor/core/error_display.h"
#include "editor/core/key_translations.h"
#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/screen/display.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"

namespace jex {

namespace {

constexpr int kPageRows = 9;

const char* const kMainScreen[] = {
    " CURSOR MOVEMENT |      SCROLLING      |     INSERTING      |     DELETING",
    " ^E, [Up]  up    |    ^W  line up      |^V, [Ins] ins on/off|   ^G  char right",
    " ^X, [Dn]  down  |    ^Z  line down    |  ^N  insert a CR   | [Del] char left",
    " ^D, [Rt]  right | ^R, [PgUp]  page up | ^P_  insert code   |   ^T  word right",
    " ^S, [Lf]  left  | ^C, [PgDn]  page dn | ^PZ  place marker  |   ^Y  line",
    " ^H, [BS]  left  |------------------------------------------|   ^U  UNdel char",
    " ^F  next word   |     IBMPC/MSDOS        Alt-E  EGA 43 lns |-----------------",
    " ^A  previous wd | Alt-F  edit 2nd File   Alt-T  Time stamp | ^B  reform parag",
    " ^L  repeat find | Alt-S  DOS Shell       Alt-D  Date stamp | ^^  case toggle",
    "-------------------(PRESS ESC, ^K, ^O, ^P, ^Q FOR SUBMENUS)---------------------",
};

const char* const kBlocksPage[kPageRows] = {
    "",
    "             BLOCKS       |        FILES        |      CONTROL",
    "       ^KB,K  begin, end  |  ^KF  directory     |   ^KN  rename work",
    "        ^KU  unmark blk   |  ^KR  read in file  |   ^KL  load new file",
    "        ^KC  copy block   |  ^KE  erase file    |   ^KS  save",
    "        ^KV  move block   |---------------------|   ^KX  save/exit",
    "        ^KY  delete blk   |      PRINTING       |   ^KQ  quit",
    "        ^KW  write file   |     ^KP   print     |   ^KI  memory info",
    "",
};

const char* const kEscPage[kPageRows] = {
    "",
    "         SCREEN SHIFT         |       MACROS         |    MACRO PROGRAMS",
    "      ESC + any arrow key     |  ESC-M  macro defn   |  ESC-0..9 labels",
    "  ----------------------------|  ESC-K  store key    |  ESC-!    jumps",
    "                              |  ESC-0..9  use key   |  ESC-=,~  tests, loops",
    "   ESC- is also a near syn-   |                      |  ESC-#    chain to key",
    "   onym for the ^K- prefix.   |                      |  ESC-;    pause",
    "",
    "",
};

const char* const kScreenPage[kPageRows] = {
    "",
    "           SCREEN           |      MARGINS/TABS      |          FORMAT",
    "   ^OE,[Up]  make top ln    |  ^OL,R  margins L,R    |   ^OS  double spacing",
    "   ^OW  window (split scr)  |    ^OX  margin rel     |   ^OC  center line",
    "   ^OZ  zap (blank screen)  |  ^OI,N  tab set,clear  |   ^OF  flush line rt",
    "   ^OT  ruler line          |    ^OV  variable tabs  |   ^OP  page length",
    "   ^OD  hard CR display     |    ^OH  hyphenation    |",
    "",
    "",
};

const char* const kCodePage[kPageRows] = {
    "",
    "",
    "      CODE INSERTION       |              PRINT (^KP) OPTIONS",
    "       ^PI  hard tab       |   @nn  start at pg nn     \"...\"  header",
    "       ^PH  overstrike     |   =nn  renumber 1st pg        ^  filter codes",
    "   ^P+code  printer ctls   |   #nn  print nn pages         B  print block",
    "       ^PZ  place mark     |   *nn  print nn times         P  page pause",
    "",
    "",
};

const char* const kQuickPage[kPageRows] = {
    "",
    "                QUICK MOVEMENT                 |           DELETING",
    " ^QD, [^Rt]  line end | ^QR, [^Home] file top  |       ^QY  to end of line",
    " ^QS, [^Lf]  ln start | ^QC, [^End]  file end  |   ^Q[Del]  to beginning of ln",
    " ^QE, [Home] scrn top | ^QB  to block start    |          UNDELETING",
    " ^QX, [End]  scrn bot | ^QP  to next place mk  |       ^QU  UNdelete line",
    "                             SEARCH AND REPLACE",
    "  ^QF  find string  (\"_\"=wildcard/case flag)     ^QA  replace found string",
    "",
};

// The rows as one display text: each row is blanked to the end of the screen line, except a
// row that already fills the line (blanking it would blank the row below on the IBM display).
// On a screen narrower than a row the row is cut at the edge, so that it does not run on into
// the rows below on the IBM display.
std::string display_text(const Editor& ed, const char* const* rows, int count) {
    std::string text;
    const size_t columns = ed.cfg.screen_columns;
    for (int i = 0; i < count; ++i) {
        const size_t length = std::strlen(rows[i]);
        text.append(rows[i], length < columns ? length : columns);
        if (length < columns) text += char(kCR);
    }
    return text;
}

// The rows that fit in the text window: help keeps to them, so that it neither writes past the
// screen's last row (on a terminal that would scroll the status line away) nor over the frozen
// part of a split window, which no redraw repaints.
void show_rows(Editor& ed, const char* const* rows, int count) {
    const int fitting = ed.cfg.screen_lines;
    const std::string text = display_text(ed, rows, count < fitting ? count : fitting);
    move_to(ed, first_text_row(ed), 0);
    put_highlighted_line(ed, reinterpret_cast<const uint8_t*>(text.c_str()));
}

const char* const* page_for(uint8_t key) {
    switch (key) {
    case 0x0B: return kBlocksPage; // ^K
    case kEsc: return kEscPage;    // ESC
    case 0x0F: return kScreenPage; // ^O
    case 0x10: return kCodePage;   // ^P
    case 0x11: return kQuickPage;  // ^Q
    default: return nullptr;
    }
}

// The help screen shown: the main screen, or the page of open_help_page.
void show_help(Editor& ed) {
    const char* const* page = page_for(ed.prompt.open_help_page);
    if (page == nullptr) {
        show_rows(ed, kMainScreen, int(std::size(kMainScreen)));
        return;
    }
    show_rows(ed, page, kPageRows);
    if (ed.cfg.screen_lines > kPageRows) draw_rule_line(ed); // a row left below the page
}

// After a new terminal size; the cursor goes below the main screen, as a page puts it.
void reshow_help(Editor& ed) {
    show_help(ed);
    if (page_for(ed.prompt.open_help_page) == nullptr) cursor_to_output(ed);
}

} // namespace

void help_screens(Editor& ed) {
    ed.prompt.open_help_page = 0;
    ed.prompt.open_screen = reshow_help;
    show_help(ed);
    for (;;) {
        // K, k and ^K are one key, and "[" counts as ESC.
        const uint8_t key = to_control(get_key(ed));
        if (key == ' ') break;
        if (page_for(key) == nullptr) continue;
        ed.prompt.open_help_page = key;
        show_help(ed);
        wait_esc_or_space(ed);
        break;
    }
    ed.prompt.open_screen = nullptr;
    request_redraw(ed, redraw_all);
}

} // namespace jex
