// The main menu of JEXSETUP and its help text.
#pragma once

#include "setup/setup_session.h"

namespace jex::setup {

// Runs the menu until "S" is chosen.
void main_menu(SetupSession& session);

void show_help(Console& console);

} // namespace jex::setup
