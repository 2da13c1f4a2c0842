// The pages for the general settings: installation (machine and screen), user options (editing
// defaults), and restoring the shipped settings.
#pragma once

#include "config/settings_block.h"
#include "setup/console.h"

namespace jex::setup {

void installation_page(Console& console, ConfigBlock& block);
void option_page(Console& console, ConfigBlock& block);
// Asks first; only "Y" puts back the whole block as shipped, key area and printer included.
void restore_defaults(Console& console, ConfigBlock& block);

} // namespace jex::setup
