// The help command: the main screen and the pages of the prefixes.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void help_screens(Editor& ed); // ^J, ESC H

} // namespace jex
