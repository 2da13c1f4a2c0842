// The print engine: the text or the block to the printer with pages, headers, page pauses and
// the printer strings that stand for the control codes in the text.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

// Prints with print.options; error 3 when the printer cannot be opened or fails, error 7 when
// the block is asked for and no complete block is marked.
void print_text(Editor& ed);

// The one way text, headers, line ends and form feeds reach the printer: skipped pages send
// nothing, markers vanish, toggle and switch codes become their printer strings.
void print_character(Editor& ed, uint8_t b);
// One byte to the printer as it is.
void raw_output(Editor& ed, uint8_t b);

} // namespace jex
