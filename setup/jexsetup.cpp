#include "setup/jexsetup.h"

#include <signal.h>

#include <string>

#include "setup/start.h"
#include "setup/terminal_console.h"

namespace jex {

int jexsetup_main(int argc, char** argv) {
    // A file size limit makes the write-back fail with "* write error *" instead of ending
    // the program halfway.
    ::signal(SIGXFSZ, SIG_IGN);
    // The executable's name: the arguments joined by single blanks, as a command tail would be.
    std::string name;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) name += ' ';
        name += argv[i];
    }
    setup::TerminalConsole console;
    return setup::run_jexsetup(console, name);
}

} // namespace jex
