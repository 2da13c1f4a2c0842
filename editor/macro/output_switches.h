// Output suppression switches shared by quiet playback, reform and replace-all.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void quiet_on(Editor& ed);
void quiet_off(Editor& ed);
void hold_output(Editor& ed);
void release_output(Editor& ed);
void force_output(Editor& ed);
void unforce_output(Editor& ed);

} // namespace jex
