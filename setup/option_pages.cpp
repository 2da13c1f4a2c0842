#include "setup/option_pages.h"

#include "setup/console_io.h"
#include "setup/data_entry.h"
#include "setup/setup_session.h"

namespace jex::setup {

namespace {

// How a prompt's field is entered; a heading is a line of text with no entry.
enum class Entry : uint8_t { heading, logical, character, hex, decimal, decimal_plus_one };

// One row of a page: the text printed on a new line, then the entry on the field.
struct PagePrompt {
    const char* text;
    Entry entry;
    uint8_t ConfigBlock::*field;
};

constexpr PagePrompt kInstallationPage[] = {
    {"Clock speed (80=8MHz):  ", Entry::hex, &ConfigBlock::clock_speed},
    {"IBM PC compatible:  ", Entry::logical, &ConfigBlock::ibm_pc},
    {" NON-IBM PARAMETERS:", Entry::heading, nullptr},
    {"Viewable columns:  ", Entry::decimal, &ConfigBlock::screen_columns},
    {"Viewable lines:  ", Entry::decimal_plus_one, &ConfigBlock::screen_lines},
    {"Enable fast scroll:  ", Entry::logical, &ConfigBlock::fast_scroll},
    {" IBM PC PARAMETERS:", Entry::heading, nullptr},
    {"   Fore/Background               Foreground only", Entry::heading, nullptr},
    {"0 = BLACK   4 = red         8 = GREY        C = brt red", Entry::heading, nullptr},
    {"1 = blue    5 = magenta     9 = brt blue    D = brt magenta", Entry::heading, nullptr},
    {"2 = green   6 = brown       A = brt green   E = yellow", Entry::heading, nullptr},
    {"3 = cyan    7 = WHITE       B = brt cyan    F = BRT WHITE", Entry::heading, nullptr},
    {"Normal text attribute:  ", Entry::hex, &ConfigBlock::normal_attribute},
    {"Highlight text attribute:  ", Entry::hex, &ConfigBlock::highlight_attribute},
    {"Snow removal:  ", Entry::logical, &ConfigBlock::snow_removal},
    {"Block cursor (no=underline):  ", Entry::logical, &ConfigBlock::block_cursor},
};

// The option page up to the variable tab columns, which take a list of their own.
constexpr PagePrompt kOptionPage[] = {
    {"Create BAKup files:  ", Entry::logical, &ConfigBlock::make_backups},
    {"Default file mode (W/A/N):  ", Entry::character, &ConfigBlock::default_file_mode},
    {"Default insert on:  ", Entry::logical, &ConfigBlock::default_insert},
    {"Default ruler on:  ", Entry::logical, &ConfigBlock::default_ruler},
    {"Default HCR display on:  ", Entry::logical, &ConfigBlock::default_hcr_display},
    {"Enable hyphenation:  ", Entry::logical, &ConfigBlock::hyphenation_enabled},
    {"Left margin col:  ", Entry::decimal, &ConfigBlock::left_margin},
    {"Right margin col:  ", Entry::decimal, &ConfigBlock::right_margin},
    {"Page length:  ", Entry::decimal, &ConfigBlock::page_length},
    {"Scroll overlap:  ", Entry::decimal, &ConfigBlock::scroll_overlap},
    {"Horizontal scroll delay:  ", Entry::hex, &ConfigBlock::hscroll_delay},
    {"Ring bell on error:  ", Entry::logical, &ConfigBlock::bell_on_error},
    {"BS (^H) deletes to left:  ", Entry::logical, &ConfigBlock::bs_deletes_left},
    {"DEL deletes to right:  ", Entry::logical, &ConfigBlock::del_deletes_right},
    {"Code for block marker:  ", Entry::hex, &ConfigBlock::block_marker_code},
    {"Wildcard character:  ", Entry::character, &ConfigBlock::wildcard_char},
    {"Fixed tab display spacing:  ", Entry::decimal_plus_one, &ConfigBlock::tab_spacing},
};

// The option page after the variable tab columns.
constexpr PagePrompt kOptionPageEnd[] = {
    {"Show time as AM/PM:  ", Entry::logical, &ConfigBlock::time_ampm},
    {"Show date as Day,Month:  ", Entry::logical, &ConfigBlock::date_day_month},
};

template <size_t N>
void run_prompts(Console& console, ConfigBlock& block, const PagePrompt (&page)[N]) {
    for (const PagePrompt& p : page) {
        put_on_new_line(console, p.text);
        if (p.entry == Entry::heading) continue;
        uint8_t& field = block.*p.field;
        switch (p.entry) {
        case Entry::heading: break;
        case Entry::logical: enter_logical(console, field); break;
        case Entry::character: enter_character(console, field); break;
        case Entry::hex: enter_hex(console, field); break;
        case Entry::decimal: enter_decimal(console, field); break;
        case Entry::decimal_plus_one: enter_decimal_plus_one(console, field); break;
        }
    }
}

} // namespace

void installation_page(Console& console, ConfigBlock& block) {
    put_after_empty_line(console, "INSTALLATION:");
    run_prompts(console, block, kInstallationPage);
}

void option_page(Console& console, ConfigBlock& block) {
    put_after_empty_line(console, "USER OPTIONS:");
    run_prompts(console, block, kOptionPage);
    put_on_new_line(console, "Variable tab columns:  ");
    put_new_line(console);
    enter_decimal_list(console, block.variable_tabs, 4);
    put_new_line(console);
    enter_decimal_list(console, block.variable_tabs + 4, 4);
    run_prompts(console, block, kOptionPageEnd);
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
