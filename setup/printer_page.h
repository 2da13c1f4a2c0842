// The printer installation page: edit the printer section, or move it to and from a JXP file.
#pragma once

#include "setup/setup_session.h"

namespace jex::setup {

// JXP file: the bytes 01h 10h, 14 zero bytes, then the printer section.
constexpr size_t kPrinterFileHeader = 16;
constexpr size_t kPrinterFileSize = kPrinterFileHeader + sizeof(PrinterInstall);

void printer_page(SetupSession& session);
void read_printer_file(SetupSession& session);
void write_printer_file(SetupSession& session);
void edit_printer_install(Console& console, PrinterInstall& printer);

} // namespace jex::setup
