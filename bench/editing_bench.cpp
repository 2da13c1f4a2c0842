// Whole commands on a full 64 KB text, each beside a plain memory or file operation over the
// same bytes: loading and saving in each mode, finds without a match, a replace-all, paragraph
// reform and a macro walking the text. The commands run through the command loop on the test
// platform, keys and screen update included, as a user would give them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/files/file_io.h"
#include "editor/files/file_names.h"
#include "editor/macro/macro_player.h"
#include "editor/text/text_buffer.h"
#include "tests/support/editor_harness.h"
#include "tests/support/raw_text.h"

namespace jex {
namespace {

constexpr size_t kFullText = 65000; // a full text that leaves room for the gap

// Prose with single blanks and a line end every 60 columns or so; `word` is put in every
// `every` words when given.
std::string prose(size_t length, char line_end = '\r', const char* word = nullptr,
                  unsigned every = 0) {
    std::string s;
    unsigned seed = 1, count = 0;
    size_t column = 0;
    while (s.size() < length) {
        seed = seed * 1103515245u + 12345u;
        std::string w(2 + (seed >> 16) % 8, char('a' + (seed >> 8) % 26));
        if (word && every && ++count % every == 0) w = word;
        s += w;
        column += w.size();
        if (column >= 60) {
            s += line_end;
            column = 0;
        } else {
            s += ' ';
            ++column;
        }
    }
    s.resize(length);
    return s;
}

// `count` paragraphs of ragged lines (20 to 70 columns) with soft line ends, each ended by a
// hard one and a blank line, about `length` bytes in all.
std::string paragraphs(size_t length, int count) {
    std::string s;
    const size_t each = length / size_t(count);
    unsigned seed = 5;
    for (int p = 0; p < count; ++p) {
        std::string para;
        size_t column = 0, limit = 40;
        while (para.size() < each - 2) {
            seed = seed * 1103515245u + 12345u;
            para.append(2 + (seed >> 16) % 8, char('a' + (seed >> 8) % 26));
            column += 2 + (seed >> 16) % 8;
            if (column >= limit) {
                para += " \r"; // a soft line end
                column = 0;
                limit = 20 + (seed >> 4) % 50;
            } else {
                para += ' ';
                ++column;
            }
        }
        while (para.back() == ' ' || para.back() == '\r') para.pop_back();
        s += para + "\r\r"; // a hard line end and a blank line
    }
    return s;
}

struct StartedEditor {
    // The tests' check of the text buffer at every key poll reads the whole text, and their
    // check of the video memory's marks at every flush compares all 64 KB: neither is the
    // editor's cost, so the benchmarks run without them.
    StartedEditor() {
        run.start();
        run.platform.checked_editor = nullptr;
        run.platform.video_marks_checked = false;
    }
    test::EditorRun run;
    Editor& ed() { return run.ed(); }
    // Runs the command loop on `keys` until they are used up.
    void keys(const std::string& k) {
        run.platform.type(k);
        run.resume();
    }
    // Runs the command loop on `first`, and then on each key of `paced` as the editor waits
    // for it, as a user types them: commands that drop type-ahead get every key.
    void paced_keys(const std::string& first, const std::string& paced) {
        size_t next = 0;
        run.platform.when_waiting = [&] {
            if (next < paced.size()) run.platform.type(paced.substr(next++, 1));
        };
        keys(first);
        run.platform.when_waiting = nullptr;
    }
};

std::string file_path(StartedEditor& e, const std::string& name) {
    return e.run.platform.directory + "/" + name;
}

void write_whole(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// --- load and save -----------------------------------------------------------------------

// The file: 64 KB of prose with CR LF line ends, as each mode reads it.
std::string dos_file() {
    std::string s;
    for (const char c : prose(kFullText - 1500)) {
        if (c == '\r')
            s += "\r\n";
        else
            s += c;
    }
    return s + "\x1a";
}

void BM_LoadFile(benchmark::State& state) {
    const char mode = "NAW"[state.range(0)];
    StartedEditor e;
    write_whole(file_path(e, "load.txt"), dos_file());
    e.ed().active.file_mode = uint8_t(mode);
    apply_file_mode(e.ed());
    e.ed().active.file_name = "load.txt";
    for (auto _ : state) {
        clear_text(e.ed());
        read_file_at_cursor(e.ed());
        benchmark::DoNotOptimize(e.ed().active.text_end);
    }
    state.SetLabel(std::string("mode ") + mode);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dos_file().size()));
}
BENCHMARK(BM_LoadFile)->DenseRange(0, 2)->ArgName("mode");

// Reading the same file into memory and counting its line ends with memchr.
void BM_ReadFileAndCountLines(benchmark::State& state) {
    StartedEditor e;
    const std::string bytes = dos_file();
    const std::string path = file_path(e, "load.txt");
    write_whole(path, bytes);
    std::vector<uint8_t> buffer(65536);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
        size_t lines = 0;
        const uint8_t* end = buffer.data() + got;
        for (const uint8_t* p = buffer.data();
             (p = static_cast<const uint8_t*>(std::memchr(p, '\n', size_t(end - p)))); ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadFileAndCountLines);

// Saving the whole loaded text (^KS: a temporary file, flushed to the disk, the backup, the
// rename).
void BM_SaveFile(benchmark::State& state) {
    const char mode = "NAW"[state.range(0)];
    StartedEditor e;
    write_whole(file_path(e, "save.txt"), dos_file());
    e.ed().active.file_mode = uint8_t(mode);
    apply_file_mode(e.ed());
    e.ed().active.file_name = "save.txt";
    clear_text(e.ed());
    read_file_at_cursor(e.ed());
    for (auto _ : state) {
        e.keys(test::ctrl('K') + "S");
        benchmark::DoNotOptimize(e.ed().active.text_end);
    }
    state.SetLabel(std::string("mode ") + mode);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dos_file().size()));
}
BENCHMARK(BM_SaveFile)->DenseRange(0, 2)->ArgName("mode");

// The same bytes written to a new file, flushed to the disk and renamed over the old one.
void BM_WriteFileAndRename(benchmark::State& state) {
    StartedEditor e;
    const std::string bytes = dos_file();
    const std::string path = file_path(e, "save.txt");
    const std::string temporary = path + ".new";
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        ::rename(temporary.c_str(), path.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_WriteFileAndRename);

// --- find and replace --------------------------------------------------------------------

// ^QF of a string that is not in the text, from the top: the fast way (a plain string) and the
// full way (ignoring case), each answered by "Not Found" and the space that clears it.
void BM_FindWithoutMatch(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    StartedEditor e;
    const std::string text = prose(kFullText);
    const std::string find = test::ctrl('Q') + "F" + (full ? "_" : "") + "qzqz\r ";
    for (auto _ : state) {
        state.PauseTiming();
        test::set_raw_text(e.ed(), "", text);
        state.ResumeTiming();
        e.keys(find);
        benchmark::DoNotOptimize(e.ed().active.before_end);
    }
    state.SetLabel(full ? "full way" : "fast way");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_FindWithoutMatch)->DenseRange(0, 1)->ArgName("full");

// memchr for the first letter across the same bytes.
void BM_Memchr(benchmark::State& state) {
    const std::string text = prose(kFullText);
    for (auto _ : state) {
        size_t hits = 0;
        const char* end = text.data() + text.size();
        for (const char* p = text.data();
             (p = static_cast<const char*>(std::memchr(p, 'q', size_t(end - p)))); ++p)
            ++hits;
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Memchr);

constexpr unsigned kWordEvery = 11; // about 1,000 times in the full text
std::string text_with_word() {
    return prose(kFullText, '\r', "zephyr", kWordEvery);
}

// ^QA of a word that occurs about 1,000 times, changed to another of the same length everywhere
// (answer *).
void BM_ReplaceAll(benchmark::State& state) {
    StartedEditor e;
    const std::string text = text_with_word();
    for (auto _ : state) {
        state.PauseTiming();
        test::set_raw_text(e.ed(), "", text);
        state.ResumeTiming();
        // The loop uses up keys typed ahead of its question: * comes when it is asked.
        e.paced_keys(test::ctrl('Q') + "Azephyr\rzebras\r", "*");
        benchmark::DoNotOptimize(e.ed().active.before_end);
    }
    size_t count = 0;
    for (size_t at = 0; (at = text.find("zephyr", at)) != std::string::npos; ++at) ++count;
    state.counters["words"] = double(count);
    if (test::expanded_text(e.ed()).find("zephyr") != std::string::npos)
        state.SkipWithError("the replace left a match");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReplaceAll);

// The same text copied once with every occurrence changed, by memmem and memcpy.
void BM_MemmemAndCopy(benchmark::State& state) {
    const std::string text = text_with_word();
    std::vector<char> out(text.size());
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = p + text.size();
        char* o = out.data();
        while (const char* hit =
                   static_cast<const char*>(memmem(p, size_t(end - p), "zephyr", 6))) {
            std::memcpy(o, p, size_t(hit - p));
            o += hit - p;
            std::memcpy(o, "zebras", 6);
            o += 6;
            p = hit + 6;
        }
        std::memcpy(o, p, size_t(end - p));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MemmemAndCopy);

// --- reform and macros -------------------------------------------------------------------

// ^B from the top through a document of 100 paragraphs (about 64 KB), each reformed between
// the shipped margins.
void BM_ReformParagraphs(benchmark::State& state) {
    StartedEditor e;
    const std::string text = paragraphs(kFullText - 2000, 100);
    // Keys typed during a reform are dropped: each ^B comes when the editor waits for it.
    // ^B on the blank line between paragraphs moves down a line: two for each paragraph.
    const std::string keys(200, char(0x02));
    for (auto _ : state) {
        state.PauseTiming();
        test::set_raw_text(e.ed(), "", text);
        state.ResumeTiming();
        e.paced_keys("", keys);
        benchmark::DoNotOptimize(e.ed().active.before_end);
    }
    if (e.ed().active.after_start <= e.ed().active.text_end)
        state.SkipWithError("the reform did not reach the end of the text");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReformParagraphs);

// One memmove of the document through a gap, and a memchr pass for its blanks: the bytes a
// reform has to look at and move.
void BM_ReformReference(benchmark::State& state) {
    const std::string text = paragraphs(kFullText - 2000, 100);
    std::vector<uint8_t> store(65536);
    std::memcpy(store.data() + 1000, text.data(), text.size());
    for (auto _ : state) {
        std::memmove(store.data() + 3, store.data() + 1000, text.size());
        size_t blanks = 0;
        const uint8_t* end = store.data() + 3 + text.size();
        for (const uint8_t* p = store.data() + 3;
             (p = static_cast<const uint8_t*>(std::memchr(p, ' ', size_t(end - p)))); ++p)
            ++blanks;
        std::memmove(store.data() + 1000, store.data() + 3, text.size());
        benchmark::DoNotOptimize(blanks);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReformReference);

// A macro program walking the whole text a character at a time: ESC 1, ^D, a test for the
// "~" that ends the text, and ESC ! [ to start again.
void BM_MacroWalk(benchmark::State& state) {
    StartedEditor e;
    const std::string text = prose(kFullText - 1) + "~";
    const uint8_t walk[] = {0x1B, '=', '~', '9', 0x04, 0x1B, '!', '[', 0x1B, '9'};
    for (auto _ : state) {
        state.PauseTiming();
        test::set_raw_text(e.ed(), "", text);
        state.ResumeTiming();
        set_current_macro(e.ed(), walk, int(sizeof walk));
        start_playback(e.ed(), 1);
        e.keys("");
        benchmark::DoNotOptimize(e.ed().active.before_end);
    }
    if (test::raw_after(e.ed()) != "~") state.SkipWithError("the walk stopped early");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MacroWalk);

// The walk's bytes looked at one by one for the "~".
void BM_ByteWalk(benchmark::State& state) {
    const std::string text = prose(kFullText - 1) + "~";
    for (auto _ : state) {
        size_t at = 0;
        while (text[at] != '~') {
            ++at;
            benchmark::DoNotOptimize(at);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ByteWalk);

} // namespace
} // namespace jex

BENCHMARK_MAIN();
