#include "editor/files/file_io.h"

#include <string>

#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/files/backup_name.h"
#include "editor/screen/display.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr uint8_t kSoftSpace = 0xA0;  // mode W: a blank inside a soft line break
constexpr uint8_t kSoftReturn = 0x8D; // mode W: a soft line end
constexpr uint8_t kEndOfFile = 0x1A;

uint8_t low7(uint8_t b) {
    return uint8_t(b & 0x7F);
}

// The bytes one load has stored: they lie from `start` on and may take `room` bytes. The
// text below `start` is never looked at or changed, so a failed load leaves it as it was.
struct LoadStore {
    uint8_t* text;
    uint16_t start;
    uint16_t room;
    uint16_t count = 0;

    bool any() const { return count > 0; }
    uint8_t& last() { return text[size_t(start) + count - 1]; }
    void drop_last() { --count; }
    // Stores a byte; false once the last free byte is used (the load is then memory full).
    bool put(uint8_t b) {
        if (count >= room) return false;
        text[size_t(start) + count] = b;
        ++count;
        return count < room;
    }
};

bool ends_in_space(uint8_t b) {
    return b == ' ' || (b & kPackedBit) != 0;
}

// Mode W, a hard line end: the stored text loses its trailing spaces (folded or plain).
void drop_trailing_spaces(LoadStore& store) {
    while (store.any()) {
        store.last() = low7(store.last());
        if (store.last() != ' ') return;
        store.drop_last();
    }
}

enum class FirstLineEnd : uint8_t { none, bare_lf, cr };

struct LoadState {
    bool line_start = true; // mode W: an A0h here is a real blank
    bool after_cr = false;  // the previous file byte was 0Dh or 8Dh
    FirstLineEnd first_end = FirstLineEnd::none;
    // Modes N and A: the file's bytes the load changed or dropped, beyond its line ends and a
    // final 1Ah (mode W reads bit 7 as its own markers and counts nothing).
    bool counting = false;
    uint64_t changed = 0;
};

enum class ByteOutcome : uint8_t { more, end_of_file, memory_full };

// Stores the run of bytes from `i` on that need none of the byte rules, and returns where it
// ended: printable characters other than the blank and the block marker, and blanks that fold
// into the character before them. Most of a text is such runs.
long store_plain_run(LoadStore& store, LoadState& st, const uint8_t* in, long i, long n,
                     uint8_t block_marker) {
    uint8_t* const out = store.text + store.start;
    uint16_t count = store.count;
    const long from = i;
    for (; i < n; ++i) {
        const uint8_t b = in[i];
        if (b == ' ' && b != block_marker && count > 0 && can_take_space(out[count - 1]))
            out[count - 1] = uint8_t(out[count - 1] | kPackedBit);
        else if (b >= 0x21 && b <= 0x7E && b != block_marker && count + 1 < store.room)
            out[count++] = b;
        else
            break;
    }
    store.count = count;
    if (i > from) {
        st.after_cr = false;
        st.line_start = false;
    }
    return i;
}

ByteOutcome load_byte(Editor& ed, LoadStore& store, LoadState& st, uint8_t b) {
    // An LF not right behind a CR ends a line by itself, as a CR would.
    const bool bare_lf = low7(b) == kLF && !st.after_cr;
    st.after_cr = low7(b) == kCR;
    if (bare_lf) b = kCR;
    if (st.first_end == FirstLineEnd::none && low7(b) == kCR)
        st.first_end = bare_lf ? FirstLineEnd::bare_lf : FirstLineEnd::cr;

    if (ed.active.file_mode == 'W') {
        if (b == kSoftSpace) {
            if (!st.line_start) return ByteOutcome::more; // a soft blank inside a line
            // At a line start it is a blank; the flag stays on.
        } else {
            st.line_start = false;
            if (b == kSoftReturn) {
                // A soft line end needs a blank before it.
                if (!(store.any() && ends_in_space(store.last()))) {
                    if (store.any() && store.last() >= 0x21 && store.last() <= 0x7F)
                        store.last() = uint8_t(store.last() | kPackedBit);
                    else if (!store.put(' '))
                        return ByteOutcome::memory_full;
                }
            } else if (b == kCR) {
                drop_trailing_spaces(store);
            }
        }
    }

    const uint8_t c = low7(b);
    // A byte loses bit 7, or a block marker is dropped: one byte changed either way.
    if (st.counting && (b != c || c == ed.cfg.block_marker_code)) ++st.changed;
    if (c == kEndOfFile) return ByteOutcome::end_of_file;
    if (c == kLF) {
        st.line_start = true;
        return ByteOutcome::more;
    }
    if (c == ed.cfg.block_marker_code) return ByteOutcome::more;
    if (c == ' ' && store.any() && can_take_space(store.last())) {
        store.last() = uint8_t(store.last() | kPackedBit);
    } else if (!store.put(c)) {
        return ByteOutcome::memory_full;
    }
    if (bare_lf) st.line_start = true;
    return ByteOutcome::more;
}

// Save output: the 16 KB buffer and the byte written last. That byte is held back until the
// next one comes, so that mode W can still mark it as the blank of a soft line end, whether or
// not the buffer had to be written out in between.
struct SaveOutput {
    Editor& ed;
    int handle;
    size_t used = 0;
    bool holding = false;
    uint8_t held = 0;
    bool failed = false;

    void put(uint8_t b) {
        if (holding) push(held);
        held = b;
        holding = true;
    }
    void push(uint8_t b) {
        if (used == kIoBufferSize) write_out();
        ed.io_buffer[used++] = b;
    }
    void write_out() {
        if (used > 0 && !failed && ed.sys.write(handle, ed.io_buffer.data(), used) != long(used))
            failed = true;
        used = 0;
    }
    void finish() {
        if (holding) push(held);
        holding = false;
        write_out();
    }
};

// Counts the bytes of the source that are left after the end-of-file byte; false on a read
// error.
bool count_rest(Editor& ed, const ByteSource& read, uint64_t& changed) {
    for (;;) {
        const long n = read(ed.io_buffer.data(), kIoBufferSize);
        if (n < 0) return false;
        if (n == 0) return true;
        changed += uint64_t(n);
    }
}

} // namespace

LoadResult load_bytes(Editor& ed, const ByteSource& read, uint16_t start, uint16_t free_bytes,
                      uint16_t& last_stored, bool* lf_line_ends, uint64_t* changed_bytes) {
    LoadStore store{ed.active.text(), start, free_bytes};
    LoadState st;
    st.counting = ed.active.file_mode != 'W';
    last_stored = uint16_t(start - 1);
    LoadResult result = LoadResult::complete;
    bool done = false;
    while (!done) {
        const long n = read(ed.io_buffer.data(), kIoBufferSize);
        if (n < 0) {
            result = LoadResult::io_failure;
            break;
        }
        if (n == 0) break;
        const uint8_t* const in = ed.io_buffer.data();
        const uint8_t marker = ed.cfg.block_marker_code;
        long i = 0;
        while (!done) {
            i = store_plain_run(store, st, in, i, n, marker);
            if (i >= n) break;
            switch (load_byte(ed, store, st, in[i++])) {
            case ByteOutcome::more: break;
            case ByteOutcome::end_of_file:
                done = true;
                // What follows the 1Ah is lost: counted, to the end of the file.
                if (st.counting) {
                    st.changed += uint64_t(n - i);
                    if (!count_rest(ed, read, st.changed)) result = LoadResult::io_failure;
                }
                break;
            case ByteOutcome::memory_full:
                result = LoadResult::memory_full;
                done = true;
                break;
            }
        }
    }
    last_stored = uint16_t(start + store.count - 1);
    if (lf_line_ends != nullptr) *lf_line_ends = st.first_end != FirstLineEnd::cr;
    if (changed_bytes != nullptr) *changed_bytes = st.changed;
    return result;
}

LoadResult load_file(Editor& ed, uint16_t start, uint16_t free_bytes, uint16_t& last_stored,
                     bool* lf_line_ends, uint64_t* changed_bytes) {
    FileState& f = ed.active;
    f.loaded_to_end = kNo;
    last_stored = uint16_t(start - 1);
    const int handle = ed.sys.open_read(f.file_name);
    if (handle < 0) return LoadResult::io_failure;
    const LoadResult result = load_bytes(
        ed, [&](uint8_t* bytes, size_t count) { return ed.sys.read(handle, bytes, count); }, start,
        free_bytes, last_stored, lf_line_ends, changed_bytes);
    ed.sys.close(handle);
    // The read reached the end of the file, or its 1Ah.
    if (result == LoadResult::complete) f.loaded_to_end = kYes;
    return result;
}

void show_working_message(Editor& ed) {
    static constexpr uint8_t kWorking[] = {0x80, 32,  '[', ' ', 'I', '/', 'O', ' ', 'W',
                                           'o',  'r', 'k', 'i', 'n', 'g', ' ', ']', 0};
    move_to(ed, first_text_row(ed), 0);
    put_highlighted_line(ed, kWorking);
    ed.sys.flush_display();
}

uint64_t read_file_at_cursor(Editor& ed) {
    show_working_message(ed);
    pack_spaces(ed);
    const uint16_t free_bytes = free_space(ed);
    if (free_bytes == 0) {
        set_error(ed, error_out_of_memory);
        return 0;
    }
    FileState& f = ed.active;
    const bool empty_text = count_before(ed) == 0 && count_after(ed) == 0;
    const uint16_t first = uint16_t(f.before_end + 1);
    uint16_t last = 0;
    bool lf_line_ends = true;
    uint64_t changed = 0;
    switch (load_file(ed, first, free_bytes, last, &lf_line_ends, &changed)) {
    case LoadResult::memory_full: set_error(ed, error_out_of_memory); return 0;
    case LoadResult::io_failure: set_error(ed, error_io); return 0;
    case LoadResult::complete: break;
    }
    // The stored bytes join the text before the cursor, and the cursor goes back before them.
    take_stored_before(ed, last);
    move_cursor_back_to(ed, first);
    if (empty_text) f.lf_text = lf_line_ends;
    return changed;
}

bool refuse_non_file(Editor& ed) {
    switch (ed.sys.file_kind(ed.active.file_name)) {
    case FileKind::none:
    case FileKind::regular: return false;
    case FileKind::directory: show_notice(ed, "Is a Directory, Not a File"); break;
    case FileKind::other: show_notice(ed, "Not a Regular File"); break;
    }
    set_error(ed, error_silent_redraw);
    return true;
}

bool write_range(Editor& ed, int handle, uint16_t first, uint16_t count) {
    const FileState& f = ed.active;
    const bool mode_w = f.file_mode == 'W';
    const bool bare_lf_ends = f.lf_text && !mode_w;
    const uint8_t marker = ed.cfg.block_marker_code;
    SaveOutput out{ed, handle};
    bool line_start = false; // mode W: blanks here are written as A0h
    ExpandedReader reader{first};
    const uint32_t end = uint32_t(first) + count;
    while ((reader.position < end || reader.pending) && !out.failed) {
        const uint8_t c = read_expanded(ed, reader).character;
        if (c == marker || c == kPlaceMarker) continue;
        if (c == kCR) {
            uint8_t line_end = kCR;
            if (mode_w) {
                if (out.holding && (out.held == ' ' || out.held == kSoftSpace)) {
                    out.held = kSoftSpace;
                    line_end = kSoftReturn;
                    line_start = true;
                } else {
                    line_start = false;
                }
            }
            if (!bare_lf_ends) out.put(line_end);
            out.put(kLF);
            continue;
        }
        if (!mode_w) {
            out.put(c);
        } else if (c == ' ') {
            out.put(line_start ? kSoftSpace : uint8_t(' '));
        } else {
            if (c != kLF) line_start = false;
            out.put(c);
        }
    }
    if (!bare_lf_ends) out.put(kEndOfFile);
    out.finish();
    return !out.failed;
}

bool save_range(Editor& ed, uint16_t first, uint16_t count) {
    const FileState& f = ed.active;
    const int handle = ed.sys.create_for_save(f.file_name);
    if (handle < 0) return false;
    if (!write_range(ed, handle, first, count)) {
        ed.sys.abandon_save(handle);
        return false;
    }
    // The backup is named after the file actually replaced (a link's target), beside it.
    const std::string backup = backup_name(ed.sys.save_target(f.file_name));
    return ed.sys.commit_save(handle, ed.backup_on_save != kNo ? &backup : nullptr);
}

} // namespace jex
