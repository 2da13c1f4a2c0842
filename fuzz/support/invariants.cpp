/*
 * Recomputes parts of the editor's state from the stored text and ends the process at the first
 * mismatch. The buffer checks pass a text's FileState to test::broken_buffer_invariant and give
 * the message it returns, if there is one, to fail. The cursor check recounts line and column from
 * the bytes before the cursor and only reads the editor.
 */
#include "fuzz/support/invariants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/buffer_invariants.h"

namespace jex::fuzz {

namespace {

constexpr int kLineColumnsMax = 254;

} // namespace

void fail(const char* what) {
    std::fprintf(stderr, "invariant failed: %s\n", what);
    std::abort();
}

void check_buffer(const Editor&, const FileState& f, bool bytes) {
    if (const char* what = test::broken_buffer_invariant(f, bytes)) fail(what);
}

void check_buffers(const Editor& ed, bool bytes) {
    check_buffer(ed, ed.active, bytes);
    if (ed.second_file_active) check_buffer(ed, ed.other, bytes);
}

int column_counted(const Editor& ed) {
    const FileState& f = ed.active;
    const uint8_t* t = f.text();
    // The scan stops on the CR before the line, or at text_start - 1 on the first line, so
    // counting begins at start + 1 either way.
    int start = f.before_end;
    while (start >= f.text_start && t[start] != kCR) --start;
    int c = 0;
    for (int i = start + 1; i <= f.before_end; ++i) {
        const uint8_t b = t[i];
        // A byte with its high bit set counts as two characters: its low seven bits, then a space.
        for (int k = 0; k < ((b & 0x80) != 0 ? 2 : 1); ++k) {
            const uint8_t ch = k == 0 ? uint8_t(b & 0x7F) : uint8_t(' ');
            // tab_spacing works as a bit mask: with 7, a tab at c = 3 gives 7, then 8 after the
            // increment.
            if (ch == kTab) c |= ed.cfg.tab_spacing;
            ++c;
            if (c > kLineColumnsMax) return 0;
        }
    }
    return c + 1;
}

void check_cursor(const Editor& ed, bool full) {
    const FileState& f = ed.active;
    if (f.text() == nullptr) return;
    const ConfigBlock& cfg = ed.cfg;
    if (full) {
        const uint8_t* p = f.text() + f.text_start;
        const uint8_t* end = f.text() + f.before_end + 1;
        size_t lines = 1;
        while (p < end &&
               (p = static_cast<const uint8_t*>(std::memchr(p, kCR, size_t(end - p)))) != nullptr) {
            ++lines;
            ++p;
        }
        require(f.line_number == lines, "line_number is 1 + the CRs before the cursor");
    }
    require(f.cursor_row >= 1 && f.cursor_row <= cfg.screen_lines, "cursor_row lies in the window");
    require(f.cursor_row <= f.line_number, "no window row lies above line 1");
    const int column = column_counted(ed);
    // Tested before the comparison below, so that an overlong line gets its own message.
    require(column != 0, "no line before the cursor is longer than 254 columns");
    require(f.cursor_col == column, "cursor_col is the cursor's column");
    require(f.horizontal_shift % 32 == 0, "horizontal_shift is a multiple of 32");
    // Column 100 with a shift of 64 must stand at screen column 36.
    require(f.cursor_screen_col >= 1 && f.cursor_screen_col <= cfg.screen_columns,
            "cursor_screen_col lies on the screen");
    // (A screen narrower than the shift's step keeps the cursor at its right edge.)
    require(f.cursor_screen_col ==
                std::min(f.cursor_col - f.horizontal_shift, int(cfg.screen_columns)),
            "cursor_screen_col is the column less the shift");
}

} // namespace jex::fuzz
