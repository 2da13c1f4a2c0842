#include "setup/printer_page.h"

#include <cstring>

#include "setup/console_io.h"
#include "setup/data_entry.h"
#include "setup/settings_file_dialogue.h"

namespace jex::setup {

namespace {

constexpr SettingsFileKind kPrinterFile = {"Read JXP file: ",
                                           "Write JXP file: ",
                                           {0x01, 0x10},
                                           kPrinterFileHeader,
                                           sizeof(PrinterInstall)};

} // namespace

void printer_page(SetupSession& session) {
    Console& console = session.console;
    put_after_empty_line(console, "PRINTER INSTALLATION:");
    put_new_line(console);
    put_text(console, "<R>ead or <W>rite file, or <E>dit current values? ");
    for (;;) {
        switch (uppercase(read_key(console))) {
        case 'R': read_printer_file(session); return;
        case 'W': write_printer_file(session); return;
        case 'E': edit_printer_install(console, session.working_block.printer); return;
        default: break;
        }
    }
}

void read_printer_file(SetupSession& session) {
    if (const uint8_t* section = read_settings_file(session, kPrinterFile))
        std::memcpy(&session.working_block.printer, section, sizeof(PrinterInstall));
}

void write_printer_file(SetupSession& session) {
    write_settings_file(session, kPrinterFile, &session.working_block.printer);
}

void edit_printer_install(Console& console, PrinterInstall& printer) {
    put_after_empty_line(console, "Editing printer installation");
    put_on_new_line(console, "Printer ID:  ");
    enter_text(console, printer.printer_id, sizeof printer.printer_id);
    put_on_new_line(console, "Printer initialization [1F]:");
    put_new_line(console);
    put_text(console, "  ");
    enter_byte_string(console, printer.printer_init);
    put_on_new_line(console, "Printer uninit [12]:  ");
    enter_byte_string(console, printer.printer_uninit);
    put_on_new_line(console, "Send LF after CR:  ");
    enter_logical(console, printer.lf_after_cr);
    put_on_new_line(console, "Toggle codes 1-6:  ");
    enter_fixed_bytes(console, printer.toggle_codes, sizeof printer.toggle_codes);
    put_on_new_line(console, "Switch codes 1-6:  ");
    enter_fixed_bytes(console, printer.switch_codes, sizeof printer.switch_codes);
    for (int n = 0; n < 6; ++n) {
        char on_prompt[] = "Toggle 1 on [07]:  ";
        on_prompt[7] = char('1' + n);
        put_on_new_line(console, on_prompt);
        enter_byte_string(console, printer.toggles[n].on);
        put_on_new_line(console, "    and off [07]:  ");
        enter_byte_string(console, printer.toggles[n].off);
    }
    for (int n = 0; n < 6; ++n) {
        char switch_prompt[] = "Switch 1 [07]:  ";
        switch_prompt[7] = char('1' + n);
        put_on_new_line(console, switch_prompt);
        enter_byte_string(console, printer.switch_string[n]);
    }
}

} // namespace jex::setup
