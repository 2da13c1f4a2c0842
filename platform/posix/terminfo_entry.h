// A terminal's entry in the compiled terminfo database, read from its file: the boolean, number
// and string capabilities by their standard index, and the extended (user-defined) strings by
// name. Every offset in the file is checked; a capability that the file does not hold whole
// counts as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jex {

// Where the entry is looked for, in this order: `terminfo` (TERMINFO), `home`/.terminfo, each
// directory of `terminfo_dirs` (TERMINFO_DIRS, ':'-separated; an empty one stands for
// /usr/share/terminfo), then /etc/terminfo, /lib/terminfo and /usr/share/terminfo. Empty
// strings are left out (the variable is not set).
struct TerminfoSearch {
    std::string term;
    std::string terminfo;
    std::string home;
    std::string terminfo_dirs;
};

// The standard indexes of the capabilities JEX reads (their order in the compiled file).
namespace terminfo_index {
constexpr int auto_right_margin = 1, hard_copy = 7, generic_type = 6, eat_newline_glitch = 4,
              back_color_erase = 28;
constexpr int max_colors = 13;
constexpr int carriage_return = 2, change_scroll_region = 3, clear_screen = 5, clr_eol = 6,
              column_address = 8, cursor_address = 10, cursor_down = 11, cursor_invisible = 13,
              cursor_left = 14, cursor_normal = 16, cursor_right = 17, cursor_up = 19,
              delete_line = 22, enter_bold_mode = 27, enter_ca_mode = 28, enter_reverse_mode = 34,
              exit_attribute_mode = 39, exit_ca_mode = 40, insert_character = 52, insert_line = 53,
              keypad_local = 88, keypad_xmit = 89, parm_delete_line = 106, parm_down_cursor = 107,
              parm_ich = 108, parm_index = 109, parm_insert_line = 110, parm_left_cursor = 111,
              parm_right_cursor = 112, parm_rindex = 113, parm_up_cursor = 114,
              restore_cursor = 126, row_address = 127, save_cursor = 128, scroll_forward = 129,
              scroll_reverse = 130, enter_am_mode = 151, exit_am_mode = 152, set_foreground = 302,
              set_background = 303, set_a_foreground = 359, set_a_background = 360;
} // namespace terminfo_index

class TerminfoEntry {
  public:
    // Parses the bytes of a compiled entry (either format); nothing when its sections do not
    // fit in the bytes or its magic number is not one of the two.
    static std::optional<TerminfoEntry> parse(std::vector<uint8_t> bytes);

    bool flag(int index) const;
    // -1 when absent (or cancelled).
    int number(int index) const;
    // Empty when absent or cancelled, as when the string's offset or its end lies outside the
    // string table.
    std::string_view string(int index) const;
    std::string_view extended_string(std::string_view name) const;

  private:
    std::vector<uint8_t> bytes_;
    bool wide_numbers_ = false; // 32-bit numbers (magic 01036)
    size_t flags_ = 0, flag_count_ = 0;
    size_t numbers_ = 0, number_count_ = 0;
    size_t offsets_ = 0, string_count_ = 0;
    size_t table_ = 0, table_size_ = 0;
    // The extended part: its string offsets, the offsets of its capability names (booleans,
    // numbers, then strings), its string table and where the names begin in it.
    bool has_extended_ = false;
    size_t ext_flag_count_ = 0, ext_number_count_ = 0, ext_string_count_ = 0;
    size_t ext_offsets_ = 0, ext_names_ = 0;
    size_t ext_table_ = 0, ext_table_size_ = 0, ext_names_base_ = 0;

    std::string_view string_at(size_t table, size_t table_size, size_t offset) const;
    void parse_extended(size_t at);
};

// The entry of `search.term`, from the first place in the search order that holds a readable,
// well-formed entry; nothing when there is none or the name cannot be a file's name.
std::optional<TerminfoEntry> find_terminfo_entry(const TerminfoSearch& search);

} // namespace jex
