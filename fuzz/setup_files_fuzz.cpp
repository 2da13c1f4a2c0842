// JEXSETUP reading a JXP or JXK file of random bytes: a file of the other kind, too short, or
// unreadable changes nothing; a printer file sets the printer section to its bytes; a key file
// sets the key area, which is then recounted into a valid one and lists without harm.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "config/macro_key_area.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/macro_checks.h"
#include "setup/key_definitions.h"
#include "setup/printer_page.h"
#include "setup/setup_session.h"
#include "tests/support/memory_console.h"
#include "tests/support/setup_harness.h"

namespace {

using jex::fuzz::require;
namespace setup = jex::setup;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    jex::fuzz::FuzzInput in(data, size);
    const bool key_file = in.flag();
    const std::string file = in.rest();

    jex::test::TempDir dir;
    const std::string path = dir.path(key_file ? "keys.jxk" : "printer.jxp");
    std::ofstream(path, std::ios::binary) << file;
    setup::MemoryConsole console(path + "\r");
    setup::SetupSession session{.console = console};
    session.working_block = setup::default_block();
    jex::macro_recount(session.working_block.macros);
    const jex::ConfigBlock before = session.working_block;

    if (!key_file) {
        setup::read_printer_file(session);
        const bool accepted = file.size() >= setup::kPrinterFileSize && uint8_t(file[0]) == 0x01 &&
                              uint8_t(file[1]) == 0x10;
        const jex::PrinterInstall& printer = session.working_block.printer;
        if (accepted)
            require(
                std::memcmp(&printer, file.data() + setup::kPrinterFileHeader, sizeof printer) == 0,
                "a printer file sets the printer section");
        else
            require(std::memcmp(&printer, &before.printer, sizeof printer) == 0,
                    "a file refused changes nothing");
    } else {
        setup::read_key_file(session);
        jex::MacroKeyArea& area = session.working_block.macros;
        jex::fuzz::check_macro_area(area);
        const bool accepted = file.size() >= setup::kKeyFileSize && uint8_t(file[0]) == 0x02 &&
                              uint8_t(file[1]) == 0x60;
        if (!accepted)
            require(std::memcmp(&area, &before.macros, sizeof area) == 0,
                    "a file refused changes nothing");
        setup::list_keys(console, area);
    }
    // Nothing else of the block is touched.
    jex::ConfigBlock rest = session.working_block;
    rest.printer = before.printer;
    rest.macros = before.macros;
    require(std::memcmp(&rest, &before, sizeof rest) == 0, "only the file's section changes");
    return 0;
}
