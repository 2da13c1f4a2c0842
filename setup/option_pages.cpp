#include "setup/option_pages.h"

#include "setup/console_io.h"
#include "setup/data_entry.h"
#include "setup/setup_session.h"

namespace jex::setup {

namespace {

void prompt(Console& console, const char* text) {
    put_new_line(console);
    put_text(console, text);
}

void heading(Console& console, const char* text) {
    put_new_line(console);
    put_text(console, text);
}

void page_heading(Console& console, const char* text) {
    put_new_line(console);
    put_new_line(console);
    put_text(console, text);
}

} // namespace

void installation_page(Console& console, ConfigBlock& block) {
    page_heading(console, "INSTALLATION:");
    prompt(console, "Clock speed (80=8MHz):  ");
    enter_hex(console, block.clock_speed);
    prompt(console, "IBM PC compatible:  ");
    enter_logical(console, block.ibm_pc);
    heading(console, " NON-IBM PARAMETERS:");
    prompt(console, "Viewable columns:  ");
    enter_decimal(console, block.screen_columns);
    prompt(console, "Viewable lines:  ");
    enter_decimal_plus_one(console, block.screen_lines);
    prompt(console, "Enable fast scroll:  ");
    enter_logical(console, block.fast_scroll);
    heading(console, " IBM PC PARAMETERS:");
    heading(console, "   Fore/Background               Foreground only");
    heading(console, "0 = BLACK   4 = red         8 = GREY        C = brt red");
    heading(console, "1 = blue    5 = magenta     9 = brt blue    D = brt magenta");
    heading(console, "2 = green   6 = brown       A = brt green   E = yellow");
    heading(console, "3 = cyan    7 = WHITE       B = brt cyan    F = BRT WHITE");
    prompt(console, "Normal text attribute:  ");
    enter_hex(console, block.normal_attribute);
    prompt(console, "Highlight text attribute:  ");
    enter_hex(console, block.highlight_attribute);
    prompt(console, "Snow removal:  ");
    enter_logical(console, block.snow_removal);
    prompt(console, "Block cursor (no=underline):  ");
    enter_logical(console, block.block_cursor);
}

void option_page(Console& console, ConfigBlock& block) {
    page_heading(console, "USER OPTIONS:");
    prompt(console, "Create BAKup files:  ");
    enter_logical(console, block.make_backups);
    prompt(console, "Default file mode (W/A/N):  ");
    enter_character(console, block.default_file_mode);
    prompt(console, "Default insert on:  ");
    enter_logical(console, block.default_insert);
    prompt(console, "Default ruler on:  ");
    enter_logical(console, block.default_ruler);
    prompt(console, "Default HCR display on:  ");
    enter_logical(console, block.default_hcr_display);
    prompt(console, "Enable hyphenation:  ");
    enter_logical(console, block.hyphenation_enabled);
    prompt(console, "Left margin col:  ");
    enter_decimal(console, block.left_margin);
    prompt(console, "Right margin col:  ");
    enter_decimal(console, block.right_margin);
    prompt(console, "Page length:  ");
    enter_decimal(console, block.page_length);
    prompt(console, "Scroll overlap:  ");
    enter_decimal(console, block.scroll_overlap);
    prompt(console, "Horizontal scroll delay:  ");
    enter_hex(console, block.hscroll_delay);
    prompt(console, "Ring bell on error:  ");
    enter_logical(console, block.bell_on_error);
    prompt(console, "BS (^H) deletes to left:  ");
    enter_logical(console, block.bs_deletes_left);
    prompt(console, "DEL deletes to right:  ");
    enter_logical(console, block.del_deletes_right);
    prompt(console, "Code for block marker:  ");
    enter_hex(console, block.block_marker_code);
    prompt(console, "Wildcard character:  ");
    enter_character(console, block.wildcard_char);
    prompt(console, "Fixed tab display spacing:  ");
    enter_decimal_plus_one(console, block.tab_spacing);
    prompt(console, "Variable tab columns:  ");
    put_new_line(console);
    enter_decimal_list(console, block.variable_tabs, 4);
    put_new_line(console);
    enter_decimal_list(console, block.variable_tabs + 4, 4);
    prompt(console, "Show time as AM/PM:  ");
    enter_logical(console, block.time_ampm);
    prompt(console, "Show date as Day,Month:  ");
    enter_logical(console, block.date_day_month);
}

void restore_defaults(Console& console, ConfigBlock& block) {
    page_heading(console, "RESTORE DEFAULTS:");
    heading(console, "This will restore JEX to its original distribution");
    heading(console, "state: default options, teletype printer, no key");
    heading(console, "definitions.");
    put_new_line(console);
    heading(console, "Proceed? (Y/N) ");
    if (uppercase(read_key(console)) != 'Y') return;
    block = default_block();
    put_text(console, "  Done.");
}

} // namespace jex::setup
