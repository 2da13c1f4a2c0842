// Long random sequences of insertions, deletions, undeletions, packing and cursor moves, applied
// to the buffer and to a plain string with a cursor index; after every step the two must hold
// the same text, line number and column, and the buffer its invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "editor/text/cursor_movement.h"
#include "editor/text/cursor_state.h"
#include "editor/text/editing.h"
#include "editor/text/text_buffer.h"
#include "tests/support/raw_text.h"
#include "tests/support/test_platform.h"

namespace jex {
namespace {

using test::expanded_text;
using test::raw_before;

constexpr uint8_t kTabSpacing = 7;
constexpr int kWindowRow = 100; // the cursor is kept away from the window edges

struct Model {
    std::string text;
    size_t cursor = 0;

    int line_number() const {
        return 1 + int(std::count(text.begin(), text.begin() + long(cursor), '\r'));
    }
    int column() const {
        size_t from = 0;
        if (cursor > 0) {
            const size_t cr = text.rfind('\r', cursor - 1);
            if (cr != std::string::npos) from = cr + 1;
        }
        int c = 0;
        for (size_t i = from; i < cursor; ++i) c = (text[i] == '\t' ? (c | kTabSpacing) : c) + 1;
        return c + 1;
    }
    // The widest line, so that no step makes a line that the column count would break.
    int widest_line() const {
        int widest = 0, c = 0;
        for (const char ch : text) {
            if (ch == '\r') {
                c = 0;
                continue;
            }
            c = (ch == '\t' ? (c | kTabSpacing) : c) + 1;
            widest = std::max(widest, c);
        }
        return widest;
    }
};

class BufferRun {
  public:
    BufferRun(uint32_t store, unsigned seed) : random_(seed) {
        platform_.memory_limit = store;
        settings_.config.screen_lines = 200;
        settings_.config.tab_spacing = kTabSpacing;
        test::set_raw_text(ed_, "");
    }

    void step() {
        const int op = pick(0, 99);
        if (op < 30)
            insert(true);
        else if (op < 40)
            insert(false);
        else if (op < 52)
            erase_right();
        else if (op < 58)
            erase_left();
        else if (op < 64)
            erase_and_undelete();
        else if (op < 76)
            single_move(pick(0, 1) == 0);
        else if (op < 84)
            long_move();
        else if (op < 86)
            pack();
        else
            recount_line_number(ed_);
        ed_.active.cursor_row = kWindowRow;
        ed_.error = error_none;
        check();
    }

  private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    uint8_t random_char() {
        static constexpr char kAlphabet[] = "ab  \r\t-x";
        return uint8_t(kAlphabet[pick(0, int(sizeof kAlphabet) - 2)]);
    }

    void insert(bool before) {
        const uint8_t c = random_char();
        Model next = model_;
        next.text.insert(next.cursor, 1, char(c));
        if (next.widest_line() > 254) return;
        const bool ok = before ? insert_before(ed_, c) : insert_after(ed_, c);
        if (!ok) {
            // Only a store that packing cannot help is full.
            ASSERT_EQ(ed_.error, error_out_of_memory);
            ASSERT_EQ(free_space(ed_), 0);
            pack_spaces(ed_);
            ASSERT_EQ(free_space(ed_), 0);
            ASSERT_EQ(expanded_text(ed_), model_.text);
            return;
        }
        if (before) ++next.cursor;
        if (before && c == kCR) line_down(ed_); // callers keep the line number
        model_ = next;
    }

    void erase_right() {
        const bool deleted = delete_right(ed_);
        ASSERT_EQ(deleted, model_.cursor < model_.text.size());
        if (deleted) model_.text.erase(model_.cursor, 1);
    }

    void erase_left() {
        if (!delete_left(ed_)) {
            ASSERT_TRUE(model_.cursor == 0 || ed_.error == error_out_of_memory);
            return;
        }
        --model_.cursor;
        model_.text.erase(model_.cursor, 1);
    }

    // A deletion right is undone by ^U whenever a free byte could record it.
    void erase_and_undelete() {
        if (model_.cursor == model_.text.size() || free_space(ed_) == 0) return;
        ASSERT_TRUE(delete_right(ed_));
        undelete_char(ed_);
    }

    void single_move(bool left) {
        const MoveResult r = left ? cursor_left(ed_) : cursor_right(ed_);
        if (!r.moved) {
            const bool at_end = left ? model_.cursor == 0 : model_.cursor == model_.text.size();
            ASSERT_TRUE(at_end || ed_.error == error_out_of_memory);
            return;
        }
        if (left) {
            --model_.cursor;
            ASSERT_EQ(r.passed, uint8_t(model_.text[model_.cursor]));
        } else {
            ASSERT_EQ(r.passed, uint8_t(model_.text[model_.cursor]));
            ++model_.cursor;
        }
    }

    // A jump to a random stored byte, with the line number counted as the long moves count it.
    void long_move() {
        FileState& f = ed_.active;
        if (pick(0, 1) == 0 && count_before(ed_) != 0) {
            const uint16_t to = uint16_t(pick(f.text_start, f.before_end));
            const std::string passed = raw_before(ed_).substr(size_t(to - f.text_start));
            ed_.saved_position = f.after_start;
            move_cursor_back_to(ed_, to);
            uncount_lines_since(ed_);
            model_.cursor -= expanded_length(passed);
        } else if (count_after(ed_) != 0) {
            const uint16_t to = uint16_t(pick(f.after_start, f.text_end));
            const std::string passed =
                test::raw_after(ed_).substr(0, size_t(to - f.after_start + 1));
            ed_.saved_position = f.before_end;
            move_cursor_forward_to(ed_, to);
            count_lines_since(ed_);
            model_.cursor += expanded_length(passed);
        }
    }

    void pack() { pack_spaces(ed_); }

    static size_t expanded_length(const std::string& raw) {
        size_t n = raw.size();
        for (const char c : raw)
            if (uint8_t(c) & 0x80) ++n;
        return n;
    }

    void check() {
        const FileState& f = ed_.active;
        ASSERT_LE(f.text_start - 1, f.before_end);
        ASSERT_LT(f.before_end, f.after_start);
        ASSERT_LE(f.after_start, f.text_end + 1);
        ASSERT_EQ(f.text()[2], kCR);
        ASSERT_EQ(f.text()[f.buffer_size - 2], kCR);
        ASSERT_EQ(count_before(ed_) + count_after(ed_) + free_space(ed_), f.buffer_size - 5);
        for (const char c : raw_before(ed_) + test::raw_after(ed_)) {
            // A packed byte always holds a printable character.
            if (uint8_t(c) & 0x80) {
                ASSERT_GE(uint8_t(c) & 0x7F, 0x20);
            }
        }
        ASSERT_EQ(expanded_text(ed_), model_.text);
        ASSERT_EQ(expanded_length(raw_before(ed_)), model_.cursor);
        ASSERT_EQ(f.line_number, model_.line_number());
        ASSERT_EQ(column_of_cursor(ed_), model_.column());
        ASSERT_EQ(f.line_number, model_.line_number()); // no line was broken
    }

    test::TestPlatform platform_;
    SettingsImage settings_ = shipped_settings();
    Editor ed_{platform_, settings_};
    Model model_;
    std::mt19937 random_;
};

TEST(TextBufferProperty, RandomEditsAgreeWithAPlainString) {
    struct Run {
        uint32_t store;
        unsigned seed;
        int steps;
    };
    // Tiny stores keep the buffer full, so packing and "Out of Memory" come up all the time.
    const Run runs[] = {
        {32, 1, 4000}, {48, 2, 4000}, {64, 3, 4000}, {256, 4, 6000}, {65536, 5, 6000}};
    for (const Run& run : runs) {
        SCOPED_TRACE("store " + std::to_string(run.store));
        BufferRun r(run.store, run.seed);
        for (int i = 0; i < run.steps; ++i) {
            r.step();
            if (testing::Test::HasFatalFailure()) {
                ADD_FAILURE() << "at step " << i;
                return;
            }
        }
    }
}

} // namespace
} // namespace jex
