#include "tests/support/screen_oracle.h"

#include <vterm.h>

#include <cstdio>
#include <cstring>

#include "editor/screen/display.h"
#include "editor/screen/line_drawing.h"
#include "editor/screen/ruler.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"

namespace jex::test {

namespace {

constexpr uint8_t kBlank = ' ';

// The keys ^O W, which split the window (or end the split).
bool split_keys(const std::vector<uint8_t>& keys) {
    return keys.size() == 2 && keys[0] == 0x0F && (keys[1] & 0x1F) == 0x17;
}

std::string row_characters(const ScreenPicture& p, int r) {
    std::string s;
    for (int c = 0; c < p.columns; ++c) {
        const uint32_t ch = p.at(r, c).character;
        s += ch >= 0x20 && ch < 0x7F ? char(ch) : '?';
    }
    return s;
}

// One mark per cell: a blank where the look is the row's most common one (normal text), else
// a letter that stands for the look (the same letter for the same look in both versions).
std::string row_looks(const ScreenPicture& p, int r, uint32_t normal) {
    std::string s;
    for (int c = 0; c < p.columns; ++c) {
        const uint32_t look = p.at(r, c).look;
        s += look == normal ? ' ' : char('a' + look % 26);
    }
    return s;
}

} // namespace

// A terminal emulator of the screen's size that reads bytes and shows its cells.
struct ScreenOracle::Emulator {
    Emulator(int rows, int columns) : rows(rows), columns(columns) {
        vterm = vterm_new(rows, columns);
        vterm_set_utf8(vterm, 0);
        screen = vterm_obtain_screen(vterm);
        vterm_screen_reset(screen, 1);
    }
    ~Emulator() { vterm_free(vterm); }

    void reset() { vterm_screen_reset(screen, 1); }
    void read(const uint8_t* bytes, size_t n) {
        if (n > 0) vterm_input_write(vterm, reinterpret_cast<const char*>(bytes), n);
    }

    ScreenPicture picture() const {
        ScreenPicture p;
        p.rows = rows;
        p.columns = columns;
        p.cells.resize(size_t(rows * columns));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                VTermScreenCell vc;
                vterm_screen_get_cell(screen, VTermPos{r, c}, &vc);
                ScreenCell& cell = p.at(r, c);
                cell.character = vc.chars[0] == 0 ? kBlank : vc.chars[0];
                cell.look = uint32_t(vc.attrs.reverse) | uint32_t(vc.attrs.bold) << 1 |
                            uint32_t(vc.attrs.underline) << 2 | uint32_t(vc.attrs.blink) << 4 |
                            uint32_t(vc.attrs.italic) << 5 |
                            uint32_t(!VTERM_COLOR_IS_DEFAULT_FG(&vc.fg)) << 6 |
                            uint32_t(!VTERM_COLOR_IS_DEFAULT_BG(&vc.bg)) << 7;
            }
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vterm), &pos);
        p.cursor_row = pos.row;
        p.cursor_col = pos.col;
        return p;
    }

    int rows, columns;
    VTerm* vterm = nullptr;
    VTermScreen* screen = nullptr;
};

ScreenOracle::ScreenOracle(Editor& ed, TestPlatform& platform) : ed_(ed), platform_(platform) {
    if (!ibm_display(ed_)) {
        const int rows = ed_.display.bottom_row + 1;
        live_ = std::make_unique<Emulator>(rows, ed_.cfg.screen_columns);
        fresh_ = std::make_unique<Emulator>(rows, ed_.cfg.screen_columns);
    }
    platform_.keys_read.clear();
    platform_.on_wait = [this](int) { check(); };
}

ScreenOracle::~ScreenOracle() {
    platform_.on_wait = nullptr;
}

bool ScreenOracle::at_rest() const {
    const Editor& ed = ed_;
    // The terminal's addressing names rows and columns 1 to 99 only: on a larger terminal the
    // editor cannot put anything beyond them where it belongs.
    constexpr int kAddressable = 99;
    if (!ibm_display(ed) &&
        (ed.cfg.screen_columns > kAddressable || ed.display.bottom_row + 1 > kAddressable))
        return false;
    // The command loop waits for a key with the idle refresh allowed and nothing open on the
    // screen (a question inside a command waits with the flag left as the loop set it).
    const PromptState& p = ed.prompt;
    return ed.keyboard.idle_refresh_allowed && ed.keyboard.type_ahead_count == 0 &&
           p.open_prompt == nullptr && !p.open_error && p.open_screen == nullptr &&
           !ed.macro.macro_playing && !ed.display.output_suppressed && ed.active.text() != nullptr;
}

ScreenPicture ScreenOracle::shown() {
    if (live_) {
        const std::vector<uint8_t>& bytes = platform_.terminal;
        if (terminal_read_ > bytes.size()) terminal_read_ = 0; // a test emptied it
        live_->read(bytes.data() + terminal_read_, bytes.size() - terminal_read_);
        terminal_read_ = bytes.size();
        return live_->picture();
    }
    ScreenPicture p;
    p.rows = ed_.display.bottom_row + 1;
    p.columns = ed_.cfg.screen_columns;
    p.cells.resize(size_t(p.rows * p.columns));
    const uint8_t* v = platform_.video.data();
    for (int i = 0; i < p.rows * p.columns; ++i)
        p.cells[size_t(i)] = {v[uint16_t(2 * i)], v[uint16_t(2 * i + 1)]};
    p.cursor_row = platform_.cursor_row;
    p.cursor_col = platform_.cursor_col;
    return p;
}

// Draws the whole screen with the editor's own routines into the fresh video memory or, on the
// terminal, as bytes for the fresh emulator; every piece of state the drawing touches is put
// back afterwards.
void ScreenOracle::draw_reference() {
    Editor& ed = ed_;
    const DisplayState display = ed.display;
    const RedrawState redraw = ed.redraw;
    const OutputSwitchState output = ed.output;
    const KeyboardState keyboard = ed.keyboard;
    const auto address = ed.codes.term_cursor_address;
    const uint8_t cursor_row = platform_.cursor_row, cursor_col = platform_.cursor_col;
    const size_t terminal_mark = platform_.terminal.size();
    platform_.keys_held = true;

    const bool ibm = ibm_display(ed);
    if (ibm) {
        const size_t cells = size_t(ed.display.bottom_row + 1) * ed.cfg.screen_columns;
        video_.resize(kVideoMemorySize);
        for (size_t i = 0; i < cells; ++i) {
            video_[2 * i] = kBlank;
            video_[2 * i + 1] = ed.cfg.normal_attribute;
        }
        ed.display.video = video_.data();
        ed.display.video_writes = &video_marks_;
    }
    ed.display.output_suppressed = false;
    redraw_status_line(ed);
    show_status_numbers(ed);
    redraw_ruler(ed);
    draw_window_rows(ed, 1, ed.cfg.screen_lines);
    if (ed.display.window_split && !split_seen_ && split_keys(platform_.keys_read)) {
        // Just split: the frozen rows show the text from the cursor's line on, as a window of
        // the full height with that line below the border, and the border itself.
        const uint8_t lines = ed.cfg.screen_lines, row = ed.active.cursor_row;
        const uint8_t border = uint8_t(lines + 1);
        ed.cfg.screen_lines = uint8_t(ed.display.bottom_row - first_text_row(ed) + 1);
        ed.active.cursor_row = uint8_t(border + 1);
        draw_window_rows(ed, ed.active.cursor_row, ed.cfg.screen_lines);
        move_to(ed, screen_row_of(ed, border), 0);
        draw_rule_line(ed);
        ed.cfg.screen_lines = lines;
        ed.active.cursor_row = row;
    }
    place_cursor(ed);

    if (ibm) {
        cursor_at_ = {platform_.cursor_row, platform_.cursor_col};
    } else {
        fresh_->reset();
        fresh_->read(platform_.terminal.data() + terminal_mark,
                     platform_.terminal.size() - terminal_mark);
        platform_.terminal.resize(terminal_mark);
    }
    platform_.keys_held = false;
    platform_.cursor_row = cursor_row;
    platform_.cursor_col = cursor_col;
    ed.codes.term_cursor_address = address;
    ed.keyboard = keyboard;
    ed.output = output;
    ed.redraw = redraw;
    ed.display = display;
}

ScreenPicture ScreenOracle::drawn() {
    draw_reference();
    if (fresh_) return fresh_->picture();
    ScreenPicture p;
    p.rows = ed_.display.bottom_row + 1;
    p.columns = ed_.cfg.screen_columns;
    p.cells.resize(size_t(p.rows * p.columns));
    for (int i = 0; i < p.rows * p.columns; ++i)
        p.cells[size_t(i)] = {video_[size_t(2 * i)], video_[size_t(2 * i + 1)]};
    p.cursor_row = cursor_at_.first;
    p.cursor_col = cursor_at_.second;
    return p;
}

bool ScreenOracle::check() {
    if (stopped_ || !at_rest()) return true;
    ++comparisons_;
    const ScreenPicture now = shown();
    ScreenPicture want = drawn();

    // The split window's frozen rows: as drawn when the split was just made, and from then on
    // as they were first seen.
    const bool split = ed_.display.window_split;
    if (!split) {
        split_seen_ = false;
    } else if (!split_seen_) {
        split_seen_ = true;
        frozen_from_ = first_text_row(ed_) + ed_.cfg.screen_lines;
        const bool drawn_here = split_keys(platform_.keys_read);
        frozen_.clear();
        for (int r = frozen_from_; r < now.rows; ++r)
            for (int c = 0; c < now.columns; ++c)
                frozen_.push_back(drawn_here ? want.at(r, c) : now.at(r, c));
    }
    if (split) {
        size_t i = 0;
        for (int r = frozen_from_; r < want.rows; ++r)
            for (int c = 0; c < want.columns; ++c) want.at(r, c) = frozen_[i++];
    }

    // While the idle refresh is still to come, only the status line and the cursor's row are
    // up to date.
    const bool settled = ed_.redraw.shift_settled;
    const int cursor_screen_row = screen_row_of(ed_, ed_.active.cursor_row);
    std::vector<int> rows;
    for (int r = 0; r < want.rows && r < now.rows; ++r) {
        if (!settled && r != 0 && r != cursor_screen_row) continue;
        for (int c = 0; c < want.columns; ++c)
            if (!(now.at(r, c) == want.at(r, c))) {
                rows.push_back(r);
                break;
            }
    }
    const bool cursor_differs =
        now.cursor_row != want.cursor_row || now.cursor_col != want.cursor_col;
    if (rows.empty() && !cursor_differs) {
        if (settled) platform_.keys_read.clear();
        return true;
    }
    const std::string text = report(now, want, rows, cursor_differs);
    stopped_ = true;
    drifts_.push_back(text);
    if (on_drift) on_drift(text);
    return false;
}

std::string ScreenOracle::report(const ScreenPicture& now, const ScreenPicture& want,
                                 const std::vector<int>& rows, bool cursor_differs) const {
    std::string s = "The screen drifted from the text after the keys ";
    s += key_notation(platform_.keys_read);
    s += ibm_display(ed_) ? " (IBM display)\n" : " (terminal)\n";
    const FileState& f = ed_.active;
    char state[160];
    std::snprintf(
        state, sizeof state,
        "line %d on window row %d of %d, column %d on screen column %d of %d, shift %d%s\n",
        f.line_number, f.cursor_row, ed_.cfg.screen_lines, f.cursor_col, f.cursor_screen_col,
        ed_.cfg.screen_columns, f.horizontal_shift,
        ed_.redraw.shift_settled ? "" : " (the re-shift still to come)");
    s += state;
    constexpr size_t kRowsShown = 4;
    for (size_t i = 0; i < rows.size() && i < kRowsShown; ++i) {
        const int r = rows[i];
        // The look most cells of the drawn row have stands for normal text.
        uint32_t normal = want.at(r, 0).look;
        int best = 0;
        for (int c = 0; c < want.columns; ++c) {
            int n = 0;
            for (int k = 0; k < want.columns; ++k) n += want.at(r, k).look == want.at(r, c).look;
            if (n > best) best = n, normal = want.at(r, c).look;
        }
        char label[32];
        std::snprintf(label, sizeof label, "row %2d shown |", r);
        s += label + row_characters(now, r) + "|\n";
        s += "       looks |" + row_looks(now, r, normal) + "|\n";
        s += "       drawn |" + row_characters(want, r) + "|\n";
        s += "       looks |" + row_looks(want, r, normal) + "|\n";
    }
    if (rows.size() > kRowsShown)
        s += "and " + std::to_string(rows.size() - kRowsShown) + " rows more\n";
    if (cursor_differs) {
        char line[96];
        std::snprintf(line, sizeof line, "cursor shown at row %d column %d, drawn at %d, %d\n",
                      now.cursor_row, now.cursor_col, want.cursor_row, want.cursor_col);
        s += line;
    }
    return s;
}

std::string key_notation(const std::vector<uint8_t>& dos_bytes) {
    static const struct {
        uint8_t scan;
        const char* name;
    } kNames[] = {{0x48, "Up"},   {0x50, "Down"},  {0x4B, "Left"},  {0x4D, "Right"}, {0x49, "PgUp"},
                  {0x51, "PgDn"}, {0x47, "Home"},  {0x4F, "End"},   {0x53, "Del"},   {0x52, "Ins"},
                  {0x75, "^End"}, {0x77, "^Home"}, {0x73, "^Left"}, {0x74, "^Right"}};
    std::string s;
    for (size_t i = 0; i < dos_bytes.size(); ++i) {
        const uint8_t b = dos_bytes[i];
        if (!s.empty()) s += ' ';
        if (b == 0 && i + 1 < dos_bytes.size()) {
            const uint8_t scan = dos_bytes[++i];
            const char* name = nullptr;
            for (const auto& k : kNames)
                if (k.scan == scan) name = k.name;
            char hex[16];
            std::snprintf(hex, sizeof hex, "<00 %02X>", scan);
            s += name != nullptr ? std::string("<") + name + ">" : std::string(hex);
        } else if (b == 0x1B) {
            s += "ESC";
        } else if (b == 0x0D) {
            s += "Enter";
        } else if (b < 0x20) {
            s += '^';
            s += char(b + 0x40);
        } else if (b == ' ') {
            s += "Space";
        } else if (b < 0x7F) {
            s += char(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", b);
            s += hex;
        }
    }
    return s.empty() ? "(none)" : s;
}

} // namespace jex::test
