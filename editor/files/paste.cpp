#include "editor/files/paste.h"

#include "editor/core/error_display.h"
#include "editor/core/keyboard.h"
#include "editor/files/file_commands.h"
#include "editor/files/file_io.h"
#include "editor/screen/screen_update.h"
#include "editor/text/cursor_state.h"
#include "editor/text/text_buffer.h"

namespace jex {

void paste_text(Editor& ed) {
    pack_spaces(ed);
    const uint16_t free_bytes = free_space(ed);
    FileState& f = ed.active;
    const uint16_t first = uint16_t(f.before_end + 1);
    uint16_t last = 0;
    uint64_t changed = 0;
    const LoadResult result =
        free_bytes == 0
            ? LoadResult::memory_full
            : load_bytes(
                  ed,
                  [&](uint8_t* bytes, size_t count) { return long(read_paste(ed, bytes, count)); },
                  first, free_bytes, last, nullptr, &changed);
    // A 1Ah or a full store ends the load before the paste ends: the rest is not text.
    drop_paste(ed);
    if (result != LoadResult::complete) {
        set_error(ed, error_out_of_memory);
        return;
    }
    if (last == uint16_t(first - 1)) return; // nothing was pasted
    // The stored bytes join the text before the cursor, which stays behind them.
    ed.saved_position = f.before_end;
    const uint16_t line_before = f.line_number;
    take_stored_before(ed, last);
    count_lines_since(ed);
    for (uint16_t line = line_before; line != f.line_number && row_down(ed);) ++line;
    screen_col_last(ed);
    request_redraw(ed, redraw_all);
    // As for ^KR: the user is told, and the text keeps no mark, since its own file is unharmed.
    if (changed != 0) show_changed_bytes(ed, changed);
}

} // namespace jex
