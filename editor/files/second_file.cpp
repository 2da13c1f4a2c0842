#include "editor/files/second_file.h"

#include <utility>

#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/core/startup.h"
#include "editor/files/emergency_save.h"
#include "editor/files/file_commands.h"
#include "editor/files/file_names.h"
#include "editor/screen/display.h"
#include "editor/screen/ruler.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"
#include "editor/screen/window.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

void redraw_for_other_file(Editor& ed) {
    redraw_status_line(ed);
    redraw_ruler(ed);
    redraw_everything(ed);
}

} // namespace

void exchange_files(Editor& ed) {
    std::swap(ed.active, ed.other);
}

void second_file(Editor& ed) {
    if (ed.second_file_active) {
        exchange_files(ed);
        redraw_for_other_file(ed);
        return;
    }
    ed.second_file_active = true;
    // A fresh record for the new text: unnamed, new (LF line ends), in the configured mode,
    // nothing left over from a second file closed before.
    ed.other = FileState{};
    ed.other.file_mode = ed.cfg.default_file_mode;
    exchange_files(ed);
    FileState& f = ed.active;
    f.memory = ed.sys.allocate_text(kTextSegmentBytes);
    if (f.memory.size == 0) {
        set_error(ed, error_out_of_memory);
        exchange_files(ed);
        ed.second_file_active = false;
        redraw_for_other_file(ed);
        return;
    }
    f.buffer_size = f.memory.size;
    f.left_margin = ed.cfg.left_margin;
    f.right_margin = ed.cfg.right_margin;
    clear_text(ed);
    apply_file_mode(ed);
    redraw_status_line(ed);
    file_top(ed);
    load_new_file(ed);
}

void dos_shell(Editor& ed) {
    if (ed.display.window_split) toggle_window_split(ed);
    clear_screen(ed);
    static constexpr char kMessage[] = "(Type EXIT to return to JEX)\r\n";
    ed.sys.console_write(reinterpret_cast<const uint8_t*>(kMessage), sizeof kMessage - 1);
    if (!ed.sys.run_shell()) set_error(ed, error_general);
    // The session ended while the shell ran: the texts are saved and the editor ends, without
    // taking the terminal again.
    if (ed.sys.take_hangup()) end_after_hangup(ed);
    reset_system_state(ed);
    // The terminal may have been resized while the shell ran: the screen is drawn again at
    // the size it has now.
    if (ed.sys.take_resize())
        apply_resize(ed);
    else
        redraw_everything(ed);
}

} // namespace jex
