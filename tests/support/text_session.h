// An editor started on an empty text, into which a test puts a marked text ("before|after", see
// text_notation.h) and then types keys through the real command loop.
#pragma once

#include <algorithm>
#include <string>

#include "editor/text/text_buffer.h"
#include "tests/support/editor_harness.h"
#include "tests/support/text_notation.h"

namespace jex::test {

struct TextSession {
    // `store`: the largest text store the platform offers.
    explicit TextSession(uint32_t store = 65536) {
        run.platform.memory_limit = store;
        run.start();
    }

    EditorRun run;

    Editor& ed() { return run.ed(); }
    FileState& file() { return run.ed().active; }

    // Puts the text in; the cursor's line is shown as low in the window as it can be, and the
    // cursor state is what settle_view would leave with no horizontal shift.
    void text(const std::string& marked) {
        put_marked_text(ed(), marked);
        FileState& f = file();
        f.cursor_row = uint8_t(std::min<int>(f.line_number, ed().cfg.screen_lines));
        f.cursor_col = column_of_cursor(ed());
        f.cursor_screen_col = std::min(f.cursor_col, ed().cfg.screen_columns);
    }

    // Types the keys (a byte of 80h and above is an extended KeyCode) and runs the loop.
    void keys(const std::string& typed) {
        run.platform.type(typed);
        run.resume();
    }

    std::string marked() { return marked_text(ed()); }
    std::string row(int r) { return run.row(r); }
    std::string shown_error() { return run.shown_error(); }
};

// Lines "<prefix>1" to "<prefix>n", each ended by a CR.
inline std::string numbered_lines(int n, const std::string& prefix = "line") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\r";
    return s;
}

} // namespace jex::test
