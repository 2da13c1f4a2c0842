// The terminal device's window rows as last drawn: the settings they are drawn with and room
// for them.
#include "editor/screen/drawn_rows.h"

#include "editor/screen/display.h"

namespace jex {

DrawnRowSettings drawn_row_settings(const Editor& ed) {
    DrawnRowSettings s;
    s.horizontal_shift = ed.active.horizontal_shift;
    s.screen_columns = ed.cfg.screen_columns;
    s.tab_spacing = ed.cfg.tab_spacing;
    s.hard_cr_display = ed.active.hard_cr_display;
    const uint8_t* clear = nullptr;
    s.clear_count = uint8_t(clear_to_eol_bytes(ed, clear));
    if (clear != nullptr) std::memcpy(s.clear, clear, sizeof s.clear);
    return s;
}

// A kept row for every window row up to `last`, and the one after it, which find_drawn_row
// looks at; new ones hold nothing.
void make_drawn_rows(Editor& ed, uint8_t last) {
    DrawnRows& d = ed.drawn_rows;
    if (d.at_row.empty()) {
        d.kept.resize(1); // the spare
        d.spare = 0;
        d.at_row.push_back(0); // window rows count from 1
    }
    d.kept.reserve(size_t(last) + 3);
    d.at_row.reserve(size_t(last) + 2);
    while (d.at_row.size() < size_t(last) + 2) {
        d.at_row.push_back(uint16_t(d.kept.size()));
        d.kept.emplace_back();
    }
}

} // namespace jex
