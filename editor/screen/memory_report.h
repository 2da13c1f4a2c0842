// The memory report: the size of the text in its file, the memory it takes, the free memory.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void memory_info(Editor& ed); // ^KI

} // namespace jex
