// Paragraph reform (^B): the paragraph from the cursor's line down is joined and broken again
// between the margins, with the hyphenation question at hyphens that end a soft-returned line.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void reform_paragraph(Editor& ed); // ^B

} // namespace jex
