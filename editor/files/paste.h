// Text pasted into the terminal, put into the text at the cursor.
#pragma once

#include "editor/core/editor.h"

namespace jex {

// The paste key: the pasted bytes are read in as ^KR reads a file (the load rules of the
// mode), as one insertion whatever the insert mode, and the cursor ends after them; bytes the
// load rules changed are counted and the count told. Error 1, the text unchanged, when they do
// not fit.
void paste_text(Editor& ed);

} // namespace jex
