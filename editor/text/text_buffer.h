// The text buffer: one store with a gap at the cursor, spaces folded into bit 7 of the byte
// before them, and the undelete history at the top of the gap. The functions here are the only
// code that changes the buffer's offsets (FileState's text_start, text_end, before_end and
// after_start): every other file reads them and calls these.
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

// Deletes the byte after the cursor (there must be one) and returns it as stored. Of a packed
// byte only the character goes and its space stays; the character becomes the newest history
// byte where a free byte allows it, and a full store keeps the text intact without it.
uint8_t delete_after(Editor& ed);
// Drops the text after the cursor up to `end`, the first byte that stays: the dropped bytes stay
// where they lie, now the top of the free area, where the undelete commands find them.
void drop_text_after(Editor& ed, uint16_t end);
// The `count` bytes at the top of the free area (just below after_start), text dropped after
// the cursor, become text after the cursor again.
void restore_after(Editor& ed, uint16_t count);
// The bytes stored in the free area from before_end + 1 up to `last` (a file the loader put
// there) join the text before the cursor.
void take_stored_before(Editor& ed, uint16_t last);

// Block moves. The `count` stored bytes from `from` (wholly on one side of the cursor) are copied
// to just after the cursor; the free area must hold them.
void copy_to_after(Editor& ed, uint16_t from, uint16_t count);
// Deletes the stored bytes from `first` to `last`: wholly before the cursor, wholly after it,
// or around it (the cursor ends where they were, and the part that lay after it stays just below
// after_start, at the top of the free area).
void delete_stored_range(Editor& ed, uint16_t first, uint16_t last);
// Removes every `byte` before the cursor but, with `keep_first`, the first; or every one after it
// but, with `keep_last`, the last. Used for the block markers: the text's content is unchanged.
void remove_all_before(Editor& ed, uint8_t byte, bool keep_first);
void remove_all_after(Editor& ed, uint8_t byte, bool keep_last);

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

// Moving the cursor: the bytes between the cursor and `position` cross the gap. The text's
// content is unchanged.
void move_cursor_back_to(Editor& ed, uint16_t position);
void move_cursor_forward_to(Editor& ed, uint16_t position);
// One character crosses the gap; each needs a free byte (ensure_free) and a byte on the side it
// takes from, and returns the character passed. Back: the byte before the cursor goes after it,
// but of a packed byte only its space (its character stays before). Forward: the byte after the
// cursor goes before it, but of a packed byte only its character (split_packed_after).
uint8_t step_back(Editor& ed);
uint8_t step_forward(Editor& ed);
// The packed byte after the cursor splits: its character goes before the cursor, its space
// stays after it. Needs a free byte.
void split_packed_after(Editor& ed);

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
