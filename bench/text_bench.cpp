// The text buffer's costs against plain memory operations over the same bytes: moving the
// cursor across a full 64 KB text, typing, and packing a full store.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/text/cursor_movement.h"
#include "editor/text/editing.h"
#include "editor/text/text_buffer.h"
#include "tests/support/editor_harness.h"
#include "tests/support/raw_text.h"

namespace jex {
namespace {

constexpr size_t kFullText = 65531;   // the capacity of a 64 KB store
constexpr size_t kNearlyFull = 65000; // a full text that leaves a gap of 531 bytes
constexpr size_t kGap = kFullText - kNearlyFull;

// Prose-like stored text: words of 2 to 9 letters, single blanks, a line end every 60 columns.
std::string prose(size_t length, const char* blank = " ") {
    std::string s;
    unsigned word = 1;
    size_t column = 0;
    while (s.size() < length) {
        word = word * 1103515245u + 12345u;
        const size_t letters = 2 + (word >> 16) % 8;
        s.append(letters, char('a' + (word >> 8) % 26));
        column += letters;
        if (column >= 60) {
            s += '\r';
            column = 0;
        } else {
            s += blank;
            column += std::strlen(blank);
        }
    }
    s.resize(length);
    return s;
}

// An editor after start-up on the test platform, on an empty text.
struct StartedEditor {
    // Without the tests' checks of the text buffer at every key poll (it reads the whole text)
    // and of the video memory's marks at every flush (it compares all 64 KB).
    StartedEditor() {
        run.start();
        run.platform.checked_editor = nullptr;
        run.platform.video_marks_checked = false;
    }
    test::EditorRun run;
    Editor& ed() { return run.ed(); }
};

// The cursor from the top to the end of a full text and back (^QC, ^QR): each way one block
// move of the whole text across the gap; the way down also counts the line ends passed.
void BM_CursorAcrossFullText(benchmark::State& state) {
    StartedEditor e;
    test::set_raw_text(e.ed(), "", prose(kNearlyFull));
    for (auto _ : state) {
        file_end(e.ed());
        file_top(e.ed());
        benchmark::DoNotOptimize(e.ed().active.line_number);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kNearlyFull));
}
BENCHMARK(BM_CursorAcrossFullText);

// The same bytes moved across the same gap and back by memmove, with memchr counting the line
// ends on the way down.
void BM_MemmoveAndCountLines(benchmark::State& state) {
    std::vector<uint8_t> store(65536);
    const std::string text = prose(kNearlyFull);
    uint8_t* low = store.data() + 3;
    uint8_t* high = low + kGap;
    std::memcpy(high, text.data(), text.size());
    for (auto _ : state) {
        std::memmove(low, high, kNearlyFull);
        size_t lines = 0;
        const uint8_t* end = low + kNearlyFull;
        for (const uint8_t* p = low;
             (p = static_cast<const uint8_t*>(std::memchr(p, '\r', size_t(end - p)))); ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
        std::memmove(high, low, kNearlyFull);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kNearlyFull));
}
BENCHMARK(BM_MemmoveAndCountLines);

constexpr int kTyped = 10000;

// 10,000 characters typed in insert mode at the end of the text, with the echo, the redraw
// requests and word wrap at the shipped right margin.
void BM_TypeCharacters(benchmark::State& state) {
    StartedEditor e;
    e.ed().cfg.default_insert = kYes;
    const std::string typed = prose(kTyped);
    for (auto _ : state) {
        clear_text(e.ed());
        for (const char c : typed) {
            if (c == '\r')
                cr_key(e.ed());
            else
                insert_character(e.ed(), uint8_t(c));
            update_cursor_col(e.ed()); // as settle_view does before each key
        }
        benchmark::DoNotOptimize(e.ed().active.before_end);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTyped);
}
BENCHMARK(BM_TypeCharacters);

// The same 10,000 bytes stored one by one.
void BM_StoreBytes(benchmark::State& state) {
    std::vector<uint8_t> store(65536);
    const std::string typed = prose(kTyped);
    for (auto _ : state) {
        uint16_t end = 2;
        for (const char c : typed) {
            ++end;
            store[end] = uint8_t(c);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTyped);
}
BENCHMARK(BM_StoreBytes);

// One pack_spaces of a full store: text with double blanks, the cursor in the middle.
void BM_PackFullStore(benchmark::State& state) {
    StartedEditor e;
    const std::string text = prose(kFullText, "  ");
    for (auto _ : state) {
        state.PauseTiming();
        test::set_raw_text(e.ed(), text.substr(0, kFullText / 2), text.substr(kFullText / 2));
        state.ResumeTiming();
        pack_spaces(e.ed());
        benchmark::DoNotOptimize(e.ed().active.before_end);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFullText));
}
BENCHMARK(BM_PackFullStore);

// A memmove of the full store and a memchr pass for its blanks.
void BM_MemmoveAndFindBlanks(benchmark::State& state) {
    std::vector<uint8_t> store(65536);
    const std::string text = prose(kFullText, "  ");
    std::memcpy(store.data() + 3, text.data(), text.size());
    for (auto _ : state) {
        std::memmove(store.data() + 2, store.data() + 3, kFullText);
        size_t blanks = 0;
        const uint8_t* p = store.data() + 2;
        const uint8_t* end = p + kFullText;
        while ((p = static_cast<const uint8_t*>(std::memchr(p, ' ', size_t(end - p))))) {
            ++blanks;
            ++p;
        }
        benchmark::DoNotOptimize(blanks);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFullText));
}
BENCHMARK(BM_MemmoveAndFindBlanks);

} // namespace
} // namespace jex

BENCHMARK_MAIN();
