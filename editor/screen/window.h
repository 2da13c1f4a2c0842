// Window split, zap and the display toggles.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void toggle_window_split(Editor& ed);    // ^OW
void zap_screen(Editor& ed);             // ^OZ
void toggle_43_lines(Editor& ed);        // Alt-E
void toggle_ruler(Editor& ed);           // ^OT
void toggle_hard_cr_display(Editor& ed); // ^OD
void toggle_hyphenation(Editor& ed);     // ^OH
void toggle_insert(Editor& ed);          // Ins, ^V
// The terminal changed size: take the new geometry and redraw everything.
void apply_resize(Editor& ed);

} // namespace jex
