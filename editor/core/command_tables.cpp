// The six command tables, in the order of the keys' documentation. Each command joins its table
// when it is built; a key without an entry runs the table's default.
#include "editor/core/command_tables.h"

#include <initializer_list>

#include "editor/core/command_loop.h"
#include "editor/core/startup.h"
#include "editor/files/file_commands.h"
#include "editor/files/paste.h"
#include "editor/files/second_file.h"
#include "editor/format/line_format.h"
#include "editor/format/margins.h"
#include "editor/format/reform.h"
#include "editor/format/stamps.h"
#include "editor/macro/macro_keys.h"
#include "editor/macro/macro_programs.h"
#include "editor/print/print_options.h"
#include "editor/screen/help_screens.h"
#include "editor/screen/memory_report.h"
#include "editor/screen/status_line.h"
#include "editor/screen/window.h"
#include "editor/text/blocks.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/editing.h"
#include "editor/text/find_replace.h"
#include "editor/text/tabs.h"

namespace jex {

namespace {

constexpr CommandTable make_table(Command default_command,
                                  std::initializer_list<CommandEntry> entries) {
    return {uint8_t(entries.size()), default_command, entries.begin()};
}

// Main table: keys after to_arrows; default: insert the character.
constexpr std::initializer_list<CommandEntry> main_entries = {
    {0x00, do_nothing},            // code 00h, as a stored macro may hold
    {0x01, word_left},             // ^A
    {0x02, reform_paragraph},      // ^B
    {0x03, page_down},             // ^C
    {0x06, word_right},            // ^F
    {0x07, delete_right_command},  // ^G
    {0x08, character_left},        // ^H
    {0x09, tab_key},               // ^I, Tab
    {0x0A, help_screens},          // ^J
    {0x0B, k_prefix},              // ^K
    {0x0C, repeat_command},        // ^L
    {0x0D, cr_key},                // ^M, Enter
    {0x0E, insert_line_end_after}, // ^N
    {0x0F, o_prefix},              // ^O
    {0x10, insert_code},           // ^P
    {0x11, q_prefix},              // ^Q
    {0x12, page_up},               // ^R
    {0x14, delete_word},           // ^T
    {0x15, undelete_char},         // ^U
    {0x16, toggle_insert},         // ^V
    {0x17, scroll_up_line},        // ^W
    {0x19, delete_line},           // ^Y
    {0x1A, scroll_down_line},      // ^Z
    {0x1B, esc_prefix},            // ESC
    {0x1C, repeat_command},        // ^\ (1Ch)
    {0x1E, toggle_case},           // ^^
    {kPasteKey, paste_text},       // text pasted into the terminal
    {0x92, toggle_43_lines},       // Alt-E
    {0x94, time_stamp},            // Alt-T
    {0x9F, dos_shell},             // Alt-S
    {0xA0, date_stamp},            // Alt-D
    {0xA1, second_file},           // Alt-F
    {0xC7, window_top},            // Home
    {0xC8, cursor_up},             // Up, ^E
    {0xC9, page_up},               // PgUp
    {0xCB, character_left},        // Left, ^S
    {0xCD, character_right},       // Right, ^D
    {0xCF, window_bottom},         // End
    {0xD0, cursor_down},           // Down, ^X
    {0xD1, page_down},             // PgDn
    {0xD2, toggle_insert},         // Ins
    {0xD3, delete_left_command},   // Del, DEL
    {0xF3, word_left},             // Ctrl-Left
    {0xF4, word_right},            // Ctrl-Right
    {0xF5, file_end},              // Ctrl-End
    {0xF7, file_top},              // Ctrl-Home
};

// ^Q table: keys after to_control and to_arrows_h.
constexpr std::initializer_list<CommandEntry> q_entries = {
    {0xD3, delete_to_line_start}, // ^Q Del, ^Q DEL
    {0xC8, window_top},           // ^QE, ^Q Up
    {0xD0, window_bottom},        // ^QX, ^Q Down
    {0xCD, line_end},             // ^QD, ^Q Right
    {0xCB, line_start},           // ^QS, ^QH, ^Q Left
    {0x01, replace_command},      // ^QA
    {0x02, go_to_block_start},    // ^QB
    {0x03, file_end},             // ^QC
    {0x06, find_command},         // ^QF
    {0x10, next_place_marker},    // ^QP
    {0x12, file_top},             // ^QR
    {0x15, undelete_line},        // ^QU
    {0x19, delete_to_line_end},   // ^QY
    {0x1B, do_nothing},           // ^Q ESC
    {0x20, do_nothing},           // ^Q space
};

// ^O table: keys after to_control and to_up_only.
constexpr std::initializer_list<CommandEntry> o_entries = {
    {0xC8, make_top_line},          // ^OE, ^O Up
    {0x03, center_line},            // ^OC
    {0x04, toggle_hard_cr_display}, // ^OD
    {0x06, center_line},            // ^OF (flush right)
    {0x08, toggle_hyphenation},     // ^OH
    {0x09, set_tab_stop},           // ^OI
    {0x0C, set_left_margin},        // ^OL
    {0x0E, clear_tab_stop},         // ^ON
    {0x10, page_length},            // ^OP
    {0x12, set_right_margin},       // ^OR
    {0x13, toggle_double_spacing},  // ^OS
    {0x14, toggle_ruler},           // ^OT
    {0x16, toggle_variable_tabs},   // ^OV
    {0x17, toggle_window_split},    // ^OW
    {0x18, margin_release},         // ^OX
    {0x1A, zap_screen},             // ^OZ
    {0x1B, do_nothing},             // ^O ESC
    {0x20, do_nothing},             // ^O space
};

// ^K table: keys after to_control.
constexpr std::initializer_list<CommandEntry> k_entries = {
    {0x02, mark_begin},    // ^KB
    {0x03, copy_block},    // ^KC
    {0x05, erase_file},    // ^KE
    {0x06, directory},     // ^KF
    {0x09, memory_info},   // ^KI
    {0x0B, mark_end},      // ^KK
    {0x0C, load_new_file}, // ^KL
    {0x0E, rename_work},   // ^KN
    {0x10, print_command}, // ^KP
    {0x11, quit},          // ^KQ
    {0x12, read_file},     // ^KR
    {0x13, save_file},     // ^KS
    {0x15, unmark_block},  // ^KU
    {0x16, move_block},    // ^KV
    {0x17, write_block},   // ^KW
    {0x18, save_and_exit}, // ^KX
    {0x19, delete_block},  // ^KY
    {0x1B, do_nothing},    // ^K ESC
    {0x20, do_nothing},    // ^K space
};

// ESC table: keys after to_arrows_h and to_upper; default: to_control, then the ^K table.
constexpr std::initializer_list<CommandEntry> esc_entries = {
    {0xC8, scroll_up_quarter},   // ESC Up, ESC ^E
    {0xD0, scroll_down_quarter}, // ESC Down, ESC ^X
    {0xCD, shift_view_right},    // ESC Right, ESC ^D
    {0xCB, shift_view_left},     // ESC Left, ESC ^S, ESC ^H
    {0x4B, store_key},           // ESC K
    {0x4D, define_macro},        // ESC M
    {0x3B, macro_pause},         // ESC ;
    {0x44, delete_block},        // ESC D
    {0x48, help_screens},        // ESC H
    {0x54, mark_end},            // ESC T
    {0x21, jump_to_label},       // ESC !
    {0x3D, jump_if_equal},       // ESC =
    {0x7E, jump_if_not_equal},   // ESC ~
    {0x23, chain_to_key},        // ESC #
};

// Alt table (ESC ESC): keys after to_letter.
constexpr std::initializer_list<CommandEntry> alt_entries = {
    {0x44, date_stamp},      // D
    {0x45, toggle_43_lines}, // E
    {0x46, second_file},     // F
    {0x53, dos_shell},       // S
    {0x54, time_stamp},      // T
    {0x1B, do_nothing},      // ESC
    {0x20, do_nothing},      // space
};

} // namespace

constexpr CommandTable main_command_table = make_table(type_character, main_entries);
constexpr CommandTable q_command_table = make_table(invalid_key, q_entries);
constexpr CommandTable o_command_table = make_table(invalid_key, o_entries);
constexpr CommandTable k_command_table = make_table(invalid_key, k_entries);
constexpr CommandTable esc_command_table = make_table(esc_default, esc_entries);
constexpr CommandTable alt_command_table = make_table(invalid_key, alt_entries);

} // namespace jex
