// The run of JEXSETUP: load the executable, find its settings block, run the menu, write the
// executable back.
#pragma once

#include <string>

#include "setup/console.h"

namespace jex::setup {

// Returns the exit code: 0 when the menu ended with S and the file was written back, 1 after
// a start-up failure, a write error or an abort.
int run_jexsetup(Console& console, const std::string& exe_name);

} // namespace jex::setup
