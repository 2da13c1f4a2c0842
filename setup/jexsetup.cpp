#include "setup/jexsetup.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config/version.h"
#include "setup/start.h"
#include "setup/terminal_console.h"

namespace jex {

namespace {

const char kUsage[] =
    "Usage: jexsetup PATH\n"
    "Configures the JEX editor by changing the settings block inside the jex executable at\n"
    "PATH: screen and machine, editing options, the printer installation and the ten macro\n"
    "keys, through a menu of line-by-line prompts. S in the menu writes the file back;\n"
    "^C ends without writing. Printer installations and macro keys can be saved to and\n"
    "loaded from JXP and JXK files.\n"
    "\n"
    "Options:\n"
    "  --help       show this text\n"
    "  --version    show the version\n";

} // namespace

int jexsetup_main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("JEXSETUP " JEX_VERSION);
        return 0;
    }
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
