// Word wrap: a word typed past the right margin is carried to a new line at the left margin.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void word_wrap(Editor& ed);

} // namespace jex
