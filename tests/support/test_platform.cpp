/*
 * Feeds the editor scripted input and catches its output in memory. console_poll turns the front
 * of the script into a byte, a paste announcement or nothing, and wait_for_input decides what a
 * wait brings when no key is ready. Runs end by exception, either when the script is used up or
 * when the editor exits. Screen stores go straight into the video memory, and each show compares
 * them with the picture shown before. The constructor makes a temporary directory the current one,
 * so relative file names land there.
 */
#include "tests/support/test_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "editor/core/editor.h"
#include "tests/support/buffer_invariants.h"

namespace jex::test {

TestPlatform::TestPlatform(uint8_t columns, uint8_t rows)
    : video(kVideoMemorySize, 0), mode{3, columns, rows}, terminal_rows(rows) {
    for (size_t i = 0; i < video.size(); i += 2) {
        video[i] = ' ';
        video[i + 1] = 0x07;
    }
    // The two copies start equal, so the first show finds only what was stored after construction.
    video_shown = video;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) previous_directory_ = cwd;
    files_.calls = calls_with_faults(faults);
    char pattern[] = "/tmp/jex-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    directory = made != nullptr ? made : "/tmp";
    if (chdir(directory.c_str()) != 0) directory = previous_directory_;
    emergency_places = {directory + "/home", directory + "/tmp"};
}

TestPlatform::~TestPlatform() {
    // The process steps out of the temporary directory before it is removed; a failed step back is
    // passed over.
    if (!previous_directory_.empty() && chdir(previous_directory_.c_str()) != 0) {
    }
    std::error_code ec;
    // The prefix test keeps the plain /tmp that the constructor falls back on from being deleted.
    if (directory.rfind("/tmp/jex-test-", 0) == 0) std::filesystem::remove_all(directory, ec);
}

// Key code BBh becomes two entries, 00h and 3Bh, which take two polls to read. Bytes enter the
// script as 0 to 255, so they cannot be mistaken for the negative special entries.
void TestPlatform::type_key(uint8_t key_code) {
    if (key_code >= 0x80) {
        script.push_back(0);
        script.push_back(key_code - 0x80);
    } else {
        script.push_back(key_code);
    }
}

void TestPlatform::type(const std::string& keys) {
    for (const char c : keys) type_key(uint8_t(c));
}

void TestPlatform::paste(const std::string& text) {
    // Entry and text are queued separately, so both queues must keep the same order and hold one
    // text for each paste entry.
    script.push_back(kPasteEntry);
    pastes.push_back(text);
}

void TestPlatform::check_buffers() const {
    if (checked_editor == nullptr) return;
    const Editor& ed = *checked_editor;
    for (const FileState* f : {&ed.active, &ed.other}) {
        if (f == &ed.other && !ed.second_file_active) continue;
        const char* what = broken_buffer_invariant(*f);
        if (what == nullptr) continue;
        ADD_FAILURE() << "the " << (f == &ed.active ? "active" : "other")
                      << " text's buffer breaks an invariant after key " << keys_taken << ": "
                      << what;
        // Ends the run as a used-up script would; the failure recorded just before is what tells
        // the two apart.
        throw ScriptFinished{};
    }
}

bool TestPlatform::console_poll(uint8_t& byte) {
    // Held polls return before the buffer check and the count, so they do not bring hangup_at_poll
    // nearer.
    if (keys_held) return false;
    check_buffers();
    if (++polls == hangup_at_poll) hangup = true;
    if (script.empty() || paste_open) return false;
    const int next = script.front();
    if (next == kRest) {
        // The first 255 polls leave the rest at the front. The 256th removes it and still finds
        // nothing, so the key behind it comes with the next poll.
        if (++rest_polls < kRestPolls) return false;
        rest_polls = 0;
        script.pop_front();
        return false;
    }
    script.pop_front();
    if (next == kEmptyPoll) return false;
    if (next == kPasteEntry) {
        // Puts the second half of the announcement at the front, so that the next successful poll
        // gives the scan code before any other key.
        script.push_front(kPasteScanEntry);
        byte = 0;
        ++keys_taken;
        return true;
    }
    if (next == kPasteScanEntry) {
        // From here polls find nothing until read_paste reaches the end of the text or a wait
        // drops it. The two announcing bytes count in keys_taken but are not added to keys_read.
        paste_open = true;
        open_paste = pastes.front();
        pastes.pop_front();
        paste_read = 0;
        byte = kPasteScanCode;
        ++keys_taken;
        return true;
    }
    byte = uint8_t(next);
    ++keys_taken;
    keys_read.push_back(byte);
    return true;
}

long TestPlatform::read_paste(uint8_t* bytes, size_t count) {
    if (!paste_open) return 0;
    // Ten bytes read with a piece limit of 4 come as 4, 4 and 2. The next call gives 0 and closes
    // the paste, which lets the keys behind it through; a call with a count of 0 closes it too.
    const size_t n = std::min({count, paste_piece, open_paste.size() - paste_read});
    if (n == 0) {
        paste_open = false;
        return 0;
    }
    std::memcpy(bytes, open_paste.data() + paste_read, n);
    paste_read += n;
    return long(n);
}

uint8_t TestPlatform::console_read() {
    uint8_t byte = 0;
    // Empty polls and rests are used up by this loop without wait_for_input being called; a rest
    // costs up to 256 passes.
    while (!console_poll(byte)) {
        if (script.empty()) throw ScriptFinished{};
    }
    return byte;
}

void TestPlatform::show_video() {
    if (!video_marks_checked) {
        video_marks.clear();
        return;
    }
    constexpr size_t piece = VideoWrites::kBytes;
    for (size_t at = 0; at < kVideoMemorySize; at += piece) {
        if (video_marks.marked(at) || std::memcmp(&video[at], &video_shown[at], piece) == 0)
            continue;
        // The comparison above found a difference in this piece, so the search stops inside it.
        size_t byte = at;
        while (video[byte] == video_shown[byte]) ++byte;
        // Only the first unmarked change is reported as a failure; later ones are just counted.
        if (unmarked_video_writes++ == 0)
            ADD_FAILURE() << "video memory byte " << byte << " changed to " << int(video[byte])
                          << " without being marked as written";
    }
    // The new picture is taken over even after a failure, so the same change is not found again at
    // the next show.
    std::memcpy(video_shown.data(), video.data(), kVideoMemorySize);
    video_marks.clear();
}

bool TestPlatform::wait_for_input(int timeout_ms) {
    ++flushes;
    show_video();
    // Called after the show and before the script is touched, so the callback sees the screen as
    // shown and may still add keys for this wait.
    if (on_wait) on_wait(timeout_ms);
    if (!script.empty() && script.front() == kRest) {
        // The rest stays at the front here, so further timed waits also run out until a wait
        // without a limit, or enough polls, end it.
        if (timeout_ms >= 0 && rests_outlast_timeouts) return false;
        rest_polls = 0;
        script.pop_front();
    }
    // A wait while a paste is unread gives up its remaining bytes; otherwise the keys behind it
    // would stay blocked.
    if (paste_open) {
        paste_open = false;
        ++pastes_dropped;
    }
    // The callback may add keys, which is why the script is tested again afterwards. A rest that
    // was the last entry has already been removed and leads here as well.
    if (script.empty() && when_waiting) when_waiting();
    if (!script.empty()) return true;
    // With idle_waits_allowed at 2, two empty waits return false and the third throws; at 0 the
    // first one throws.
    if (idle_waits >= idle_waits_allowed) throw ScriptFinished{};
    ++idle_waits;
    return false;
}

// Reading the flag clears it, so one resize is reported once; take_hangup, by contrast, leaves its
// flag set.
bool TestPlatform::take_resize() {
    const bool r = resized;
    resized = false;
    return r;
}

void TestPlatform::console_write(const uint8_t* bytes, size_t count) {
    terminal.insert(terminal.end(), bytes, bytes + count);
}

void TestPlatform::set_cursor_position(uint8_t row, uint8_t col) {
    cursor_row = row;
    cursor_col = col;
}

// A row of the rectangle takes the cells of the row `from` (or blanks, when from is -1). Inside
// the screen's columns a row is copied whole, as the real adapter's scroll does; a rectangle
// wider than the screen is moved a cell at a time in the loops below.
void TestPlatform::scroll_row(int to, int from, uint8_t left, uint8_t right, uint8_t attribute) {
    const size_t cols = mode.columns;
    uint8_t* row = video.data() + 2 * (size_t(to) * cols + left);
    // Needs left <= right, which both callers test first; a negative count would turn into a huge
    // size.
    const size_t cells = size_t(right - left + 1);
    if (from >= 0) {
        std::memmove(row, video.data() + 2 * (size_t(from) * cols + left), 2 * cells);
        return;
    }
    for (size_t c = 0; c < cells; ++c) {
        row[2 * c] = ' ';
        row[2 * c + 1] = attribute;
    }
}

void TestPlatform::scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                             uint8_t attribute) {
    // The adapter's own stores need no marks: the stores before it are checked (as the display
    // takes them in before it scrolls), then the scrolled memory counts as shown.
    show_video();
    scroll_rows_up(top, left, bottom, right, attribute);
    if (video_marks_checked) video_shown = video;
}

void TestPlatform::scroll_rows_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                                  uint8_t attribute) {
    const int cols = mode.columns;
    if (left <= right && right < cols) {
        // Goes from the top down so that each row is read before it is overwritten. The bottom row
        // has no source and is blanked; when top equals bottom, that is all that happens.
        for (int r = top; r <= bottom; ++r)
            scroll_row(r, r < bottom ? r + 1 : -1, left, right, attribute);
        return;
    }
    // A column past the screen's edge falls into the next row, since cells are addressed in one
    // run: with 80 columns, column 80 of row 0 is column 0 of row 1. The order of the cells
    // therefore affects the result.
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            const size_t to = size_t(2 * (r * cols + c));
            if (r < bottom) {
                const size_t from = size_t(2 * ((r + 1) * cols + c));
                video[to] = video[from];
                video[to + 1] = video[from + 1];
            } else {
                video[to] = ' ';
                video[to + 1] = attribute;
            }
        }
}

void TestPlatform::scroll_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                               uint8_t attribute) {
    show_video();
    scroll_rows_down(top, left, bottom, right, attribute);
    if (video_marks_checked) video_shown = video;
}

void TestPlatform::scroll_rows_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                                    uint8_t attribute) {
    const int cols = mode.columns;
    if (left <= right && right < cols) {
        // Goes from the bottom up, the reverse of scrolling up, since each row takes the one above
        // it and must do so before that one changes.
        for (int r = bottom; r >= top; --r)
            scroll_row(r, r > top ? r - 1 : -1, left, right, attribute);
        return;
    }
    for (int r = bottom; r >= top; --r)
        for (int c = left; c <= right; ++c) {
            const size_t to = size_t(2 * (r * cols + c));
            if (r > top) {
                const size_t from = size_t(2 * ((r - 1) * cols + c));
                video[to] = video[from];
                video[to + 1] = video[from + 1];
            } else {
                video[to] = ' ';
                video[to + 1] = attribute;
            }
        }
}

void TestPlatform::set_cursor_type(uint8_t start_line, uint8_t end_line) {
    cursor_start = start_line;
    cursor_end = end_line;
}

bool TestPlatform::load_8x8_font() {
    // Refused on a terminal too low for 43 rows, leaving the mode as it was. terminal_rows is not
    // changed on success, so set_video_mode can restore the height.
    if (terminal_rows < 43) return false;
    mode.rows = 43;
    return true;
}

TextMemory TestPlatform::allocate_text(uint32_t wanted) {
    TextMemory m;
    if (allocations_left <= 0) return m;
    uint32_t size = wanted < memory_limit ? wanted : memory_limit;
    // Rounds down to a multiple of 16: a wish for 1000 bytes gives 992. Fewer than 16 gives no
    // block and does not use up one of the allocations left.
    size &= ~uint32_t(15);
    if (size == 0) return m;
    --allocations_left;
    m.bytes = std::make_unique<uint8_t[]>(size);
    m.size = size;
    return m;
}

bool TestPlatform::open_printer() {
    if (!printer_available) return false;
    printer_open = true;
    return true;
}

long TestPlatform::printer_write(const uint8_t* bytes, size_t count) {
    if (!printer_open) return -1;
    // Stalls come before the failure test, so a printer set to do both first takes nothing for
    // that many calls and then fails.
    if (printer_stalled_writes > 0) {
        --printer_stalled_writes;
        return 0;
    }
    if (printer_fails_writes) return -1;
    printed.insert(printed.end(), bytes, bytes + count);
    return long(count);
}

int TestPlatform::printer_drain() {
    if (!printer_open) return -1;
    // Gives 0 for each stalled look and then 1 for finished; a closed printer gives -1 and uses up
    // no stall.
    if (printer_stalled_drains > 0) {
        --printer_stalled_drains;
        return 0;
    }
    return 1;
}

bool TestPlatform::close_printer() {
    // The earlier state is the result, so closing a printer that is not open returns false.
    const bool was_open = printer_open;
    printer_open = false;
    return was_open;
}

bool TestPlatform::run_shell() {
    ++shells_run;
    // Runs even when shell_starts is false, so its effects take place although the call reports
    // failure.
    if (during_shell) during_shell();
    return shell_starts;
}

void TestPlatform::exit_process(int code) {
    throw ProcessExited{code};
}

uint8_t TestPlatform::char_at(int row, int col) const {
    // A cell is two bytes, character first: row 1, column 2 on 80 columns is byte 164, with its
    // attribute at 165.
    return video[size_t(2 * (row * mode.columns + col))];
}

uint8_t TestPlatform::attr_at(int row, int col) const {
    return video[size_t(2 * (row * mode.columns + col) + 1)];
}

std::string TestPlatform::row_text(int row) const {
    std::string s;
    // Trailing blanks are kept, so the text is as long as the screen is wide.
    for (int c = 0; c < mode.columns; ++c) s += char(char_at(row, c));
    return s;
}

void TestPlatform::write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

// A missing file reads as an empty string; file_exists tells it from an empty one.
std::string TestPlatform::read_file(const std::string& name) const {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TestPlatform::file_exists(const std::string& name) const {
    struct stat st;
    // True for directories as well as files.
    return stat(name.c_str(), &st) == 0;
}

} // namespace jex::test
