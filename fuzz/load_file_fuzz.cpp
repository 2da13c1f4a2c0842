// Loading a file of random bytes in each mode, into a text store of random size that already
// holds some text: the buffer's invariants hold, a load that fails leaves the text as it was,
// one that works puts the file's text at the cursor, and saving what was loaded and loading
// it again gives the same text.
#include <cstdint>
#include <string>

#include "editor/files/file_io.h"
#include "editor/text/text_buffer.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/invariants.h"
#include "tests/support/editor_harness.h"

namespace {

using jex::fuzz::FuzzInput;
using jex::fuzz::require;

// Text for around the cursor: letters, blanks and line ends, packed as loading would.
std::string some_text(FuzzInput& in, size_t length) {
    static constexpr char kAlphabet[] = "ab \r";
    std::string s;
    for (size_t i = 0; i < length; ++i) s += kAlphabet[in.byte() % 4];
    return s;
}

std::string expand(const std::string& raw) {
    std::string out;
    for (const char c : raw) {
        out += char(c & 0x7F);
        if (uint8_t(c) & 0x80) out += ' ';
    }
    return out;
}

// The text with each run of blanks before a line end cut to one blank.
std::string soft_ends_trimmed(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') {
            size_t j = i;
            while (j < text.size() && text[j] == ' ') ++j;
            if (j < text.size() && text[j] == '\r') {
                out += ' ';
                i = j - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Loads `name` into the active text at the cursor; true when it worked.
bool load(jex::Editor& ed, const std::string& name) {
    ed.active.file_name = name;
    ed.error = jex::error_none;
    jex::read_file_at_cursor(ed);
    jex::fuzz::check_buffer(ed, ed.active);
    return ed.error == jex::error_none;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = uint8_t("NAW"[in.number(2)]);
    const uint32_t memory = 16 * (2 + in.number(4094)); // 32 bytes to 64 KB
    const size_t before_length = in.number(255);
    const size_t after_length = in.number(255);
    const std::string before = some_text(in, before_length);
    const std::string after = some_text(in, after_length);
    const std::string file = in.rest();

    jex::test::EditorRun run;
    run.platform.memory_limit = memory;
    run.start();
    jex::Editor& ed = run.ed();
    jex::FileState& f = ed.active;
    if (f.text() == nullptr) return 0;
    ed.active.file_mode = mode;
    run.platform.write_file("in.txt", file);

    // Into an empty text, then saved and loaded again.
    const bool first_loaded = load(ed, "in.txt");
    const std::string first = run.text();
    if (first_loaded && !first.empty()) {
        require(first.find('\n') == std::string::npos, "no LF is stored");
        require(first.find('\x1a') == std::string::npos, "no place marker comes from a file");
        require(first.find(char(ed.cfg.block_marker_code)) == std::string::npos,
                "no block marker comes from a file");
        jex::move_cursor_back_to(ed, f.text_start);
        f.file_name = "out.txt";
        require(jex::save_range(ed, f.after_start, jex::count_after(ed)), "the text is saved");
        jex::clear_text(ed);
        require(load(ed, "out.txt"), "what was saved loads again");
        const std::string second = run.text();
        if (mode != 'W') {
            require(second == first, "a load, a save and a load give the same text");
        } else {
            // Mode W writes the last blank before a soft line end as a soft one (A0h), and a
            // load drops a soft blank inside a line: of several blanks there, one fewer comes
            // back each time. Otherwise the text is the same.
            require(soft_ends_trimmed(second) == soft_ends_trimmed(first),
                    "a load, a save and a load give the same text");
        }
    }

    // Into a text that holds something already (when it fits): the file's text goes in at
    // the cursor, or, when it does not fit, nothing changes.
    if (before.size() + after.size() + 1 >= f.buffer_size - 5) return 0;
    jex::test::set_raw_text(ed, before, after);
    const bool loaded = load(ed, "in.txt");
    if (!loaded) {
        require(run.text() == expand(before + after), "a failed load leaves the text as it was");
        return 0;
    }
    require(first_loaded, "a file that fits beside a text fits alone");
    require(run.text() == expand(before) + first + expand(after),
            "the file's text goes in at the cursor");
    require(expand(jex::test::raw_before(ed)) == expand(before),
            "the cursor stays before the file's text");
    return 0;
}
