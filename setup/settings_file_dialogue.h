// The dialogues that move a section of the working block to and from a printer (JXP) or key
// (JXK) file: the name prompt, the progress line, the first word that tells the kinds of file
// apart, and the one message for every failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "setup/setup_session.h"

namespace jex::setup {

struct SettingsFileKind {
    const char* read_prompt;  // "Read JXP file: "
    const char* write_prompt; // "Write JXP file: "
    uint8_t word[2];          // the file's first two bytes
    size_t header;            // bytes before the section: the word and zero padding
    size_t section_size;
};

// Asks for a name and reads the file into the session's file buffer. Gives the section's bytes
// in that buffer when the file is of this kind and holds the whole section; nullptr after an
// empty name or, with " * version or I/O error *", for any other file.
const uint8_t* read_settings_file(SetupSession& session, const SettingsFileKind& kind);

// Asks for a name and writes the word, zero padding and `section` to it; an empty name writes
// nothing.
void write_settings_file(SetupSession& session, const SettingsFileKind& kind, const void* section);

} // namespace jex::setup
