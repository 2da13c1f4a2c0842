// The ruler in row 1: a mark per screen column for the text column it shows.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void redraw_ruler(Editor& ed);

} // namespace jex
