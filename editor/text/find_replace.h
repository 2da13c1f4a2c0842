// Find and replace: ^QF, ^QA and the repeat keys ^L and ^\. The find string, the change string
// and the flags live in Editor::find.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

// The question "Chg (Y/N,*)?" on the status line, answered from the keyboard (never from a
// playing macro); keys other than the four answers ask again. Paragraph reform asks its
// hyphenation question with it too.
enum class ReplaceAnswer : uint8_t { yes, no, escape, all };
ReplaceAnswer ask_replace_question(Editor& ed);

// Looks for the find string forward from the cursor and puts the cursor before the match.
// Without a find string nothing happens (false, no error); without a match error 4 is set,
// the cursor stays where it was and the result is false. A match may begin at the cursor
// (`at_cursor`) or only past it, so that a repeated find moves on past the match on which the
// cursor stands; a match may end with the last byte of the text either way.
enum class SearchStart : uint8_t { at_cursor, past_cursor };
bool search(Editor& ed, SearchStart start);
// In replace mode a match at the cursor is offered for change, else the search moves past it.
bool search(Editor& ed);

// One search and, in replace mode, one change (or the question for it). False: stop.
bool replace_step(Editor& ed);

// Commands.
void find_command(Editor& ed);    // ^QF
void replace_command(Editor& ed); // ^QA
void repeat_command(Editor& ed);  // ^L and ^\ (1Ch)

} // namespace jex
