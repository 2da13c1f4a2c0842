// JEX: the editor program.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "config/settings_block.h"
#include "config/version.h"
#include "editor/core/editor.h"
#include "editor/core/startup.h"
#include "platform/posix/posix_platform.h"

namespace {

// The settings block, embedded in the executable's initialised data where JEXSETUP finds and
// patches it. The editor reads its settings from these very bytes.
[[gnu::used]] constinit jex::SettingsImage jex_settings = jex::shipped_settings();

const char kUsage[] =
    "Usage: jex [NAME] [MODE]\n"
    "       jex NAME/MODE\n"
    "Edits the text file NAME (a new text when it is not given); NAME is one argument,\n"
    "blanks and all. MODE is A (documents stored as plain ASCII), N (programs and other\n"
    "plain files) or W (documents with soft spaces and line ends marked by bit 7), in\n"
    "either case.\n"
    "\n"
    "Inside JEX, ^J or ESC H shows the help screens; ^KS saves, ^KX saves and exits,\n"
    "^KQ quits without saving.\n"
    "\n"
    "Environment:\n"
    "  JEX_PRINTER  where ^KP prints: a file or device to append to, or |command to pipe\n"
    "               the bytes to (default: |lp -s -o raw)\n"
    "\n"
    "Options:\n"
    "  --help       show this text\n"
    "  --version    show the version\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("JEX " JEX_VERSION);
        return 0;
    }
    // Each argument is one word, whatever characters it holds.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A file size limit makes a write fail with "I/O Error" instead of ending the editor with
    // its text unsaved.
    ::signal(SIGXFSZ, SIG_IGN);
    jex::PosixPlatform platform;
    jex::Editor editor(platform, jex_settings);
    try {
        jex::start(editor, args);
    } catch (const std::exception& e) {
        // Whatever went wrong, the terminal is given back before it is told.
        platform.leave_editor_mode();
        std::fprintf(stderr, "jex: %s\n", e.what());
    } catch (...) {
        platform.leave_editor_mode();
        std::fputs("jex: internal error\n", stderr);
    }
    return 1;
}
