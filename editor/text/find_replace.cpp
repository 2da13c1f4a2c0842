// Find and replace. The common case (case-sensitive, first two characters not spaces) is a raw
// scan for the first character; the full character-by-character way serves the rest.
#include "editor/text/find_replace.h"

#include <cstring>

#include "editor/core/error_display.h"
#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/macro/output_switches.h"
#include "editor/screen/display.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/cursor_state.h"
#include "editor/text/editing.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr char kQuestion[] = "Chg (Y/N,*)?";
constexpr int kQuestionLength = 12;

uint8_t fold_upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c;
}

// Where a match begins: the byte that holds its first character, and whether that character
// is the space of a packed byte.
struct Match {
    bool found = false;
    uint16_t byte = 0;
    bool on_space = false;
};

// Compares the find string from its second character with the text the reader delivers; a
// match does not run past the end of the text.
bool rest_matches(const Editor& ed, ExpandedReader reader) {
    const FindState& fs = ed.find;
    for (int i = 1; i < fs.find_length; ++i) {
        if (reader.position > ed.active.text_end && !reader.pending) return false;
        uint8_t c = read_expanded(ed, reader).character;
        if (fs.ignore_case) c = fold_upper(c);
        const uint8_t s = fs.find_string[i];
        if (s != c && s != ed.cfg.wildcard_char) return false;
    }
    return true;
}

// Raw scan of the candidate bytes for the first character. A packed byte never matches it.
Match search_fast(const Editor& ed, uint16_t from, uint16_t count) {
    const uint8_t first = ed.find.find_string[0];
    ScanResult s = scan_forward(ed, from, count, first);
    while (s.found) {
        if (rest_matches(ed, ExpandedReader{s.position})) return {true, uint16_t(s.position - 1)};
        s = scan_forward(ed, s.position, s.left, first);
    }
    return {};
}

// Every character of the candidate bytes is a candidate start, the space of a packed byte
// included.
Match search_full(const Editor& ed, uint16_t from, uint16_t count) {
    const FindState& fs = ed.find;
    ExpandedReader reader{from};
    uint16_t left = count;
    while (left > 0 || reader.pending) {
        const bool on_space = reader.pending;
        const uint16_t at = on_space ? uint16_t(reader.position - 1) : reader.position;
        uint8_t c = read_expanded(ed, reader).character;
        if (!on_space) --left;
        if (fs.ignore_case) c = fold_upper(c);
        if (c == fs.find_string[0] && rest_matches(ed, reader)) return {true, at, on_space};
    }
    return {};
}

bool uses_fast_way(const FindState& fs) {
    return !fs.ignore_case && fs.find_length >= 2 && fs.find_string[0] != kSpace &&
           fs.find_string[1] != kSpace;
}

bool holds_cr(const uint8_t* s, int length) {
    return std::memchr(s, kCR, size_t(length)) != nullptr;
}

// The redraw a search or a change asks for.
void request_search_redraw(Editor& ed) {
    const FindState& fs = ed.find;
    if (!fs.replace_mode || holds_cr(fs.find_string, fs.find_length) ||
        holds_cr(fs.change_string, fs.change_length))
        request_redraw(ed, redraw_all);
    else
        request_redraw(ed, redraw_line);
}

// Moves the cursor to just before the match, splitting a packed byte whose space begins it.
bool go_to_match(Editor& ed, const Match& m) {
    move_cursor_forward_to(ed, uint16_t(m.byte - 1));
    count_lines_since(ed);
    if (!m.on_space) return true;
    // The packed byte now follows the cursor; packing for room keeps it there.
    if (!ensure_free(ed)) return false;
    split_packed_after(ed);
    return true;
}

// Copies a line-input answer into one of the kept strings.
uint8_t keep_answer(const Editor& ed, int length, uint8_t* to) {
    if (length > kFindStringMax) length = kFindStringMax;
    std::memcpy(to, ed.prompt.prompt_buffer, size_t(length));
    return uint8_t(length);
}

// Deletes the match and inserts the change string; the cursor ends after it.
bool change_match(Editor& ed) {
    const FindState& fs = ed.find;
    ed.saved_position = ed.active.before_end;
    for (int i = 0; i < fs.find_length; ++i) {
        if (!delete_right(ed)) {
            set_error(ed, error_general);
            return false;
        }
    }
    uint16_t inserted = 0;
    for (int i = 0; i < fs.change_length; ++i, ++inserted)
        if (!insert_before(ed, fs.change_string[i])) break; // error 1 is set
    // Each line end put in takes the cursor a line down, and a row down the window, as the
    // line-end insertion does; the window keeps the lines above it in view.
    for (int i = 0; i < inserted; ++i)
        if (fs.change_string[i] == kCR) row_down(ed);
    screen_col_last(ed);
    // An insertion that had to pack spaces moved the text before the cursor, and with it the
    // offset the new line ends are counted from: count them all afresh then.
    if (ed.active.before_end == uint16_t(ed.saved_position + inserted))
        count_lines_since(ed);
    else
        recount_line_number(ed);
    request_search_redraw(ed);
    return ed.error == error_none;
}

// The replace loop: ESC typed meanwhile stops it, other typed keys are used up.
void run_replace_loop(Editor& ed) {
    for (;;) {
        const std::optional<uint8_t> typed = take_key(ed);
        if (typed && *typed == kEsc) return;
        if (!replace_step(ed)) return;
    }
}

// The end of a replace loop: one redraw, the output held by * released, and running out of
// matches is not reported.
void end_replace_loop(Editor& ed) {
    request_redraw(ed, redraw_all);
    if (ed.find.output_held) {
        ed.find.output_held = false;
        release_output(ed);
        // A terminal was still sent the blanks of the redraws made meanwhile, over the file
        // name among others: the status line is repainted with the window.
        if (!ed.display.output_suppressed) ed.redraw.full_redraw_pending = true;
    }
    if (ed.error == error_not_found) set_error(ed, error_none);
}

// The question at the status words, the cursor before the match.
void show_question(Editor& ed) {
    show_status_word(ed, kQuestion, kQuestionLength);
    place_cursor(ed);
}

} // namespace

ReplaceAnswer ask_replace_question(Editor& ed) {
    for (;;) {
        show_question(ed);
        ed.prompt.open_screen = show_question;
        const uint8_t k = wait_key(ed);
        ed.prompt.open_screen = nullptr;
        clear_status_word(ed, kQuestionLength);
        switch (k) {
        case 'Y':
        case 'y': return ReplaceAnswer::yes;
        case 'N':
        case 'n': return ReplaceAnswer::no;
        case kEsc: return ReplaceAnswer::escape;
        case '*': return ReplaceAnswer::all;
        default: break;
        }
    }
}

bool search(Editor& ed, SearchStart start) {
    const FindState& fs = ed.find;
    if (fs.find_length == 0) return false;
    const FileState& f = ed.active;
    // Every byte after the cursor may begin a match (past the cursor: all but the first), up to
    // the end of the text: a packed byte holds two characters, so a match may take fewer bytes
    // than it has characters.
    const bool at_cursor = start == SearchStart::at_cursor;
    const uint16_t n = count_after(ed);
    const uint16_t k = at_cursor || n == 0 ? n : uint16_t(n - 1);
    if (k == 0) {
        set_error(ed, error_not_found);
        return false;
    }
    const uint16_t from = at_cursor ? f.after_start : uint16_t(f.after_start + 1);
    ed.saved_position = f.before_end;
    const Match m = uses_fast_way(fs) ? search_fast(ed, from, k) : search_full(ed, from, k);
    if (!m.found) {
        set_error(ed, error_not_found);
        return false;
    }
    const bool placed = go_to_match(ed, m);
    row_middle(ed);
    screen_col_last(ed);
    if (!fs.replace_mode)
        request_redraw(ed, redraw_all);
    else
        request_search_redraw(ed);
    return placed;
}

bool search(Editor& ed) {
    return search(ed, ed.find.replace_mode ? SearchStart::at_cursor : SearchStart::past_cursor);
}

bool replace_step(Editor& ed) {
    FindState& fs = ed.find;
    if (!search(ed)) return false;
    if (!fs.replace_mode) return false;
    redraw_everything(ed);
    if (fs.ask_each) {
        switch (ask_replace_question(ed)) {
        case ReplaceAnswer::escape: return false;
        case ReplaceAnswer::no:
            for (int i = 0; i < fs.find_length; ++i) cursor_right(ed);
            return ed.error == error_none; // a move that found no room stops the loop
        case ReplaceAnswer::all:
            hold_output(ed);
            fs.output_held = true;
            fs.ask_each = false;
            break;
        case ReplaceAnswer::yes: break;
        }
    }
    return change_match(ed);
}

namespace {

// Reads the find string; false when it is empty (or the wildcard alone), which cancels the
// command.
bool read_find_string(Editor& ed) {
    FindState& fs = ed.find;
    show_prompt(ed, "Find string: ");
    fs.find_length = keep_answer(ed, read_line(ed), fs.find_string);
    if (fs.find_length == 0) {
        redraw_top_line(ed);
        return false;
    }
    fs.replace_mode = false;
    fs.ignore_case = false;
    if (fs.find_string[0] == ed.cfg.wildcard_char) {
        // A leading wildcard is not searched for: it makes the search ignore case.
        fs.find_length = uint8_t(fs.find_length - 1);
        std::memmove(fs.find_string, fs.find_string + 1, fs.find_length);
        if (fs.find_length == 0) {
            redraw_top_line(ed);
            return false;
        }
        for (int i = 0; i < fs.find_length; ++i) fs.find_string[i] = fold_upper(fs.find_string[i]);
        fs.ignore_case = true;
    }
    return true;
}

} // namespace

void find_command(Editor& ed) {
    if (read_find_string(ed)) search(ed, SearchStart::past_cursor);
}

void replace_command(Editor& ed) {
    FindState& fs = ed.find;
    file_top(ed);
    fs.ask_each = true;
    // From the top of the text, a match at its very first character is one to change too.
    if (!read_find_string(ed) || !search(ed, SearchStart::at_cursor)) return;
    show_prompt(ed, "Change to: ");
    fs.change_length = keep_answer(ed, read_line(ed), fs.change_string);
    redraw_top_line(ed);
    fs.replace_mode = true;
    run_replace_loop(ed);
    end_replace_loop(ed);
}

void repeat_command(Editor& ed) {
    FindState& fs = ed.find;
    fs.ask_each = true;
    const bool go_on = replace_step(ed);
    if (fs.ask_each) return;
    // The answer * turned this repeat into a replace-all.
    if (go_on) run_replace_loop(ed);
    end_replace_loop(ed);
}

} // namespace jex
