// JEXSETUP: configures JEX by patching the settings block inside its executable.
#pragma once

namespace jex {

int jexsetup_main(int argc, char** argv);

} // namespace jex
