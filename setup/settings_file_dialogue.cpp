#include "setup/settings_file_dialogue.h"

#include <cstring>
#include <string>

#include "setup/console_io.h"
#include "setup/setup_files.h"

namespace jex::setup {

namespace {

void file_error(Console& console) {
    put_text(console, " * version or I/O error *");
    put_new_line(console);
}

void progress(Console& console, const char* text) {
    put_new_line(console);
    put_text(console, text);
    put_new_line(console);
}

} // namespace

const uint8_t* read_settings_file(SetupSession& session, const SettingsFileKind& kind) {
    Console& console = session.console;
    put_after_empty_line(console, kind.read_prompt);
    const std::string name = read_file_name(console);
    if (name.empty()) return nullptr;
    progress(console, "[Reading file...]");
    uint8_t* buffer = session.file_buffer.data();
    const std::optional<size_t> length = read_file_start(name, buffer, kFileBufferSize);
    // A file too short to hold the whole section is refused: its missing bytes mean nothing.
    if (!length || *length < kind.header + kind.section_size ||
        std::memcmp(buffer, kind.word, sizeof kind.word) != 0) {
        file_error(console);
        return nullptr;
    }
    return buffer + kind.header;
}

void write_settings_file(SetupSession& session, const SettingsFileKind& kind, const void* section) {
    Console& console = session.console;
    put_after_empty_line(console, kind.write_prompt);
    const std::string name = read_file_name(console);
    if (name.empty()) return;
    uint8_t* buffer = session.file_buffer.data();
    std::memset(buffer, 0, kind.header);
    std::memcpy(buffer, kind.word, sizeof kind.word);
    std::memcpy(buffer + kind.header, section, kind.section_size);
    progress(console, "[Writing file...]");
    if (!write_file_safely(name, buffer, kind.header + kind.section_size)) file_error(console);
}

} // namespace jex::setup
