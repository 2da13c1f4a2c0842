// The screen oracle: whenever the editor rests (it waits for a command key with no keys waiting
// and no output held), the whole screen is drawn afresh from the editor's state alone and
// compared, cell by cell, with the screen that the incremental updates left. On the IBM display
// the cells are those of the video memory; on the terminal they are the cells of a terminal
// emulator that has read every byte sent, compared with an emulator that has read only a full
// redraw of the same state.
//
// Two parts of the screen lag behind the text by design, and the oracle allows for exactly
// those: the frozen picture below the border of a split window (it must stay as it was when
// the split was made), and, while a horizontal shift waits for the idle refresh, the rows other
// than the cursor's (only the status line and the cursor's row are compared then). Redraws put
// off while keys wait are never seen: the editor does not rest then. A terminal of more than 99
// rows or columns is not compared at all, since its addressing cannot name the cells beyond.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/core/editor.h"
#include "tests/support/test_platform.h"

namespace jex::test {

// What a cell shows: its character and how it is shown (the IBM attribute byte, or the
// emulator's reverse, bold and underline flags and colours folded into a number).
struct ScreenCell {
    uint32_t character = ' ';
    uint32_t look = 0;
    bool operator==(const ScreenCell&) const = default;
};

struct ScreenPicture {
    int rows = 0, columns = 0;
    std::vector<ScreenCell> cells;
    int cursor_row = -1, cursor_col = -1;

    ScreenCell& at(int r, int c) { return cells[size_t(r * columns + c)]; }
    const ScreenCell& at(int r, int c) const { return cells[size_t(r * columns + c)]; }
};

class ScreenOracle {
  public:
    // Watches the editor through the platform's waits from now on (it takes the platform's
    // on_wait). A drift found is passed to `on_drift` (by default kept in drifts()).
    ScreenOracle(Editor& ed, TestPlatform& platform);
    ~ScreenOracle();
    ScreenOracle(const ScreenOracle&) = delete;
    ScreenOracle& operator=(const ScreenOracle&) = delete;

    std::function<void(const std::string& report)> on_drift;

    // Compares now if the editor rests; true when the screen agrees (or nothing was compared).
    bool check();

    const std::vector<std::string>& drifts() const { return drifts_; }
    long comparisons() const { return comparisons_; }

  private:
    struct Emulator;

    bool at_rest() const;
    ScreenPicture shown();
    ScreenPicture drawn();
    void draw_reference();
    void keep_frozen_rows(const ScreenPicture& now);
    std::string report(const ScreenPicture& now, const ScreenPicture& want,
                       const std::vector<int>& rows, bool cursor_differs) const;

    Editor& ed_;
    TestPlatform& platform_;
    std::vector<uint8_t> video_; // the IBM display's fresh video memory
    VideoWrites video_marks_;    // its marks, which nothing reads
    std::unique_ptr<Emulator> live_;
    std::unique_ptr<Emulator> fresh_;
    size_t terminal_read_ = 0; // the terminal bytes the live emulator has read
    // The split window's frozen rows (screen rows from the border down) as first seen.
    bool split_seen_ = false;
    int frozen_from_ = 0;
    std::vector<ScreenCell> frozen_;
    std::pair<int, int> cursor_at_; // the hardware cursor after the fresh drawing (IBM display)
    bool stopped_ = false;          // a drift was reported: the screen stays wrong from there
    std::vector<std::string> drifts_;
    long comparisons_ = 0;
};

// KeyCodes as DOS bytes, written readably: ^K, <Up>, <00 3B>.
std::string key_notation(const std::vector<uint8_t>& dos_bytes);

} // namespace jex::test
