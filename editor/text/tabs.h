// Tab stops.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void tab_key(Editor& ed);
void tab_to_stop(Editor& ed);
void set_tab_stop(Editor& ed);         // ^OI
void clear_tab_stop(Editor& ed);       // ^ON
void toggle_variable_tabs(Editor& ed); // ^OV

} // namespace jex
