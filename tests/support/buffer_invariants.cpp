/*
 * Checks one text's gap buffer from the outside in: the store's size, the offsets, the two
 * boundary bytes and, on request, the stored text. The order matters, because the size and offset
 * tests bound the indexes that the later steps read with.
 */
#include "tests/support/buffer_invariants.h"

#include <cstddef>

namespace jex::test {

const char* broken_buffer_invariant(const FileState& f, bool bytes) {
    if (f.text() == nullptr) return nullptr;
    if (f.buffer_size < 16 || f.buffer_size > kTextSegmentBytes || f.buffer_size % 16 != 0)
        return "buffer_size is a multiple of 16 up to 64 KB";
    if (f.text_start != 3) return "text_start is 3";
    if (f.text_end != f.buffer_size - 3) return "text_end is buffer_size - 3";
    if (f.text_start - 1 > f.before_end) return "before_end is not below the lower boundary";
    if (f.before_end >= f.after_start) return "the free area lies between the two parts";
    if (f.after_start > f.text_end + 1) return "after_start is not above the upper boundary";
    const uint8_t* t = f.text();
    if (t[2] != kCR) return "the lower boundary byte is a CR";
    if (t[f.buffer_size - 2] != kCR) return "the upper boundary byte is a CR";
    if (!bytes) return nullptr;
    auto run_holds = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (t[i] >= 0x80 && t[i] < 0xA0) return false;
        return true;
    };
    // The free area between before_end and after_start is skipped, as it holds no text. An empty
    // part gives an empty range: with before_end at 2 the first loop runs from 3 to 3.
    if (!run_holds(f.text_start, size_t(f.before_end) + 1) ||
        !run_holds(f.after_start, size_t(f.text_end) + 1))
        return "a stored byte is 7-bit or a packed 20h-7Fh";
    return nullptr;
}

} // namespace jex::test
