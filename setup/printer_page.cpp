#include "setup/printer_page.h"

#include <cstring>

#include "setup/console_io.h"
#include "setup/data_entry.h"
#include "setup/setup_files.h"

namespace jex::setup {

namespace {

constexpr uint8_t kPrinterFileWord[2] = {0x01, 0x10};

void prompt(Console& console, const char* text) {
    put_new_line(console);
    put_text(console, text);
}

void file_error(Console& console) {
    put_text(console, " * version or I/O error *");
    put_new_line(console);
}

} // namespace

void printer_page(SetupSession& session) {
    Console& console = session.console;
    put_new_line(console);
    put_new_line(console);
    put_text(console, "PRINTER INSTALLATION:");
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
    Console& console = session.console;
    put_new_line(console);
    put_new_line(console);
    put_text(console, "Read JXP file: ");
    const std::string name = read_file_name(console);
    if (name.empty()) return;
    put_new_line(console);
    put_text(console, "[Reading file...]");
    put_new_line(console);
    uint8_t* buffer = session.file_buffer.data();
    const std::optional<size_t> length = read_file_start(name, buffer, kFileBufferSize);
    // A file too short to hold the whole section is refused: its missing bytes mean nothing.
    if (!length || *length < kPrinterFileSize ||
        std::memcmp(buffer, kPrinterFileWord, sizeof kPrinterFileWord) != 0) {
        file_error(console);
        return;
    }
    std::memcpy(&session.working_block.printer, buffer + kPrinterFileHeader,
                sizeof(PrinterInstall));
}

void write_printer_file(SetupSession& session) {
    Console& console = session.console;
    put_new_line(console);
    put_new_line(console);
    put_text(console, "Write JXP file: ");
    const std::string name = read_file_name(console);
    if (name.empty()) return;
    uint8_t* buffer = session.file_buffer.data();
    std::memset(buffer, 0, kPrinterFileHeader);
    std::memcpy(buffer, kPrinterFileWord, sizeof kPrinterFileWord);
    std::memcpy(buffer + kPrinterFileHeader, &session.working_block.printer,
                sizeof(PrinterInstall));
    put_new_line(console);
    put_text(console, "[Writing file...]");
    put_new_line(console);
    if (!write_file_safely(name, buffer, kPrinterFileSize)) file_error(console);
}

void edit_printer_install(Console& console, PrinterInstall& printer) {
    put_new_line(console);
    put_new_line(console);
    put_text(console, "Editing printer installation");
    prompt(console, "Printer ID:  ");
    enter_text(console, printer.printer_id, sizeof printer.printer_id);
    prompt(console, "Printer initialization [1F]:");
    put_new_line(console);
    put_text(console, "  ");
    enter_byte_string(console, printer.printer_init);
    prompt(console, "Printer uninit [12]:  ");
    enter_byte_string(console, printer.printer_uninit);
    prompt(console, "Send LF after CR:  ");
    enter_logical(console, printer.lf_after_cr);
    prompt(console, "Toggle codes 1-6:  ");
    enter_fixed_bytes(console, printer.toggle_codes, sizeof printer.toggle_codes);
    prompt(console, "Switch codes 1-6:  ");
    enter_fixed_bytes(console, printer.switch_codes, sizeof printer.switch_codes);
    for (int n = 0; n < 6; ++n) {
        char on_prompt[] = "Toggle 1 on [07]:  ";
        on_prompt[7] = char('1' + n);
        prompt(console, on_prompt);
        enter_byte_string(console, printer.toggles[n].on);
        prompt(console, "    and off [07]:  ");
        enter_byte_string(console, printer.toggles[n].off);
    }
    for (int n = 0; n < 6; ++n) {
        char switch_prompt[] = "Switch 1 [07]:  ";
        switch_prompt[7] = char('1' + n);
        prompt(console, switch_prompt);
        enter_byte_string(console, printer.switch_string[n]);
    }
}

} // namespace jex::setup
