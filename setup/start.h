// The run of JEXSETUP: load the executable, find its settings block, run the menu, write the
// executable back.
#pragma once

#include <string>

#include "setup/console.h"

namespace jex::setup {

// Always returns the exit code 0, after a failure or an abort as well.
int run_jexsetup(Console& console, const std::string& exe_name);

} // namespace jex::setup
