// The six command tables, in the order of the keys' documentation. Each command joins its table
// when it is built; a key without an entry runs the table's default.
#include <initializer_list>

#include "editor/core/command_loop.h"
#include "editor/core/startup.h"
#include "editor/text/editing.h"

namespace jex {

namespace {

constexpr CommandTable make_table(Command default_command,
                                  std::initializer_list<CommandEntry> entries) {
    return {uint8_t(entries.size()), default_command, entries.begin()};
}

// Main table: keys after to_arrows; default: insert the character.
constexpr std::initializer_list<CommandEntry> main_entries = {
    {0x00, do_nothing}, // code 00h, as a stored macro may hold
    {0x0B, k_prefix},   // ^K
    {0x0F, o_prefix},   // ^O
    {0x11, q_prefix},   // ^Q
    {0x1B, esc_prefix}, // ESC
};

// ^Q table: keys after to_control and to_arrows_h.
constexpr std::initializer_list<CommandEntry> q_entries = {
    {0x1B, do_nothing}, // ^Q ESC
    {0x20, do_nothing}, // ^Q space
};

// ^O table: keys after to_control and to_up_only.
constexpr std::initializer_list<CommandEntry> o_entries = {
    {0x1B, do_nothing}, // ^O ESC
    {0x20, do_nothing}, // ^O space
};

// ^K table: keys after to_control.
constexpr std::initializer_list<CommandEntry> k_entries = {
    {0x11, quit},       // ^KQ
    {0x1B, do_nothing}, // ^K ESC
    {0x20, do_nothing}, // ^K space
};

// ESC table: keys after to_arrows_h and to_upper; default: to_control, then the ^K table.
constexpr std::initializer_list<CommandEntry> esc_entries = {};

// Alt table (ESC ESC): keys after to_letter.
constexpr std::initializer_list<CommandEntry> alt_entries = {
    {0x1B, do_nothing}, // ESC
    {0x20, do_nothing}, // space
};

} // namespace

constexpr CommandTable main_command_table = make_table(type_character, main_entries);
constexpr CommandTable q_command_table = make_table(invalid_key, q_entries);
constexpr CommandTable o_command_table = make_table(invalid_key, o_entries);
constexpr CommandTable k_command_table = make_table(invalid_key, k_entries);
constexpr CommandTable esc_command_table = make_table(esc_default, esc_entries);
constexpr CommandTable alt_command_table = make_table(invalid_key, alt_entries);

} // namespace jex
