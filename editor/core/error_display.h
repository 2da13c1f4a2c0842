// The pending error code and its display on the message row, and the wait for ESC or a blank.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void set_error(Editor& ed, ErrorCode code);
// The message of the pending error code on the message row, highlighted.
void draw_error_message(Editor& ed);
void show_error(Editor& ed);
// A notice in the form of an error message (at most 40 characters), acknowledged as one: ESC
// or a blank. The pending error code is left as it is.
void show_notice(Editor& ed, const char* message);
void wait_esc_or_space(Editor& ed);
// The same wait while `screen` is shown: a resize draws it again.
void wait_esc_or_space_showing(Editor& ed, void (*screen)(Editor& ed));

} // namespace jex
