// The print engine. The whole text is put after the cursor, the range (the text or the block)
// is read with its packed spaces expanded and sent through print_character, page by page and
// copy by copy; the cursor goes back where it was at the end.
#include "editor/print/print_engine.h"

#include "editor/core/command_loop.h"
#include "editor/core/error_display.h"
#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/files/file_io.h"
#include "editor/screen/screen_update.h"
#include "editor/text/blocks.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kNoByte = 0xFF;   // the line-feed byte when no line feed follows a CR
constexpr uint8_t kToggleOn = 0x80; // in the count byte of a toggle's on string
constexpr int kFallbackMargin = 70; // for a header that does not fit the right margin
constexpr int kHeaderExtra = 6;     // the blank and the page number field
constexpr int kToggles = 6;
constexpr int kSwitches = 6;

bool has(const Editor& ed, uint8_t flag) {
    return (ed.print.options.print_flags & flag) != 0;
}

// The print goes on: the printer has not failed and the user has not ended it.
bool printing(const PrintState& p) {
    return !p.printer_failed && !p.print_abandoned;
}

// While the printer takes nothing, the keys typed are answered as at a line end, but at once:
// ESC ends the print, any other key is dropped.
void answer_key_while_waiting(Editor& ed) {
    if (const auto key = take_key(ed); key && *key == kEsc) ed.print.print_abandoned = true;
}

// Sends what is buffered.
void flush_printer(Editor& ed) {
    PrintState& p = ed.print;
    size_t done = 0;
    while (done < p.buffered && printing(p)) {
        const long n = ed.sys.printer_write(p.out_buffer + done, p.buffered - done);
        if (n < 0) {
            p.printer_failed = true;
            break;
        }
        done += size_t(n);
        if (done < p.buffered) answer_key_while_waiting(ed);
    }
    p.buffered = 0;
}

// The end of the print: a printer command is given the time to read what it was sent.
void drain_printer(Editor& ed) {
    PrintState& p = ed.print;
    while (printing(p)) {
        const int drained = ed.sys.printer_drain();
        if (drained > 0) return;
        if (drained < 0)
            p.printer_failed = true;
        else
            answer_key_while_waiting(ed);
    }
}

// A printer string: its count of bytes, never more than its slots hold.
template <int N> void send_string(Editor& ed, const ByteString<N>& s, uint8_t count) {
    if (count > N) count = N;
    for (int i = 0; i < count; ++i) raw_output(ed, s.bytes[i]);
}

uint8_t& toggle_count(Editor& ed, int toggle) {
    return ed.cfg.printer.toggles[toggle].on.count;
}

// Every toggle that is on is switched off on the printer; its state bit is cleared in any case.
void toggles_off(Editor& ed) {
    for (int i = 0; i < kToggles; ++i) {
        uint8_t& count = toggle_count(ed, i);
        if ((count & kToggleOn) == 0) continue;
        count = uint8_t(count & ~kToggleOn);
        const ByteString<7>& off = ed.cfg.printer.toggles[i].off;
        send_string(ed, off, off.count);
    }
}

// The header line: it ends with the page number field at the right-margin column.
void print_header_line(Editor& ed) {
    const PrintOptions& o = ed.print.options;
    const int length = o.header_length;
    int blanks = ed.active.right_margin - (length + kHeaderExtra);
    if (blanks < 0) blanks = kFallbackMargin - (length + kHeaderExtra);
    for (int i = 0; i < blanks; ++i) print_character(ed, ' ');
    for (int i = 0; i < length; ++i)
        print_character(ed, ed.prompt.prompt_buffer[o.header_offset + i]);
    print_character(ed, ' ');
    uint8_t number[5];
    format_number(uint8_t(ed.print.page_counter + ed.print.renumber_offset), number); // mod 256
    for (const uint8_t digit : number) print_character(ed, digit);
    print_character(ed, kCR);
    print_character(ed, kLF);
    print_character(ed, kLF);
}

// Starts the next page of the copy; false when the copy ends here instead (ESC at the pause,
// the last page to print done, page 255 passed, or a failed printer).
bool start_new_page(Editor& ed) {
    PrintState& p = ed.print;
    const PrintOptions& o = p.options;
    if (p.page_counter != 0) print_character(ed, kFormFeed);
    if (!printing(p)) return false;
    if (has(ed, print_pause)) {
        flush_printer(ed); // the page is out before the user is asked for the next one
        if (!printing(p) || read_prefixed_key(ed, "Rdy") == kEsc) return false;
    }
    p.page_counter = uint8_t(p.page_counter + 1);
    if (p.page_counter == 0) return false; // wrapped after page 255
    const int last_page = o.start_page + o.page_count - 1;
    if (last_page > 255 || last_page < p.page_counter) return false;
    if (p.page_counter >= o.start_page) p.options.print_flags &= uint8_t(~print_suppress);
    if (has(ed, print_header)) print_header_line(ed);
    if (!has(ed, print_suppress)) raw_output(ed, kLF); // the blank first line of the page
    p.lines_left = ed.live_page_length;
    return true;
}

// Mode W leaves out lines that begin with a full stop, their line ends included.
bool passes_dot_rule(PrintState& p, uint8_t c) {
    switch (p.dot_state) {
    case DotState::line_start:
        if (c == '.') {
            p.dot_state = DotState::inside_dot_line;
            return false;
        }
        if (c != kCR) p.dot_state = DotState::normal;
        return true;
    case DotState::normal:
        if (c == kCR) p.dot_state = DotState::line_start;
        return true;
    case DotState::inside_dot_line:
        if (c == kCR) p.dot_state = DotState::line_start;
        return false;
    }
    return true;
}

// The characters from `first` to `last`. True at the end of the range (or on ESC at a line
// end), false when a page start ended the copy or the printer failed.
bool print_range(Editor& ed, uint16_t first, uint16_t last) {
    PrintState& p = ed.print;
    const bool document = ed.active.file_mode == 'W';
    const uint8_t marker = ed.cfg.block_marker_code;
    ExpandedReader reader{first};
    while (reader.pending || reader.position <= last) {
        if (!printing(p)) return false;
        const uint8_t c = read_expanded(ed, reader).character;
        if (document && !passes_dot_rule(p, c)) continue;
        if (c == kCR) {
            print_character(ed, kCR);
            if (const auto key = take_key(ed); key && *key == kEsc) {
                p.options.copies = 1; // this copy is the last
                return true;
            }
            if (ed.live_page_length == 0) {
                print_character(ed, ed.print_lf_byte);
            } else {
                p.lines_left = uint8_t(p.lines_left - 1);
                if (p.lines_left != 0) {
                    print_character(ed, ed.print_lf_byte);
                } else if (!start_new_page(ed)) {
                    return false; // its form feed took the place of the line feed
                }
            }
        } else if (has(ed, print_filter) && c < 0x20 && c != kLF && c != marker &&
                   c != kPlaceMarker) {
            print_character(ed, '^');
            print_character(ed, uint8_t(c + 0x40));
        } else {
            print_character(ed, c);
        }
    }
    return true;
}

void print_copy(Editor& ed, uint16_t first, uint16_t last) {
    PrintState& p = ed.print;
    if (has(ed, print_start_given)) p.options.print_flags |= print_suppress;
    p.page_counter = 0;
    p.dot_state = DotState::line_start;
    const bool paged = ed.live_page_length != 0;
    if ((!paged || start_new_page(ed)) && print_range(ed, first, last)) {
        print_character(ed, kCR);
        print_character(ed, paged ? kFormFeed : kLF);
    }
    toggles_off(ed);
}

// The bytes to print, now that the whole text lies after the cursor: false when there are
// none (error 7 when the block was asked for and is not marked).
bool find_range(Editor& ed, uint16_t& first, uint16_t& last) {
    const FileState& f = ed.active;
    if (has(ed, print_block)) {
        const BlockLocation b = locate_block(ed);
        if (!b.both()) {
            set_error(ed, error_general);
            return false;
        }
        if (b.second == b.first + 1) return false;
        first = uint16_t(b.first + 1);
        last = uint16_t(b.second - 1);
        return true;
    }
    if (f.after_start > f.text_end) return false;
    first = f.after_start;
    last = f.text_end;
    return true;
}

} // namespace

void raw_output(Editor& ed, uint8_t b) {
    PrintState& p = ed.print;
    if (!printing(p)) return;
    p.out_buffer[p.buffered++] = b;
    if (p.buffered == kPrintBufferSize) flush_printer(ed);
}

void print_character(Editor& ed, uint8_t b) {
    if (b == kNoByte || has(ed, print_suppress)) return;
    if (b >= 0x20) {
        raw_output(ed, b);
        return;
    }
    if (b == ed.cfg.block_marker_code || b == kPlaceMarker) return;
    PrinterInstall& printer = ed.cfg.printer;
    for (int i = 0; i < kToggles; ++i) {
        if (printer.toggle_codes[i] != b) continue;
        uint8_t& count = toggle_count(ed, i);
        const uint8_t on_length = uint8_t(count & ~kToggleOn);
        if ((count & kToggleOn) == 0) {
            count = uint8_t(count | kToggleOn);
            send_string(ed, printer.toggles[i].on, on_length);
        } else {
            count = on_length;
            send_string(ed, printer.toggles[i].off, printer.toggles[i].off.count);
        }
        return;
    }
    for (int i = 0; i < kSwitches; ++i) {
        if (printer.switch_codes[i] != b) continue;
        send_string(ed, printer.switch_string[i], printer.switch_string[i].count);
        return;
    }
    raw_output(ed, b);
}

void print_text(Editor& ed) {
    if (!ed.sys.open_printer()) {
        set_error(ed, error_io);
        return;
    }
    PrintState& p = ed.print;
    const PrintOptions& o = p.options;
    p.printer_failed = false;
    p.print_abandoned = false;
    p.buffered = 0;
    show_working_message(ed);
    send_string(ed, ed.cfg.printer.printer_init, ed.cfg.printer.printer_init.count);

    FileState& f = ed.active;
    const uint16_t cursor = f.after_start;
    move_cursor_back_to(ed, f.text_start);
    p.renumber_offset = o.renumber != 0 ? uint8_t(o.renumber - o.start_page) : 0; // mod 256

    uint16_t first = 0, last = 0;
    if (find_range(ed, first, last)) {
        do print_copy(ed, first, last);
        while (printing(p) && --p.options.copies != 0);
        send_string(ed, ed.cfg.printer.printer_uninit, ed.cfg.printer.printer_uninit.count);
    }

    flush_printer(ed);
    drain_printer(ed);
    const bool closed = ed.sys.close_printer();
    if (!p.print_abandoned && (p.printer_failed || !closed) && ed.error == error_none) {
        set_error(ed, error_io);
        // Keys typed while the print ran were for the print, as at its line ends: none of them
        // answers the message before it is seen.
        while (take_key(ed)) {
        }
    }
    move_cursor_forward_to(ed, uint16_t(cursor - 1));
    redraw_top_line(ed);
}

} // namespace jex
