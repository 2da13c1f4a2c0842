// The text buffer: one store with a gap at the cursor, spaces folded into bit 7 of the byte
// before them, and the undelete history at the top of the gap.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

// The folding rule: a blank is folded into the byte before it (which gets kPackedBit) when that
// byte is a plain printable character or a plain blank.
bool can_take_space(uint8_t b);

// Counting and peeking (the active FileState's buffer).
uint16_t count_before(const Editor& ed);
uint16_t count_after(const Editor& ed);
uint16_t free_space(const Editor& ed);
uint8_t peek_after(const Editor& ed);
uint8_t peek_before(const Editor& ed);

// Changing the text at the cursor. Each reports failure (error 1 set) when no room is left
// even after pack_spaces; nothing is stored then.
bool ensure_free(Editor& ed);
bool insert_before(Editor& ed, uint8_t byte);
bool insert_after(Editor& ed, uint8_t byte);
// A block or place marker before the cursor: such bytes never reach a file, so the text does
// not count as changed by them.
bool insert_marker_before(Editor& ed, uint8_t marker);
void clear_text(Editor& ed);
// The text now differs from its file (every change to the text's content comes here).
void mark_text_changed(Editor& ed);

// Sequential reader that expands packed bytes into their character and a space.
struct ExpandedReader {
    uint16_t position;
    bool pending = false;
};
struct ExpandedChar {
    uint8_t character;
    bool is_cr;
};
ExpandedChar read_expanded(const Editor& ed, ExpandedReader& reader);

// Raw byte scans: the offset one past (forward) or one before (backward) the match.
struct ScanResult {
    bool found;
    uint16_t position; // one past / one before the match
    uint16_t left;     // bytes left unexamined
};
ScanResult scan_forward(const Editor& ed, uint16_t from, uint16_t count, uint8_t byte);
ScanResult scan_backward(const Editor& ed, uint16_t from, uint16_t count, uint8_t byte);

// Moving the cursor (the only way the gap moves).
void move_cursor_back_to(Editor& ed, uint16_t position);
void move_cursor_forward_to(Editor& ed, uint16_t position);

// Line starts.
enum class LineStart : uint8_t {
    found,           // `position` is valid
    at_top,          // nothing before the cursor
    at_line_start,   // n = 1 only: the byte before the cursor is a CR
    no_further_line, // forward: no CR counted
    at_end,          // forward: nothing after the cursor
};
struct LineStartResult {
    LineStart kind;
    uint16_t position = 0;
    uint16_t shortfall = 0; // back: lines missing; forward: 0 exact, 1 not exact
    bool exact() const { return kind == LineStart::found && shortfall == 0; }
};
LineStartResult find_line_start_back(const Editor& ed, uint16_t n);
LineStartResult find_line_start_forward(const Editor& ed, uint16_t n);
void recount_line_number(Editor& ed);
void count_lines_since(Editor& ed);
void uncount_lines_since(Editor& ed);

// Columns. column_of_cursor breaks a line that reaches column 255.
uint8_t column_of_cursor(Editor& ed);
void update_cursor_col(Editor& ed);

// Compaction and the undelete history.
void pack_spaces(Editor& ed);
bool open_history_slot(Editor& ed);

} // namespace jex
