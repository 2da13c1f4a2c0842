// Time and date stamps, typed into the text at the cursor as if the user had typed them.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void time_stamp(Editor& ed); // Alt-T
void date_stamp(Editor& ed); // Alt-D

} // namespace jex
