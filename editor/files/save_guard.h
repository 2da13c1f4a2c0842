// The questions asked before a save writes over the file a text came from, and what a
// complete save tells the text.
#pragma once

#include "editor/core/editor.h"

namespace jex {

// Asks, one by one, each question that applies before the whole active text is saved over its
// file; true when the save may go ahead. An answer of N or ESC leaves everything as it was.
bool may_save_over_file(Editor& ed);

// The whole active text was saved under its name: the file now holds exactly the text, and it
// is the file the text remembers.
void note_text_saved(Editor& ed);
// A save of the whole active text failed after its questions were answered.
void note_save_failed(Editor& ed);

} // namespace jex
