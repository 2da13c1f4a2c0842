// The line undelete record. Nothing keeps the free area's bytes from being overwritten (by
// insertions from below, by the cursor moving left, by packing), so the record holds a
// fingerprint of the deleted bytes and a restore first checks them against it.
#include "editor/text/line_undelete.h"

#include <cstring>

#include "editor/text/text_buffer.h"

namespace jex {

namespace {

// FNV-1a over the bytes.
uint64_t fingerprint(const uint8_t* bytes, uint16_t length) {
    uint64_t h = 0xCBF29CE484222325u;
    for (uint16_t i = 0; i < length; ++i) {
        h ^= bytes[i];
        h *= 0x100000001B3u;
    }
    return h;
}

bool lies_in_free_area(const FileState& f, const DeletedLine& d) {
    return d.start > f.before_end && uint32_t(d.start) + d.length <= f.after_start;
}

} // namespace

void note_deleted_line(Editor& ed, uint16_t start) {
    FileState& f = ed.active;
    if (start >= f.after_start) return;
    DeletedLine& d = f.deleted_line;
    d.start = start;
    d.length = uint16_t(f.after_start - start);
    d.fingerprint = fingerprint(f.text() + start, d.length);
}

bool restore_deleted_line(Editor& ed) {
    FileState& f = ed.active;
    DeletedLine& d = f.deleted_line;
    if (d.length == 0 || !lies_in_free_area(f, d)) return false;
    uint8_t* t = f.text();
    if (fingerprint(t + d.start, d.length) != d.fingerprint) return false;
    // The cursor may have moved on since: the text goes to just below after_start.
    const uint16_t to = uint16_t(f.after_start - d.length);
    std::memmove(t + to, t + d.start, d.length);
    restore_after(ed, d.length);
    d = DeletedLine{};
    return true;
}

void deleted_line_moved_down(FileState& f, uint16_t first) {
    DeletedLine& d = f.deleted_line;
    if (d.length != 0 && d.start >= first && uint32_t(d.start) + d.length <= f.after_start)
        d.start = uint16_t(d.start - 1);
}

} // namespace jex
