// The commands that make a macro a small program: jumps to labels, tests of the character at
// the cursor, cursor loops, the chain to another stored key and the pause. They read their
// operands as the next keys of the playing macro.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void jump_to_label(Editor& ed);     // ESC ! x
void jump_if_equal(Editor& ed);     // ESC = c x
void jump_if_not_equal(Editor& ed); // ESC ~ c x
void chain_to_key(Editor& ed);      // ESC # n
void macro_pause(Editor& ed);       // ESC ;

} // namespace jex
