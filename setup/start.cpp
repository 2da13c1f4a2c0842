#include "setup/start.h"

#include <cstring>

#include "config/version.h"
#include "setup/console_io.h"
#include "setup/executable_image.h"
#include "setup/main_menu.h"
#include "setup/setup_session.h"

namespace jex::setup {

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;

int fail(Console& console, const char* message) {
    put_text(console, message);
    put_new_line(console);
    put_new_line(console);
    return kExitFailure;
}

} // namespace

int run_jexsetup(Console& console, const std::string& exe_name) {
    put_new_line(console);
    put_text(console, "JEX " JEX_VERSION " INSTALL (01/88)");
    put_new_line(console);

    SetupSession session{.console = console, .exe_name = exe_name};
    switch (load_executable(session.exe_name, session.exe_image)) {
    case LoadResult::memory_error: return fail(console, "* memory error *");
    case LoadResult::not_found: return fail(console, "* not found *");
    case LoadResult::read_error: return fail(console, "* read error *");
    case LoadResult::loaded: break;
    }
    const std::optional<size_t> found = find_settings_block(session.exe_image);
    if (!found) return fail(console, "* version error *");
    session.block_offset = *found;
    std::memcpy(&session.working_block, session.exe_image.data() + session.block_offset,
                sizeof(ConfigBlock));

    try {
        main_menu(session);
    } catch (const Aborted&) {
        put_text(console, " * Aborted *");
        put_new_line(console);
        return kExitFailure;
    }

    std::memcpy(session.exe_image.data() + session.block_offset, &session.working_block,
                sizeof(ConfigBlock));
    if (!write_executable(session.exe_name, session.exe_image))
        return fail(console, "* write error *");
    put_new_line(console);
    return kExitSuccess;
}

} // namespace jex::setup
