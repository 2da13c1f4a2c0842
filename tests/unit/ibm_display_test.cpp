// The emulated IBM display: its video BIOS services in-process, and its renderer read back through
// a terminal emulator (libvterm) fed with every byte it wrote, for terminals with 16, 8 and no
// colours.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/cp437.h"
#include "platform/posix/ibm_display.h"
#include "platform/posix/terminal_caps.h"

namespace jex {
namespace {

uint32_t decode_utf8(std::string_view s) {
    const auto b = [&](size_t i) { return uint32_t(uint8_t(s[i])); };
    if (b(0) < 0x80) return b(0);
    if (b(0) < 0xE0) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
}

enum class Colours { sixteen, eight, none };

struct Look {   // how an attribute is expected to show
    int fg, bg; // colour indices; -1 for "not checked"
    bool bold, reverse;
};

int ansi(int ibm) {
    return (ibm & 8) | (ibm & 1) << 2 | (ibm & 2) | (ibm & 4) >> 2;
}
int lightness(int c) {
    return c == 0 ? 0 : (c == 7 || c > 8) ? 2 : 1;
}

Look expected_look(Colours colours, uint8_t attribute) {
    const int fg = attribute & 0x0F, bg = attribute >> 4;
    switch (colours) {
    case Colours::sixteen: return {ansi(fg), ansi(bg), false, false};
    case Colours::eight: return {ansi(fg & 7), ansi(bg & 7), (fg & 8) != 0, false};
    case Colours::none: {
        const bool reverse = lightness(bg) > lightness(fg);
        return {-1, -1, !reverse && (fg & 8) != 0, reverse};
    }
    }
    return {};
}

// A terminal emulator screen with the properties the tests look at.
class Emulator {
  public:
    Emulator(int rows, int columns) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        callbacks_.settermprop = &Emulator::on_property;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }
    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        return c;
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    std::string row_text(int row, int columns) const {
        std::string text;
        for (int col = 0; col < columns; ++col) {
            const uint32_t ch = cell(row, col).chars[0];
            text += ch == 0 ? ' ' : char(ch);
        }
        return text;
    }

    bool cursor_visible = true;
    bool alternate_screen = false;
    int cursor_shape = 0;

  private:
    static int on_property(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<Emulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean != 0;
        if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = value->number;
        return 1;
    }

    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
};

struct TermCase {
    const char* term;
    Colours colours;
};

std::ostream& operator<<(std::ostream& os, const TermCase& c) {
    return os << c.term;
}

// A display writing into a memory file, and the emulator that reads what it wrote.
class DisplayTest : public ::testing::Test {
  protected:
    void open(const char* term, Colours colours, int columns = 80, int rows = 25) {
        setenv("TERM", term, 1);
        colours_ = colours;
        columns_ = columns;
        rows_ = rows;
        fd_ = memfd_create("terminal", 0);
        ASSERT_GE(fd_, 0);
        emulator_ = std::make_unique<Emulator>(rows, columns);
        display_ = std::make_unique<IbmDisplay>(fd_);
        display_->start(uint8_t(columns), uint8_t(rows));
    }
    void TearDown() override {
        display_.reset();
        if (fd_ >= 0) ::close(fd_);
    }

    // The bytes written since the last call, fed to the emulator.
    std::string take() {
        std::string bytes;
        char buffer[4096];
        for (;;) {
            const ssize_t n = pread(fd_, buffer, sizeof buffer, off_t(read_pos_));
            if (n <= 0) break;
            bytes.append(buffer, size_t(n));
            read_pos_ += size_t(n);
        }
        emulator_->feed(bytes);
        return bytes;
    }
    std::string flush() {
        display_->flush();
        return take();
    }

    uint8_t* cell(int row, int col) {
        return display_->video_memory() + 2 * (size_t(row) * size_t(columns_) + size_t(col));
    }
    // Stores cells as the editor does: marked as written.
    void put(int row, int col, std::string_view text, uint8_t attribute) {
        for (size_t i = 0; i < text.size(); ++i) {
            cell(row, col + int(i))[0] = uint8_t(text[i]);
            cell(row, col + int(i))[1] = attribute;
            display_->video_writes()->mark_cell(uint16_t(cell(row, col + int(i)) - cell(0, 0)));
        }
    }
    void fill_row(int row, uint8_t ch, uint8_t attribute) {
        put(row, 0, std::string(size_t(columns_), char(ch)), attribute);
    }

    // The first cell where the emulator differs from the video memory, or "".
    std::string mismatch() {
        const int shown = display_->get_video_mode().rows;
        for (int row = 0; row < rows_; ++row)
            for (int col = 0; col < columns_; ++col) {
                uint8_t ch = ' ', attribute = 0x07;
                if (row < shown) {
                    ch = cell(row, col)[0];
                    attribute = cell(row, col)[1];
                }
                const VTermScreenCell got = emulator_->cell(row, col);
                const bool blank = ch == 0x00 || ch == 0x20;
                const uint32_t want = blank ? ' ' : decode_utf8(cp437_glyph(ch));
                const uint32_t have = got.chars[0] == 0 ? ' ' : got.chars[0];
                const Look look = expected_look(colours_, attribute);
                std::string what;
                if (have != want) what = "character";
                if (look.bg >= 0 &&
                    (!VTERM_COLOR_IS_INDEXED(&got.bg) || got.bg.indexed.idx != look.bg))
                    what = "background";
                if (!blank && look.fg >= 0 &&
                    (!VTERM_COLOR_IS_INDEXED(&got.fg) || got.fg.indexed.idx != look.fg))
                    what = "foreground";
                if (!blank && bool(got.attrs.bold) != look.bold) what = "bold";
                if (bool(got.attrs.reverse) != look.reverse) what = "reverse";
                if (!what.empty())
                    return what + " at row " + std::to_string(row) + " col " + std::to_string(col) +
                           " (character " + std::to_string(ch) + ", attribute " +
                           std::to_string(attribute) + ")";
            }
        return "";
    }

    void expect_cursor(int row, int col) {
        EXPECT_TRUE(emulator_->cursor_visible);
        EXPECT_EQ(emulator_->cursor().row, row);
        EXPECT_EQ(emulator_->cursor().col, col);
    }

    int fd_ = -1;
    size_t read_pos_ = 0;
    Colours colours_ = Colours::sixteen;
    int columns_ = 80, rows_ = 25;
    std::unique_ptr<Emulator> emulator_;
    std::unique_ptr<IbmDisplay> display_;
};

class EveryTerminal : public DisplayTest, public ::testing::WithParamInterface<TermCase> {
  protected:
    void SetUp() override { open(GetParam().term, GetParam().colours); }
};

INSTANTIATE_TEST_SUITE_P(Terminals, EveryTerminal,
                         ::testing::Values(TermCase{"xterm-256color", Colours::sixteen},
                                           TermCase{"xterm", Colours::eight},
                                           TermCase{"linux", Colours::eight},
                                           TermCase{"screen", Colours::eight},
                                           TermCase{"ansi", Colours::eight},
                                           TermCase{"vt100", Colours::none},
                                           TermCase{"no-such-terminal", Colours::eight}),
                         [](const auto& info) {
                             std::string name = info.param.term;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST_P(EveryTerminal, FirstFlushShowsGlyphsColoursAndCursor) {
    fill_row(0, ' ', 0x70);
    put(0, 1, "NOTES.TXT  /W", 0x70);
    for (int a = 0; a < 256; ++a)
        put(2 + a / 64, a % 64, std::string(1, char('A' + a % 26)), uint8_t(a));
    for (int ch = 0; ch < 256; ++ch) put(7 + ch / 64, ch % 64, std::string(1, char(ch)), 0x07);
    display_->set_cursor_position(13, 5);
    flush();

    EXPECT_EQ(mismatch(), "");
    expect_cursor(13, 5);
    // Control characters show as their pictures: sent as controls, they would have moved the
    // cursor and shifted every cell after them.
    const struct {
        uint8_t ch;
        uint32_t code_point;
    } glyphs[] = {{0x01, 0x263A}, {0x0D, 0x266A}, {0x1B, 0x2190}, {0x7F, 0x2302},
                  {0xB3, 0x2502}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0}};
    for (const auto& g : glyphs)
        EXPECT_EQ(emulator_->cell(7 + g.ch / 64, g.ch % 64).chars[0], g.code_point) << int(g.ch);
    EXPECT_EQ(emulator_->row_text(0, 16), " NOTES.TXT  /W  ");
}

struct ColourCase {
    const char* term;
    uint8_t attribute;
    int fg, bg; // colour indices the terminal is told
    bool bold;
};

std::ostream& operator<<(std::ostream& os, const ColourCase& c) {
    return os << c.term << " attribute " << int(c.attribute);
}

class Colour : public DisplayTest, public ::testing::WithParamInterface<ColourCase> {};

// Bright backgrounds (bit 7) are shown as such where there are 16 colours, else as the dark
// colour; bright foregrounds on 8 colours are bold. IBM blue is ANSI 4, IBM brown/yellow ANSI 3.
TEST_P(Colour, AttributeShowsAsTheCgaColours) {
    open(GetParam().term, Colours::sixteen);
    put(4, 4, "Ab", GetParam().attribute);
    put(4, 6, "c", 0x07); // a normal cell after it: bold must not leak
    flush();
    const VTermScreenCell c = emulator_->cell(4, 5);
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&c.fg));
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&c.bg));
    EXPECT_EQ(c.fg.indexed.idx, GetParam().fg);
    EXPECT_EQ(c.bg.indexed.idx, GetParam().bg);
    EXPECT_EQ(bool(c.attrs.bold), GetParam().bold);
    const VTermScreenCell normal = emulator_->cell(4, 6);
    EXPECT_FALSE(normal.attrs.bold);
    EXPECT_EQ(normal.fg.indexed.idx, 7);
    EXPECT_EQ(normal.bg.indexed.idx, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, Colour,
                         ::testing::Values(ColourCase{"xterm-256color", 0x1E, 11, 4, false},
                                           ColourCase{"xterm-256color", 0xC1, 4, 9, false},
                                           ColourCase{"xterm-256color", 0x70, 0, 7, false},
                                           ColourCase{"xterm", 0x1E, 3, 4, true},
                                           ColourCase{"xterm", 0xC1, 4, 1, false},
                                           ColourCase{"linux", 0x4F, 7, 1, true}));

TEST_F(DisplayTest, WithoutColoursHighlightIsReverse) {
    open("vt100", Colours::none);
    put(2, 0, "hi", 0x70);
    put(2, 2, "lo", 0x07);
    flush();
    EXPECT_TRUE(emulator_->cell(2, 1).attrs.reverse);
    EXPECT_FALSE(emulator_->cell(2, 2).attrs.reverse);
}

TEST_P(EveryTerminal, OnlyChangesAreSent) {
    for (int row = 1; row < 24; ++row)
        put(row, 0, "line " + std::to_string(row) + " of the text", 0x07);
    fill_row(0, ' ', 0x70);
    display_->set_cursor_position(5, 10);
    flush();
    ASSERT_EQ(mismatch(), "");

    EXPECT_EQ(flush(), ""); // nothing changed: nothing sent

    put(12, 40, "Q", 0x07);
    EXPECT_LE(flush().size(), 20u);
    EXPECT_EQ(mismatch(), "");
    expect_cursor(5, 10);
}

TEST_P(EveryTerminal, RandomChangesKeepTheTerminalInStep) {
    std::mt19937 random(20261222);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const uint8_t attributes[] = {0x07, 0x70, 0x1E, 0x0F, 0x7F, 0xC1, 0x17, 0x00, 0x4F, 0x87};
    auto attribute = [&] { return attributes[pick(10)]; };
    for (int round = 0; round < 150; ++round) {
        for (int op = pick(5) + 1; op > 0; --op) {
            const int kind = pick(20);
            if (kind < 8) {
                const int row = pick(rows_), col = pick(columns_);
                const int length = std::min(pick(30) + 1, columns_ - col);
                std::string text;
                for (int i = 0; i < length; ++i)
                    text += char(pick(4) == 0 ? pick(256) : pick(3) == 0 ? ' ' : 'a' + pick(26));
                put(row, col, text, attribute());
            } else if (kind < 12) {
                const int top = pick(rows_ - 2), bottom = top + 1 + pick(rows_ - top - 1);
                const bool full = pick(5) != 0;
                const int left = full ? 0 : pick(40), right = full ? columns_ - 1 : 40 + pick(40);
                const uint8_t fill = attribute();
                const bool up = pick(2) == 0;
                for (int times = pick(4) + 1; times > 0; --times) {
                    if (up)
                        display_->scroll_up(uint8_t(top), uint8_t(left), uint8_t(bottom),
                                            uint8_t(right), fill);
                    else
                        display_->scroll_down(uint8_t(top), uint8_t(left), uint8_t(bottom),
                                              uint8_t(right), fill);
                }
            } else if (kind < 16) {
                const int row = pick(rows_), col = pick(columns_);
                put(row, col, std::string(size_t(columns_ - col), ' '), attribute());
            } else if (kind < 18) {
                display_->set_cursor_position(uint8_t(pick(rows_ + 3)), uint8_t(pick(columns_)));
            } else {
                fill_row(pick(rows_), ' ', attribute());
            }
        }
        flush();
        ASSERT_EQ(mismatch(), "") << "round " << round;
    }
}

// Changed cells far apart in one row go out apart: the cells between them that the terminal
// shows right already are moved over, not written again (but for one or two, which are as short
// as a move).
TEST_P(EveryTerminal, CellsShownRightBetweenChangesAreNotSentAgain) {
    put(6, 0, std::string(70, 'a'), 0x07);
    display_->set_cursor_position(0, 0);
    flush();
    put(6, 8, "WXYZ", 0x07);
    put(6, 30, "PQRS", 0x07);
    put(6, 36, "T", 0x07); // one cell shown right between: written through
    const std::string bytes = flush();
    EXPECT_EQ(mismatch(), "");
    EXPECT_LT(bytes.size(), 40u); // the 22 cells from 12 to 29 are not in them
    EXPECT_EQ(bytes.find("aaaa"), std::string::npos);
}

TEST_P(EveryTerminal, ScrollIsSentAsARegionScroll) {
    for (int row = 1; row < 24; ++row)
        put(row, 0, "line " + std::to_string(row) + std::string(60, char('a' + row % 26)), 0x07);
    display_->set_cursor_position(23, 0);
    flush();

    for (const bool up : {true, false}) {
        if (up)
            display_->scroll_up(1, 0, 23, 79, 0x17);
        else
            display_->scroll_down(1, 0, 23, 79, 0x17);
        put(up ? 23 : 1, 0, "new line", 0x17);
        const std::string bytes = flush();
        // Sending the 22 moved lines again would take over 1400 bytes; the new line may have
        // to be written in full where erasing does not give its colour.
        EXPECT_LT(bytes.size(), 200u) << (up ? "up" : "down");
        EXPECT_EQ(mismatch(), "") << (up ? "up" : "down");
    }
}

// One scroll again and again, each time from another cursor position and pen: each is sent
// from where the cursor and the pen are then, in whichever way is shorter from there.
TEST_P(EveryTerminal, ARepeatedScrollIsSentFromWhereTheCursorIs) {
    for (int row = 0; row < 25; ++row)
        put(row, 0, "line " + std::to_string(row) + std::string(50, char('a' + row % 26)), 0x07);
    flush();
    const struct {
        int bottom, cursor_row, cursor_col;
        uint8_t pen_of_last_write;
    } steps[] = {{24, 2, 0, 0x07},   {24, 24, 0, 0x07}, {24, 24, 0, 0x1E}, {24, 24, 0, 0x07},
                 {24, 12, 40, 0x07}, {23, 2, 0, 0x07},  {23, 20, 0, 0x07}, {23, 20, 0, 0x70},
                 {23, 20, 0, 0x07},  {23, 5, 60, 0x07}};
    int k = 0;
    for (const auto& step : steps) {
        display_->set_cursor_position(uint8_t(step.cursor_row), uint8_t(step.cursor_col));
        put(step.cursor_row, 70, "#", step.pen_of_last_write);
        flush();
        display_->scroll_up(1, 0, uint8_t(step.bottom), 79, 0x07);
        put(step.bottom, 0, "new line " + std::to_string(k), 0x07);
        flush();
        ASSERT_EQ(mismatch(), "") << "step " << k;
        ++k;
    }
}

// Several scrolls of one window before a render, with rows changed before, between and after
// them, as the editor makes them: the rows the scrolls moved are not compared again whole, and
// only the stores marked as written are looked at, so what changed in them must still be found.
// The adapter's own stores need no marks: a scroll of part of the rows, a mode set.
TEST_P(EveryTerminal, ScrollsWithRowsChangedBetweenThemKeepTheTerminalInStep) {
    auto text = [](int n) {
        return "line " + std::to_string(n) + std::string(40, char('a' + n % 26));
    };
    struct Step {
        char what; // 'u' scroll up, 'd' scroll down, 'w' write at `row`, 'p' scroll part of
                   // the rows up, 'm' set the mode (clearing the video memory)
        int row;
    };
    const std::vector<std::vector<Step>> cases = {
        {{'u', 0}, {'w', 23}},                      // a line down at the window's end
        {{'u', 0}, {'w', 23}, {'u', 0}, {'w', 23}}, // two before one render
        {{'u', 0}, {'w', 10}, {'u', 0}, {'w', 23}}, // a moved row changed between them
        {{'d', 0}, {'w', 1}, {'w', 12}},            // down, then a row in the middle
        {{'u', 0}, {'d', 0}, {'w', 5}},             // up and back down
        {{'u', 0}, {'u', 0}, {'d', 0}, {'w', 22}},  // up twice, down once
        {{'w', 5}, {'u', 0}},                       // a row changed before the scroll
        {{'w', 1}, {'w', 23}, {'d', 0}, {'w', 3}},  // rows at both ends, then down
        {{'w', 7}, {'p', 0}, {'w', 4}},             // part of the rows
        {{'w', 7}, {'m', 0}, {'w', 2}},             // a mode set clears everything
    };
    int serial = 100;
    for (size_t k = 0; k < cases.size(); ++k) {
        for (int row = 1; row < 24; ++row) put(row, 0, text(row), 0x07);
        display_->set_cursor_position(23, 0);
        flush();
        for (const Step& step : cases[k]) {
            if (step.what == 'u') display_->scroll_up(1, 0, 23, 79, 0x07);
            if (step.what == 'd') display_->scroll_down(1, 0, 23, 79, 0x07);
            if (step.what == 'w') put(step.row, 0, text(serial++), 0x07);
            if (step.what == 'p') display_->scroll_up(3, 10, 10, 40, 0x1E);
            if (step.what == 'm') display_->set_video_mode(3);
        }
        flush();
        EXPECT_EQ(mismatch(), "") << "case " << k;
    }
}

TEST_P(EveryTerminal, RowsMovedWithoutABiosScrollAreFound) {
    auto text = [](int n) {
        return "line " + std::to_string(n) + std::string(60, char('a' + n % 26));
    };
    for (const bool deleted : {true, false}) {
        for (int row = 1; row < 24; ++row) put(row, 0, text(row), 0x07);
        fill_row(24, ' ', 0x07);
        flush();
        // A line deleted at row 5 (the rows below move up) or inserted there (they move down),
        // drawn again row by row as a redraw would.
        for (int row = 5; row < 24; ++row) {
            const int from = deleted ? row + 1 : row - 1;
            fill_row(row, ' ', 0x07);
            if (from != 24 && !(row == 5 && !deleted)) put(row, 0, text(from), 0x07);
        }
        // The 18 moved rows sent again would take over 1200 bytes; blank rows are written out
        // in full where erasing does not give their colour.
        const std::string bytes = flush();
        EXPECT_LT(bytes.size(), 300u) << (deleted ? "deleted" : "inserted");
        EXPECT_EQ(mismatch(), "") << (deleted ? "deleted" : "inserted");
    }
}

// Two rows moved as far as the screen lets both be found (from the bottom up to the middle,
// from the top down), with few rows changed: the search for moved rows tries only distances
// that keep both rows' sources on the screen, and these are at the edge of them.
TEST_P(EveryTerminal, TwoRowsMovedToTheScreensEdgesAreFound) {
    const std::string x = "the first moved row " + std::string(50, 'x');
    const std::string y = "the second moved row " + std::string(50, 'y');
    const struct { int from, to; } cases[] = {{23, 10}, {0, 13}};
    for (const auto& c : cases) {
        for (int row = 0; row < 25; ++row) fill_row(row, ' ', 0x07);
        put(c.from, 0, x, 0x07);
        put(c.from + 1, 0, y, 0x07);
        display_->set_cursor_position(0, 0);
        flush();
        fill_row(c.from, ' ', 0x07);
        fill_row(c.from + 1, ' ', 0x07);
        put(c.to, 0, x, 0x07);
        put(c.to + 1, 0, y, 0x07);
        // The two rows written again would take over 140 bytes. (Without bce the blank lines a
        // scroll brings in would have to be written in their colour: there it does not pay.)
        const std::string bytes = flush();
        const std::string term = GetParam().term;
        if (term != "screen" && term != "ansi") {
            EXPECT_LT(bytes.size(), 70u) << "rows " << c.from << " to " << c.to;
        }
        EXPECT_EQ(mismatch(), "") << "rows " << c.from << " to " << c.to;
    }
}

// A character inserted into a row moves the rest of it right: the terminal inserts a cell where
// it can, and the row ends up right everywhere, its unchanged tail included.
TEST_P(EveryTerminal, CharacterInsertedIntoARow) {
    const std::string line = "a line of text that is long enough to be worth shifting";
    struct Case {
        std::string before, after;
        int at;
    };
    const Case cases[] = {
        {line, line.substr(0, 7) + "x" + line.substr(7), 7}, // typed in the middle
        {line, "x" + line, 0},                               // at the start of the row
        {line + std::string(10, ' ') + "<", "x" + line + std::string(10, ' ') + "<", 0},
        {std::string(79, 'b'), "x" + std::string(79, 'b'), 0}, // the row's last cell
    };
    for (const Case& c : cases) {
        fill_row(5, ' ', 0x07);
        put(5, 0, c.before, 0x07);
        flush();
        fill_row(5, ' ', 0x07);
        put(5, 0, c.after, 0x07);
        display_->set_cursor_position(5, uint8_t(c.at + 1));
        const std::string bytes = flush();
        EXPECT_EQ(mismatch(), "") << c.after;
        if (std::string(GetParam().term).rfind("xterm", 0) == 0) {
            EXPECT_LT(bytes.size(), 20u) << c.after;
        }
    }
}

TEST_F(DisplayTest, TypingAndCursorMovesCostAlmostNothing) {
    open("xterm-256color", Colours::sixteen);
    for (int row = 1; row < 24; ++row)
        put(row, 0, "some text of line " + std::to_string(row), 0x07);
    display_->set_cursor_position(5, 20);
    flush();

    put(5, 20, "x", 0x07); // a typed character, echoed at the cursor
    display_->set_cursor_position(5, 21);
    EXPECT_EQ(flush(), "x");

    display_->set_cursor_position(6, 21);
    EXPECT_LE(flush().size(), 4u);
    expect_cursor(6, 21);

    put(6, 0, std::string(80, ' '), 0x07); // a line cleared: erase to end of line
    display_->set_cursor_position(6, 0);
    const std::string cleared = flush();
    EXPECT_NE(cleared.find("\x1b[K"), std::string::npos);
    EXPECT_LE(cleared.size(), 10u);
    EXPECT_EQ(mismatch(), "");
}

// Cells that cannot be written through (shown in other colours than the pen in force) leave the
// shorter move found before them: the move right over them, not the column address.
TEST_F(DisplayTest, CellsThatCannotBeWrittenThroughLeaveTheShorterMove) {
    open("xterm-256color", Colours::sixteen);
    put(5, 10, "abcdefg", 0x1F);
    display_->set_cursor_position(20, 70);
    flush();
    put(5, 10, "A", 0x07);
    put(5, 14, "E", 0x07);
    display_->set_cursor_position(20, 70);
    const std::string bytes = flush();
    EXPECT_NE(bytes.find("A\x1b[3CE"), std::string::npos) << bytes;
    EXPECT_EQ(mismatch(), "");
    expect_cursor(20, 70);
}

// A key that changes the cursor's row and a far row in other colours (the status line's column
// number): the far change is made with the cursor saved and restored, colours included, and the
// terminal ends up right, cursor and the colours of later writes too.
TEST_P(EveryTerminal, FarChangeWithTheCursorSavedAndRestored) {
    fill_row(0, ' ', 0x7F);
    put(0, 40, "Col 12", 0x7F);
    put(5, 0, "typed text", 0x07);
    display_->set_cursor_position(5, 10);
    flush();
    for (const char* column : {"13", "14"}) {
        put(5, 10, "x", 0x07);
        put(0, 44, column, 0x7F);
        display_->set_cursor_position(5, 11);
        const std::string bytes = flush();
        EXPECT_EQ(mismatch(), "");
        expect_cursor(5, 11);
        if (std::string(GetParam().term) == "xterm-256color") {
            EXPECT_EQ(bytes.substr(0, 3), "x\0337");            // ESC 7: save
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\0338"); // ESC 8: restore
        }
        put(5, 10, " ", 0x07);
        display_->set_cursor_position(5, 10);
        flush();
        EXPECT_EQ(mismatch(), ""); // written in the colours the restore brought back
    }
}

// Typing into a line, letters and blanks, each key with the status line's column number: the
// typed cell is inserted (the rest of the line moves right), the far change made with or
// without the cursor saved, whichever is shorter; the terminal stays in step at every key.
TEST_P(EveryTerminal, TypingIntoALineWithAFarChangeKeepsTheTerminalInStep) {
    fill_row(0, ' ', 0x7F);
    const std::string line = "a line of text that is long enough to be worth shifting";
    put(5, 0, line, 0x07);
    display_->set_cursor_position(5, 2);
    flush();
    std::string typed;
    const std::string keys = "ab c  de f";
    for (size_t i = 0; i < keys.size(); ++i) {
        typed += keys[i];
        put(5, 2, typed + line.substr(2), 0x07);
        put(0, 44, std::to_string(13 + i), 0x7F);
        display_->set_cursor_position(5, uint8_t(3 + i));
        flush();
        EXPECT_EQ(mismatch(), "") << "after " << typed;
        expect_cursor(5, int(3 + i));
    }
}

// The lengths of moves are kept for the terminal's size and made again when it changes: after
// a resize to more rows and columns, moves to cells beyond the old size are costed as well.
TEST_F(DisplayTest, MovesAreCostedForTheNewSizeAfterAResize) {
    open("xterm-256color", Colours::sixteen);
    flush();
    display_->resize(200, 60);
    emulator_->resize(60, 200);
    columns_ = 200;
    rows_ = 60;
    put(55, 100, "some text here", 0x07);
    display_->set_cursor_position(55, 140);
    flush();

    put(55, 150, "x", 0x07);
    display_->set_cursor_position(55, 151);
    EXPECT_EQ(flush(), "\x1b[10Cx"); // shorter than the column (151G) or the cell (56;151H)
    put(58, 190, "y", 0x07);
    display_->set_cursor_position(58, 191);
    EXPECT_EQ(flush(), "\x1b[59;191Hy"); // as long as down 3 and right 39 (3B, 39C): the first
    put(58, 100, "z", 0x07);
    display_->set_cursor_position(58, 101);
    EXPECT_EQ(flush(), "\x1b[91Dz"); // shorter than the column (101G)
    EXPECT_EQ(mismatch(), "");
    expect_cursor(58, 101);
}

TEST_F(DisplayTest, StopGivesTheTerminalBackAsItWas) {
    setenv("TERM", "xterm-256color", 1);
    fd_ = memfd_create("terminal", 0);
    emulator_ = std::make_unique<Emulator>(25, 80);
    emulator_->feed("shell prompt $ ");
    display_ = std::make_unique<IbmDisplay>(fd_);
    display_->start(80, 25);
    take();
    EXPECT_TRUE(emulator_->alternate_screen);
    put(3, 0, "edited", 0x1E);
    display_->set_cursor_type(1, 13);
    display_->set_cursor_position(40, 0); // below the screen: hidden
    flush();
    EXPECT_FALSE(emulator_->cursor_visible);

    display_->stop();
    take();
    EXPECT_FALSE(emulator_->alternate_screen);
    EXPECT_TRUE(emulator_->cursor_visible);
    EXPECT_EQ(emulator_->row_text(0, 16), "shell prompt $  ");
    EXPECT_EQ(emulator_->cursor().col, 15);
    emulator_->feed("Z"); // attributes are normal again
    const VTermScreenCell z = emulator_->cell(0, 15);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&z.fg));
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&z.bg));
    EXPECT_FALSE(z.attrs.bold);
}

TEST_F(DisplayTest, CursorFollowsTheHardwareCursor) {
    open("xterm-256color", Colours::sixteen);
    display_->set_cursor_position(7, 33);
    flush();
    expect_cursor(7, 33);

    display_->set_cursor_position(26, 0); // the editor's "hide" puts it below the last row
    flush();
    EXPECT_FALSE(emulator_->cursor_visible);
    display_->set_cursor_position(2, 2);
    flush();
    expect_cursor(2, 2);

    // Cursor types: a few scan lines are an underline, more a block; bit 5 shows none.
    display_->set_cursor_type(1, 13);
    flush();
    EXPECT_EQ(emulator_->cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
    display_->set_cursor_type(1, 2);
    flush();
    EXPECT_EQ(emulator_->cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    display_->set_cursor_type(0x20, 0);
    flush();
    EXPECT_FALSE(emulator_->cursor_visible);
}

TEST_F(DisplayTest, CursorShapeIsIgnoredWithoutTheCapability) {
    open("linux", Colours::eight);
    flush();
    display_->set_cursor_type(1, 13);
    EXPECT_EQ(flush(), "");
}

TEST_F(DisplayTest, ResizeRepaintsEverythingInTheNewLayout) {
    open("xterm-256color", Colours::sixteen);
    put(1, 0, "before", 0x07);
    flush();

    display_->resize(100, 30);
    emulator_->resize(30, 100);
    columns_ = 100;
    rows_ = 30;
    EXPECT_EQ(display_->get_video_mode().columns, 100);
    EXPECT_EQ(display_->get_video_mode().rows, 30);
    put(29, 90, "bottom", 0x1E);
    put(1, 0, "after ", 0x70);
    flush();
    EXPECT_EQ(mismatch(), "");
}

TEST_F(DisplayTest, FortyThreeRowsOnATallTerminal) {
    open("xterm-256color", Colours::sixteen, 80, 50);
    EXPECT_EQ(display_->get_video_mode().rows, 50);
    ASSERT_TRUE(display_->load_8x8_font());
    EXPECT_EQ(display_->get_video_mode().rows, 43);
    for (int row = 0; row < 50; ++row) put(row, 0, "row " + std::to_string(row), 0x1E);
    flush();
    EXPECT_EQ(mismatch(), ""); // rows 43 to 49 blank
    EXPECT_EQ(emulator_->row_text(44, 6), "      ");

    display_->set_video_mode(0x82); // back to the terminal's rows, memory kept
    EXPECT_EQ(display_->get_video_mode().rows, 50);
    flush();
    EXPECT_EQ(mismatch(), "");
    EXPECT_EQ(emulator_->row_text(44, 6), "row 44");
}

// Capabilities with their parameters filled in: the usual codes directly, the rest by terminfo.
TEST(TerminalCaps, ParametersFilledIn) {
    struct Case {
        const char* cap;
        int p1, p2;
        const char* expected;
    };
    const Case cases[] = {
        {"\x1b[%i%p1%d;%p2%dH", 0, 0, "\x1b[1;1H"},
        {"\x1b[%i%p1%d;%p2%dH", 24, 79, "\x1b[25;80H"},
        {"\x1b[%p1%d;%p2%dr", 3, 20, "\x1b[3;20r"},  // no %i
        {"\x1b[%i%p2%d;%p1%dH", 4, 9, "\x1b[10;5H"}, // columns first
        {"\x1b[%p1%dC", 120, 0, "\x1b[120C"},
        {"100%%%p1%d", 7, 0, "100%7"},
        {"\x1b=%p1%' '%+%c%p2%' '%+%c", 2, 3, "\x1b=\"#"}, // characters: by terminfo
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m", 1, 0, "\x1b[31m"},
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m", 12, 0, "\x1b[38;5;12m"},
        {"", 5, 5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_cap(c.cap, c.p1, c.p2), c.expected) << c.cap;
}

TEST(IbmDisplayBios, VideoModeFontAndModeSet) {
    IbmDisplay display(-1);
    display.resize(132, 25);
    VideoMode mode = display.get_video_mode();
    EXPECT_EQ(mode.mode, 3);
    EXPECT_EQ(mode.columns, 132);
    EXPECT_EQ(mode.rows, 25);
    EXPECT_FALSE(display.load_8x8_font()); // fewer than 43 rows
    EXPECT_EQ(display.get_video_mode().rows, 25);

    // The rows never exceed what the 64 KB segment holds at this width.
    display.resize(255, 200);
    EXPECT_EQ(display.get_video_mode().rows, 128);

    display.resize(80, 60);
    ASSERT_TRUE(display.load_8x8_font());
    EXPECT_EQ(display.get_video_mode().rows, 43);
    display.resize(80, 30); // too short for 43 rows now
    EXPECT_EQ(display.get_video_mode().rows, 30);

    uint8_t* video = display.video_memory();
    video[0] = 'A';
    video[1] = 0x1E;
    display.set_video_mode(0x82);
    EXPECT_EQ(video[0], 'A');
    display.set_video_mode(0x03);
    EXPECT_EQ(video[0], ' ');
    EXPECT_EQ(video[1], 0x07);
    EXPECT_EQ(display.get_video_mode().mode, 3);
}

// The video memory is stored as the screen grows over it: whatever size comes, every cell shown
// is blank until written, and a mode set blanks every cell that was ever shown.
TEST(IbmDisplayBios, CellsAreBlankWhereverTheScreenGrows) {
    IbmDisplay display(-1);
    const auto blank_from = [&](size_t from, size_t to) {
        const uint8_t* video = display.video_memory();
        for (size_t i = from; i < to; i += 2)
            if (video[i] != ' ' || video[i + 1] != 0x07) return false;
        return true;
    };
    display.resize(80, 25);
    EXPECT_TRUE(blank_from(0, 4000));
    display.video_memory()[3998] = 'z';
    display.resize(100, 50);
    EXPECT_TRUE(blank_from(4000, 10000));
    EXPECT_EQ(display.video_memory()[3998], 'z');
    display.resize(255, 200); // 128 rows: all but the last 256 bytes of the segment
    EXPECT_TRUE(blank_from(10000, 2 * 255 * 128));
    display.video_memory()[60000] = 'y';
    display.resize(10, 5);
    display.set_video_mode(0x03);
    EXPECT_TRUE(blank_from(0, 2 * 255 * 128));
}

TEST(IbmDisplayBios, ScrollMovesOnlyTheRectangle) {
    for (const bool up : {true, false}) {
        IbmDisplay display(-1);
        display.resize(10, 6);
        uint8_t* video = display.video_memory();
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 10; ++col) {
                video[2 * (row * 10 + col)] = uint8_t('0' + row);
                video[2 * (row * 10 + col) + 1] = uint8_t(col);
            }
        // Rows 1-3, columns 2-4; the bottom beyond the screen is cut at its last row.
        if (up)
            display.scroll_up(1, 2, 3, 4, 0x1F);
        else
            display.scroll_down(1, 2, 3, 4, 0x1F);
        std::string rows;
        for (int row = 0; row < 6; ++row) {
            for (int col = 0; col < 10; ++col) rows += char(video[2 * (row * 10 + col)]);
            rows += '|';
        }
        if (up)
            EXPECT_EQ(rows, "0000000000|1122211111|2233322222|33   33333|4444444444|5555555555|");
        else
            EXPECT_EQ(rows, "0000000000|11   11111|2211122222|3322233333|4444444444|5555555555|");
        const int blank_row = up ? 3 : 1;
        EXPECT_EQ(video[2 * (blank_row * 10 + 2) + 1], 0x1F);
        EXPECT_EQ(video[2 * (blank_row * 10 + 5) + 1], 5); // outside: untouched

        display.scroll_up(4, 0, 200, 9, 0x07); // cut at row 5
        EXPECT_EQ(video[2 * (4 * 10)], '5');
        EXPECT_EQ(video[2 * (5 * 10)], ' ');
    }
}

} // namespace
} // namespace jex
