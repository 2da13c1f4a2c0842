#include "editor/files/emergency_save.h"

#include <vector>

#include "editor/core/startup.h"
#include "editor/files/file_io.h"
#include "editor/files/second_file.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr char kUnnamed[] = "JEX";
constexpr char kSuffix[] = ".SAV";
// NAME.SAV and then NAME.1.SAV up to NAME.999.SAV: enough for any number of sessions lost.
constexpr int kAttempts = 1000;

std::string last_element(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The first `length` bytes of `name`, fewer when that would cut a UTF-8 character in two.
std::string start_of(const std::string& name, size_t length) {
    while (length > 0 && length < name.size() && (uint8_t(name[length]) & 0xC0) == 0x80) --length;
    return name.substr(0, length);
}

// Writes the whole active text to a new file `name`; false when that file could not be made
// (it exists, or its directory takes no new file) or not written (then it is removed).
bool write_new_file(Editor& ed, const std::string& name, uint16_t first, uint16_t count,
                    bool& made) {
    const int handle = ed.sys.create_exclusive(name);
    made = handle >= 0;
    if (!made) return false;
    if (!write_range(ed, handle, first, count)) {
        ed.sys.abandon_save(handle);
        return false;
    }
    return ed.sys.commit_save(handle, nullptr);
}

// Tries the names of `path` in turn; false when no file could be written. A name is passed
// over when it cannot be made for any reason (it exists, as a file or a link, or the directory
// takes no new file: then every name fails, cheaply).
bool write_under_free_name(Editor& ed, const std::string& path, uint16_t first, uint16_t count) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool made = false;
        if (write_new_file(ed, emergency_name(path, attempt), first, count, made)) return true;
        if (made) return false; // made but not written: the disk is full or failing
    }
    return false;
}

// Where the text's emergency file may go, in the order tried: beside its file, in the start
// directory, in the home directory, in the directory for temporary files.
std::vector<std::string> emergency_places(Editor& ed, const std::string& file_name) {
    const std::string own = file_name.empty() ? std::string(kUnnamed) : file_name;
    std::string element = last_element(own);
    if (element.empty()) element = kUnnamed;
    std::vector<std::string> places = {own};
    const auto add = [&](const std::string& place) {
        for (const std::string& p : places)
            if (p == place) return;
        places.push_back(place);
    };
    add(element);
    for (const std::string& directory : ed.sys.emergency_directories())
        add(directory.ends_with('/') ? directory + element : directory + "/" + element);
    return places;
}

// The active text's emergency file, when it has changes that are not in its file.
void save_active_text(Editor& ed) {
    FileState& f = ed.active;
    if (f.text() == nullptr || !f.text_changed) return;
    // The whole text after the cursor, as ^KS has it; the editor ends, so it stays there.
    move_cursor_back_to(ed, f.text_start);
    const uint16_t count = count_after(ed);
    if (count == 0) return;
    for (const std::string& place : emergency_places(ed, f.file_name))
        if (write_under_free_name(ed, place, f.after_start, count)) return;
}

} // namespace

std::string emergency_name(const std::string& path, int attempt) {
    const std::string suffix =
        attempt == 0 ? std::string(kSuffix) : "." + std::to_string(attempt) + kSuffix;
    const size_t slash = path.rfind('/');
    const size_t element_start = slash == std::string::npos ? 0 : slash + 1;
    const std::string element = path.substr(element_start);
    if (element.size() + suffix.size() <= kNameMax) return path + suffix;
    // No room for the suffix: the start of the name is kept.
    return path.substr(0, element_start) + start_of(element, kNameMax - suffix.size()) + suffix;
}

void emergency_save(Editor& ed) {
    // The I/O buffer is there while the editor runs; a hangup during the exit finds it gone.
    if (ed.io_buffer.size() < kIoBufferSize) ed.io_buffer.assign(kIoBufferSize, 0);
    save_active_text(ed);
    if (!ed.second_file_active) return;
    exchange_files(ed);
    save_active_text(ed);
    exchange_files(ed);
}

void end_after_hangup(Editor& ed) {
    emergency_save(ed);
    exit_editor(ed);
}

} // namespace jex
