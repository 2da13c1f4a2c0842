// Direct access to the active text buffer for tests: raw stored bytes in, bytes and text out.
#pragma once

#include <string>

#include "editor/core/editor.h"

namespace jex::test {

// Puts raw stored bytes into the active buffer (allocating it when needed): `before` ends at
// the cursor, `after` follows it. The buffer starts as clear_text leaves it (cursor state at
// line 1, column 1, row 1; no line undelete record; page 1), then line_number is recounted from
// the CR bytes before the cursor. Whether the text counts as changed stays as it was.
void set_raw_text(Editor& ed, const std::string& before, const std::string& after = "");

// The stored bytes before and after the cursor.
std::string raw_before(const Editor& ed);
std::string raw_after(const Editor& ed);
// The expanded text (packed bytes give their character and a space).
std::string expanded_text(const Editor& ed);

} // namespace jex::test
