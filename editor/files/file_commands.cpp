#include "editor/files/file_commands.h"

#include <string>

#include "editor/core/command_loop.h"
#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/core/startup.h"
#include "editor/files/directory_entries.h"
#include "editor/files/file_io.h"
#include "editor/files/file_names.h"
#include "editor/files/save_guard.h"
#include "editor/screen/display.h"
#include "editor/screen/ruler.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"
#include "editor/text/blocks.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr uint8_t kLineEnd[] = {kCR, 0};
constexpr uint8_t kMore[] = {'.', '.', '.', kCR, 0};
constexpr uint8_t kNothing[] = {0};
constexpr char kDirectoryPrompt[] = "Directory path: ";

// One character of a name from the directory: control codes show as the character 40h
// higher, highlighted, as in the text window; bytes of 80h and above as "?". So a name never
// sends a control code to the terminal.
void put_name_char(Editor& ed, uint8_t c) {
    if (c < 0x20) {
        const uint8_t shown[] = {uint8_t(c + 0x40), 0};
        highlight_on(ed);
        put_text(ed, shown);
        highlight_off(ed);
        return;
    }
    const uint8_t shown[] = {c < 0x80 ? c : uint8_t('?'), 0};
    put_text(ed, shown);
}

// The text from the cursor to the top of the text goes after the cursor; saved_cursor keeps
// the first byte that was after it.
void cursor_to_top(Editor& ed) {
    ed.saved_cursor = ed.active.after_start;
    move_cursor_back_to(ed, ed.active.text_start);
}

// Back to where cursor_to_top found the cursor: the bytes after the cursor kept their offsets.
void cursor_back_from_top(Editor& ed) {
    move_cursor_forward_to(ed, uint16_t(ed.saved_cursor - 1));
}

} // namespace

void save_file_record(Editor& ed) {
    const FileState& f = ed.active;
    ed.saved_file_record = {f.file_name,         f.file_mode,        ed.backup_on_save,
                            f.left_margin,       f.right_margin,     f.held_left_margin,
                            f.held_right_margin, f.variable_tabs_on, f.hard_cr_display};
}

void restore_file_record(Editor& ed) {
    FileState& f = ed.active;
    const SavedFileRecord& r = ed.saved_file_record;
    const bool mode_back = f.file_mode != r.file_mode;
    f.file_name = r.file_name;
    f.file_mode = r.file_mode;
    ed.backup_on_save = r.backup_on_save;
    f.left_margin = r.left_margin;
    f.right_margin = r.right_margin;
    f.held_left_margin = r.held_left_margin;
    f.held_right_margin = r.held_right_margin;
    f.variable_tabs_on = r.variable_tabs_on;
    f.hard_cr_display = r.hard_cr_display;
    if (mode_back) redraw_ruler(ed);
}

namespace {

// The listing of the directory path answered (in prompt_buffer), from the row below the
// message row, and its rule line; false when the directory cannot be read.
bool show_listing(Editor& ed) {
    std::string path(reinterpret_cast<const char*>(ed.prompt.prompt_buffer));
    path += path.empty() || path.back() == '/' ? "*.*" : "/*.*";

    move_to(ed, uint8_t(first_text_row(ed) + 1), 0);
    put_text_line(ed, kNothing);
    uint8_t rows_left = uint8_t(ed.cfg.screen_lines - 2); // wraps on a tiny window
    const uint8_t per_row = uint8_t(ed.cfg.screen_columns / 16);
    uint8_t entries_left = per_row;

    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto names = ed.sys.list_directory(dir);
    if (!names) return false;
    bool cut_short = false;
    for (const std::string& name : *names) {
        if (!dos_pattern_match(pattern, name)) continue;
        for (const uint8_t c : directory_entry(name)) put_name_char(ed, c);
        entries_left = uint8_t(entries_left - 1);
        if (entries_left != 0) continue;
        rows_left = uint8_t(rows_left - 1);
        if (rows_left == 0) {
            put_text(ed, kMore);
            cut_short = true;
            break;
        }
        put_text(ed, kLineEnd);
        entries_left = per_row;
    }
    if (!cut_short && entries_left != per_row) put_text(ed, kLineEnd);
    draw_rule_line(ed);
    return true;
}

// After a new terminal size the directory is read again and listed in the new width.
void reshow_listing(Editor& ed) {
    if (!show_listing(ed)) draw_rule_line(ed);
}

} // namespace

void directory(Editor& ed) {
    show_prompt(ed, kDirectoryPrompt);
    const int length = read_line(ed);
    if (!show_listing(ed)) {
        set_error(ed, error_general);
        return;
    }
    request_redraw(ed, redraw_all);
    // The path stays on the message row above the listing while it waits.
    ed.prompt.open_prompt = kDirectoryPrompt;
    ed.prompt.open_answer_length = length;
    wait_esc_or_space_showing(ed, reshow_listing);
    ed.prompt.open_prompt = nullptr;
}

void erase_file(Editor& ed) {
    save_file_record(ed);
    if (ask_file_name(ed, "Erase file: ") && !ed.sys.remove_file(ed.active.file_name))
        set_error(ed, error_general);
    restore_file_record(ed);
    redraw_status_line(ed);
    redraw_top_line(ed);
}

void show_changed_bytes(Editor& ed, uint64_t count) {
    const std::string notice = "8-bit or Control Bytes Changed: " + std::to_string(count);
    show_notice(ed, notice.c_str());
}

void read_file(Editor& ed) {
    save_file_record(ed);
    // The bytes changed are the read-in file's: saving this text over its own file harms
    // neither, so the text is told but not marked.
    uint64_t changed = 0;
    if (ask_file_name(ed, "Read in file: ") && !refuse_non_file(ed))
        changed = read_file_at_cursor(ed);
    restore_file_record(ed);
    redraw_status_line(ed);
    request_redraw(ed, redraw_all);
    if (changed != 0) show_changed_bytes(ed, changed);
}

void save_file(Editor& ed) {
    if (ed.active.file_name.empty()) {
        set_error(ed, error_general);
        return;
    }
    // A question answered N: nothing is written and the editing goes on (^KX stays too).
    if (!may_save_over_file(ed)) {
        set_error(ed, error_silent_redraw);
        return;
    }
    show_working_message(ed);
    cursor_to_top(ed);
    const FileState& f = ed.active;
    const uint16_t count = count_after(ed);
    if (save_range(ed, f.after_start, count)) {
        note_text_saved(ed);
    } else {
        set_error(ed, error_io);
        note_save_failed(ed);
    }
    cursor_back_from_top(ed);
    redraw_top_line(ed);
}

void write_block(Editor& ed) {
    save_file_record(ed);
    const bool named = ask_file_name(ed, "Write to file: ");
    cursor_to_top(ed);
    if (named) {
        show_working_message(ed);
        const BlockLocation block = locate_block(ed);
        // An empty block (two markers side by side) is no block to write either.
        if (!block.both() || block.first + 1 >= block.second) {
            set_error(ed, error_general);
        } else if (!save_range(ed, uint16_t(block.first + 1),
                               uint16_t(block.second - block.first - 1))) {
            set_error(ed, error_general);
        }
    }
    cursor_back_from_top(ed);
    restore_file_record(ed);
    redraw_status_line(ed);
    redraw_top_line(ed);
}

void rename_work(Editor& ed) {
    save_file_record(ed);
    if (!ask_file_name(ed, "New name: ")) restore_file_record(ed);
    redraw_status_line(ed);
    redraw_top_line(ed);
}

void load_new_file(Editor& ed) {
    // Changes not saved are given up only when the user says so.
    if (ed.active.text_changed && !ask_abandon(ed)) {
        redraw_top_line(ed);
        return;
    }
    save_file_record(ed);
    // An empty answer or a bad mode letter changes nothing: the loop shows "Error".
    if (!ask_file_name(ed, "New file: ")) return;
    if (refuse_non_file(ed)) {
        // The text stays, with its name, its mode and the settings that follow the mode.
        restore_file_record(ed);
        redraw_status_line(ed);
        return;
    }
    ed.active.lf_text = true; // a new text, until a file gives it its own line ends
    start_new_text(ed);
    abort_to_command_level(ed);
}

} // namespace jex
