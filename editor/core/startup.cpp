// Start-up and shutdown: from the command tail to the command loop, and back out.
#include "editor/core/startup.h"

#include <cstdlib>

#include "config/macro_key_area.h"
#include "editor/core/command_loop.h"
#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/files/disk_record.h"
#include "editor/files/file_commands.h"
#include "editor/files/file_io.h"
#include "editor/files/file_names.h"
#include "editor/files/second_file.h"
#include "editor/screen/display.h"
#include "editor/screen/ruler.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr uint8_t kCtrlG = 0x07;
constexpr uint8_t kNoLineFeed = 0xFF;

// The main table's entry for `key` runs `command` from now on.
void rebind_main_key(Editor& ed, uint8_t key, Command command) {
    for (CommandEntry& entry : ed.main_table_entries)
        if (entry.key == key) entry.command = command;
}

void apply_configuration(Editor& ed) {
    ConfigBlock& c = ed.cfg;
    take_display_geometry(ed);
    ed.live_page_length = c.page_length;
    ed.active.left_margin = c.left_margin;
    ed.active.right_margin = c.right_margin;
    ed.separator[c.block_marker_code] = true;
    ed.print_lf_byte = c.printer.lf_after_cr == kYes ? kLF : kNoLineFeed;
    // ^H takes the Del key's command before the Del key may take ^G's.
    if (c.bs_deletes_left != kNo) rebind_main_key(ed, kBackspace, lookup(ed.main_table, kDelKey));
    if (c.del_deletes_right != kNo) rebind_main_key(ed, kDelKey, lookup(ed.main_table, kCtrlG));
}

} // namespace

void start(Editor& ed, const std::vector<std::string>& args) {
    FileState& f = ed.active;
    f.memory = ed.sys.allocate_text(kTextSegmentBytes);
    if (f.memory.size == 0) {
        // Nothing has been changed yet: leave without a word.
        ed.io_buffer = {};
        ed.sys.exit_process(0);
    }
    f.buffer_size = f.memory.size;
    reset_system_state(ed);
    apply_configuration(ed);
    f.file_mode = ed.cfg.default_file_mode;
    // A command line that does not parse leaves the text unnamed and the mode as configured.
    parse_command_line(ed, args);
    macro_recount(ed.cfg.macros);
    prepare_display(ed);
    highlight_off(ed);
    clear_screen(ed);
    start_new_text(ed);
    command_loop(ed);
}

void start_new_text(Editor& ed) {
    FileIdentity seen;
    uint64_t changed = 0;
    for (;;) {
        clear_text(ed);
        // A new text: nothing in it differs from its file yet.
        ed.active.text_changed = false;
        ed.active.changed_by_jex = false;
        ed.active.line_split_told = false;
        ed.line_split_notice_due = false;
        apply_file_mode(ed);
        redraw_status_line(ed);
        file_top(ed);
        ed.error = error_none;
        seen = FileIdentity{};
        changed = 0;
        if (ed.active.file_name.empty()) break;
        // A directory or a device: say so and go on with an unnamed text.
        if (refuse_non_file(ed)) {
            ed.active.file_name.clear();
            continue;
        }
        // Looked at before the read, so that a change made while it reads is seen at the save.
        seen = ed.sys.file_identity(ed.active.file_name);
        save_file_record(ed);
        changed = read_file_at_cursor(ed);
        restore_file_record(ed);
        ed.active.text_changed = false; // the text is its file's
        // A file too large for the text store: say so and go on with an unnamed text. A file
        // that is not there makes a new text (its error is cleared by the command loop unseen).
        if (ed.error != error_out_of_memory) break;
        show_error(ed);
        ed.active.file_name.clear();
    }
    remember_loaded_file(ed, seen, ed.error == error_none);
    ed.active.changed_by_jex = changed != 0;
    const bool backup = ed.active.loaded_to_end != kNo && ed.cfg.make_backups != kNo;
    ed.backup_on_save = backup ? kYes : kNo;
    // A file that is there but could not be read: the text keeps its name, and a save over
    // the file asks first.
    if (ed.active.disk.unread) show_error(ed);
    if (changed != 0) show_changed_bytes(ed, changed);
}

void quit(Editor& ed) {
    if (ask_abandon(ed))
        leave_file(ed);
    else
        redraw_top_line(ed);
}

void save_and_exit(Editor& ed) {
    save_file(ed);
    if (ed.error != error_none) return;
    leave_file(ed);
}

void leave_file(Editor& ed) {
    if (!ed.second_file_active) exit_editor(ed);
    ed.active.memory = TextMemory{};
    ed.active.buffer_size = 0;
    exchange_files(ed);
    ed.second_file_active = false;
    redraw_status_line(ed);
    redraw_ruler(ed);
    redraw_everything(ed);
}

void exit_editor(Editor& ed) {
    ed.io_buffer = {};
    close_display(ed);
    ed.sys.exit_process(0);
    std::abort(); // exit_process does not return; the call is virtual, so say so here
}

void reset_system_state(Editor& ed) {
    ed.sys.enter_editor_mode(ibm_display(ed));
}

} // namespace jex
