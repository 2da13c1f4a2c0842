#include "setup/option_pages.h"

#include "setup/console_io.h"
#include "setup/data_entry.h"
#include "setup/setup_session.h"

namespace jex::setup {

void installation_page(Console& console, ConfigBlock& block) {
    put_after_empty_line(console, "INSTALLATION:");
    put_on_new_line(console, "Clock speed (80=8MHz):  ");
    enter_hex(console, block.clock_speed);
    put_on_new_line(console, "IBM PC compatible:  ");
    enter_logical(console, block.ibm_pc);
    put_on_new_line(console, " NON-IBM PARAMETERS:");
    put_on_new_line(console, "Viewable columns:  ");
    enter_decimal(console, block.screen_columns);
    put_on_new_line(console, "Viewable lines:  ");
    enter_decimal_plus_one(console, block.screen_lines);
    put_on_new_line(console, "Enable fast scroll:  ");
    enter_logical(console, block.fast_scroll);
    put_on_new_line(console, " IBM PC PARAMETERS:");
    put_on_new_line(console, "   Fore/Background               Foreground only");
    put_on_new_line(console, "0 = BLACK   4 = red         8 = GREY        C = brt red");
    put_on_new_line(console, "1 = blue    5 = magenta     9 = brt blue    D = brt magenta");
    put_on_new_line(console, "2 = green   6 = brown       A = brt green   E = yellow");
    put_on_new_line(console, "3 = cyan    7 = WHITE       B = brt cyan    F = BRT WHITE");
    put_on_new_line(console, "Normal text attribute:  ");
    enter_hex(console, block.normal_attribute);
    put_on_new_line(console, "Highlight text attribute:  ");
    enter_hex(console, block.highlight_attribute);
    put_on_new_line(console, "Snow removal:  ");
    enter_logical(console, block.snow_removal);
    put_on_new_line(console, "Block cursor (no=underline):  ");
    enter_logical(console, block.block_cursor);
}

void option_page(Console& console, ConfigBlock& block) {
    put_after_empty_line(console, "USER OPTIONS:");
    put_on_new_line(console, "Create BAKup files:  ");
    enter_logical(console, block.make_backups);
    put_on_new_line(console, "Default file mode (W/A/N):  ");
    enter_character(console, block.default_file_mode);
    put_on_new_line(console, "Default insert on:  ");
    enter_logical(console, block.default_insert);
    put_on_new_line(console, "Default ruler on:  ");
    enter_logical(console, block.default_ruler);
    put_on_new_line(console, "Default HCR display on:  ");
    enter_logical(console, block.default_hcr_display);
    put_on_new_line(console, "Enable hyphenation:  ");
    enter_logical(console, block.hyphenation_enabled);
    put_on_new_line(console, "Left margin col:  ");
    enter_decimal(console, block.left_margin);
    put_on_new_line(console, "Right margin col:  ");
    enter_decimal(console, block.right_margin);
    put_on_new_line(console, "Page length:  ");
    enter_decimal(console, block.page_length);
    put_on_new_line(console, "Scroll overlap:  ");
    enter_decimal(console, block.scroll_overlap);
    put_on_new_line(console, "Horizontal scroll delay:  ");
    enter_hex(console, block.hscroll_delay);
    put_on_new_line(console, "Ring bell on error:  ");
    enter_logical(console, block.bell_on_error);
    put_on_new_line(console, "BS (^H) deletes to left:  ");
    enter_logical(console, block.bs_deletes_left);
    put_on_new_line(console, "DEL deletes to right:  ");
    enter_logical(console, block.del_deletes_right);
    put_on_new_line(console, "Code for block marker:  ");
    enter_hex(console, block.block_marker_code);
    put_on_new_line(console, "Wildcard character:  ");
    enter_character(console, block.wildcard_char);
    put_on_new_line(console, "Fixed tab display spacing:  ");
    enter_decimal_plus_one(console, block.tab_spacing);
    put_on_new_line(console, "Variable tab columns:  ");
    put_new_line(console);
    enter_decimal_list(console, block.variable_tabs, 4);
    put_new_line(console);
    enter_decimal_list(console, block.variable_tabs + 4, 4);
    put_on_new_line(console, "Show time as AM/PM:  ");
    enter_logical(console, block.time_ampm);
    put_on_new_line(console, "Show date as Day,Month:  ");
    enter_logical(console, block.date_day_month);
}

void restore_defaults(Console& console, ConfigBlock& block) {
    put_after_empty_line(console, "RESTORE DEFAULTS:");
    put_on_new_line(console, "This will restore JEX to its original distribution");
    put_on_new_line(console, "state: default options, teletype printer, no key");
    put_on_new_line(console, "definitions.");
    put_new_line(console);
    put_on_new_line(console, "Proceed? (Y/N) ");
    if (uppercase(read_key(console)) != 'Y') return;
    block = default_block();
    put_text(console, "  Done.");
}

} // namespace jex::setup
