/*
 * Fills and reads the active gap buffer directly, past the editor's own editing commands. The text
 * before the cursor grows up from the lower boundary, the text after it ends at text_end, and the
 * readers join or copy the two parts by the offsets.
 */
#include "tests/support/raw_text.h"

#include "editor/text/text_buffer.h"

namespace jex::test {

void set_raw_text(Editor& ed, const std::string& before, const std::string& after) {
    FileState& f = ed.active;
    if (!f.memory.bytes) {
        f.memory = ed.sys.allocate_text(kTextSegmentBytes);
        f.buffer_size = f.memory.size;
    }
    // Putting a text in place is not an edit of it.
    const bool text_changed = f.text_changed;
    clear_text(ed);
    uint8_t* t = f.text();
    for (size_t i = 0; i < before.size(); ++i) t[3 + i] = uint8_t(before[i]);
    // The last byte before the cursor is at 2 plus the length: three bytes end at 5, and none
    // gives 2, just below the first text byte.
    take_stored_before(ed, uint16_t(2 + before.size()));
    for (size_t i = 0; i < after.size(); ++i)
        t[f.text_end + 1 - after.size() + i] = uint8_t(after[i]);
    restore_after(ed, uint16_t(after.size()));
    // Put back last, after the calls that work on the buffer.
    f.text_changed = text_changed;
    for (const char c : before)
        if (uint8_t(c) == kCR) ++f.line_number;
}

std::string raw_before(const Editor& ed) {
    const FileState& f = ed.active;
    if (f.text() == nullptr) return "";
    return std::string(reinterpret_cast<const char*>(f.text() + f.text_start),
                       size_t(f.before_end + 1 - f.text_start));
}

std::string raw_after(const Editor& ed) {
    const FileState& f = ed.active;
    if (f.text() == nullptr) return "";
    return std::string(reinterpret_cast<const char*>(f.text() + f.after_start),
                       size_t(f.text_end + 1 - f.after_start));
}

std::string expanded_text(const Editor& ed) {
    std::string out;
    for (const char c : raw_before(ed) + raw_after(ed)) {
        out += char(c & 0x7F);
        // A packed byte becomes two characters: E1h gives "a" and a blank.
        if (uint8_t(c) & 0x80) out += ' ';
    }
    return out;
}

} // namespace jex::test
