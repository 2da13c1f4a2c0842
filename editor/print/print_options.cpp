// ^KP and its options line: single option characters, some followed by a number or a quoted
// header, scanned from left to right into the PrintOptions of this print.
#include "editor/print/print_options.h"

#include <initializer_list>

#include "editor/core/command_loop.h"
#include "editor/core/error_display.h"
#include "editor/core/key_translations.h"
#include "editor/core/prompts.h"
#include "editor/print/print_engine.h"
#include "editor/screen/display.h"

namespace jex {

namespace {

constexpr uint8_t kQuote = '"';
constexpr int kHeaderMax = 49;

PrintOptions& options(Editor& ed) {
    return ed.print.options;
}

bool has(Editor& ed, uint8_t flags) {
    return (options(ed).print_flags & flags) != 0;
}

void refuse(Editor& ed) {
    set_error(ed, error_general);
}

// The number right behind the option letter: 1 to 255, or a refusal (false, error 7).
bool take_count(Editor& ed, uint8_t& value) {
    const ParsedNumber n = parse_number(ed.prompt.prompt_buffer, ed.print.scan_position);
    if (!n.ok || n.is_zero) {
        refuse(ed);
        return false;
    }
    ed.print.scan_position = n.next;
    value = n.value;
    return true;
}

// Options that only make sense with pages are refused without them.
bool paginated(Editor& ed) {
    if (!has(ed, print_no_pagination)) return true;
    refuse(ed);
    return false;
}

void option_blank(Editor&) {}

void option_copies(Editor& ed) {
    take_count(ed, options(ed).copies);
}

void option_filter(Editor& ed) {
    options(ed).print_flags |= print_filter;
}

void option_start_page(Editor& ed) {
    PrintOptions& o = options(ed);
    if (!paginated(ed) || !take_count(ed, o.start_page)) return;
    o.print_flags |= print_start_given | print_suppress;
    const uint8_t pages_left = uint8_t(255 - o.start_page);
    if (o.page_count > pages_left) o.page_count = pages_left;
}

void option_page_count(Editor& ed) {
    PrintOptions& o = options(ed);
    uint8_t count = 0;
    if (!paginated(ed) || !take_count(ed, count)) return;
    if (o.start_page + count > 255) {
        refuse(ed);
        return;
    }
    o.page_count = count;
}

void option_renumber(Editor& ed) {
    if (paginated(ed)) take_count(ed, options(ed).renumber);
}

// The header: everything up to the next quotation mark, at most 49 characters.
void option_header(Editor& ed) {
    if (!paginated(ed)) return;
    const uint8_t* answer = ed.prompt.prompt_buffer;
    const int start = ed.print.scan_position;
    int end = start;
    while (end - start <= kHeaderMax && answer[end] != 0 && answer[end] != kQuote) ++end;
    if (end - start > kHeaderMax || answer[end] != kQuote) {
        refuse(ed);
        return;
    }
    PrintOptions& o = options(ed);
    o.header_offset = uint8_t(start);
    o.header_length = uint8_t(end - start);
    o.print_flags |= print_header;
    ed.print.scan_position = end + 1;
}

// The block alone: only the filter is kept, and the block is printed without page options.
void option_block(Editor& ed) {
    if (has(ed, print_start_given | print_suppress | print_header)) {
        refuse(ed);
        return;
    }
    PrintOptions& o = options(ed);
    o.print_flags = uint8_t((o.print_flags & print_filter) | print_block | print_no_pagination);
}

void option_pause(Editor& ed) {
    options(ed).print_flags |= print_pause;
}

constexpr std::initializer_list<CommandEntry> option_entries = {
    {' ', option_blank},      {'*', option_copies},     {'^', option_filter},
    {'@', option_start_page}, {'#', option_page_count}, {'=', option_renumber},
    {kQuote, option_header},  {'B', option_block},      {'P', option_pause},
};

} // namespace

constexpr CommandTable print_option_table = {uint8_t(option_entries.size()), refuse,
                                             option_entries.begin()};

bool parse_print_options(Editor& ed) {
    PrintOptions& o = options(ed);
    o = PrintOptions{};
    if (ed.live_page_length == 0) o.print_flags = print_no_pagination;
    ed.print.scan_position = 0;
    for (;;) {
        const uint8_t c = ed.prompt.prompt_buffer[ed.print.scan_position];
        if (c == 0) return true;
        ++ed.print.scan_position;
        lookup(print_option_table, to_upper(c))(ed);
        if (ed.error != error_none) return false;
    }
}

void print_command(Editor& ed) {
    show_prompt(ed, "Print options: ");
    read_line(ed);
    if (parse_print_options(ed)) print_text(ed);
}

} // namespace jex
