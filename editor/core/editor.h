// The editor's whole state: plain members grouped by subsystem, the two FileState records and
// the pending ErrorCode. Every operation of the editor is a function that takes the Editor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/settings_block.h"
#include "platform/platform.h"

namespace jex {

struct Editor;

// A command of a CommandTable; the key that chose it is in Editor::key.
using Command = void (*)(Editor&);

struct CommandEntry {
    uint8_t key;
    Command command;
};

struct CommandTable {
    uint8_t count = 0;
    Command default_command = nullptr;
    const CommandEntry* entries = nullptr;
    // By key, one more than the index of its last entry (the one that counts); 0 where it has
    // none, so that its default command counts. Made with the table: a lookup reads one byte.
    std::array<uint8_t, 256> last_entry{};

    constexpr CommandTable() = default;
    constexpr CommandTable(uint8_t n, Command default_for_others, const CommandEntry* table)
        : count(n), default_command(default_for_others), entries(table) {
        for (int i = 0; i < n; ++i) last_entry[entries[i].key] = uint8_t(i + 1);
    }
};

enum ErrorCode : uint8_t {
    error_none = 0,
    error_out_of_memory = 1,
    error_invalid_key = 2,
    error_io = 3,
    error_not_found = 4,
    error_general = 7,
    error_syntax = 8,
    error_cannot_reformat = 9,
    error_silent_redraw = 10,
};

enum RedrawLevel : uint8_t {
    redraw_none = 0,
    redraw_line = 1,
    redraw_rest = 2,
    redraw_all = 0xFF,
};

// Thrown by ^U in a line input; caught by the command loop, which restarts at its top.
struct AbortToCommandLevel {};

constexpr uint32_t kTextSegmentBytes = 65536;
constexpr size_t kIoBufferSize = 16384;
constexpr int kTypeAheadSize = 30;
constexpr int kPromptBufferSize = 128;
constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kPlaceMarker = 0x1A;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kDel = 0x7F;       // the DEL character
constexpr uint8_t kPackedBit = 0x80; // a stored byte with it set is a character and a space
// Extended KeyCodes: scan code + 80h.
constexpr uint8_t kHome = 0xC7;
constexpr uint8_t kUp = 0xC8;
constexpr uint8_t kPgUp = 0xC9;
constexpr uint8_t kLeft = 0xCB;
constexpr uint8_t kRight = 0xCD;
constexpr uint8_t kEnd = 0xCF;
constexpr uint8_t kDown = 0xD0;
constexpr uint8_t kPgDn = 0xD1;
constexpr uint8_t kDelKey = 0xD3;
constexpr uint8_t kForeignKey = 0x80; // a character typed from outside ASCII: nothing takes it
// Alt with a letter: the letter key's scan code + 80h.
constexpr uint8_t kAltT = 0x94;
constexpr uint8_t kAltS = 0x9F;
constexpr uint8_t kAltD = 0xA0;
constexpr uint8_t kAltF = 0xA1;
// A paste from the terminal: its bytes are read with read_paste (editor/core/keyboard.h).
constexpr uint8_t kPasteKey = uint8_t(kPasteScanCode + 0x80);

// A text's file as JEX last saw it, when it loaded the text from it or saved the whole text
// under its name.
struct DiskRecord {
    std::string name;      // the name it was seen under; empty: none (an unnamed text)
    FileIdentity identity; // absent: no file had the name (a new text)
    bool unread = false;   // a file was there but could not be read
};

// The text that the last line deletion removed (^Y, ^QY, ^Q Del): where it lies in the free
// area, and a fingerprint of its bytes that tells whether they are still intact there.
struct DeletedLine {
    uint16_t start = 0;
    uint16_t length = 0; // 0: nothing to bring back
    uint64_t fingerprint = 0;
};

// One of the text buffer's offsets (text_start, text_end, before_end, after_start). Anything may
// read it as a uint16_t; only the buffer's own code in text_buffer.cpp changes it, so that no
// other file moves the gap behind the buffer's back. A whole FileState is still created, moved
// and exchanged (Alt-F) as one record.
class BufferOffset {
  public:
    constexpr explicit BufferOffset(uint16_t value) : value_(value) {}
    BufferOffset(const BufferOffset&) = default;
    constexpr operator uint16_t() const { return value_; }

  private:
    friend struct FileState;
    friend struct TextBufferOwner; // text_buffer.cpp
    BufferOffset& operator=(const BufferOffset&) = default;
    uint16_t value_;
};

// Everything that belongs to one text; Alt-F exchanges the active and the other record.
struct FileState {
    std::string file_name; // empty: the text has no name; kept whole, never cut
    bool lf_text = true;   // line ends are written as a bare LF (see the file loader)
    // The text's mode letter: W, A or N. Each text has its own; a new one starts with the
    // configured default_file_mode, which stays as configured.
    uint8_t file_mode = 'A';
    uint8_t loaded_to_end = kNo;
    uint8_t double_spacing = kNo;
    uint8_t variable_tabs_on = kNo;
    uint8_t hard_cr_display = kNo;
    uint8_t left_margin = 1; // the live margins
    uint8_t right_margin = 1;
    uint8_t held_left_margin = 1; // margin release
    uint8_t held_right_margin = 1;
    // Cursor state.
    uint8_t cursor_screen_col = 1;
    uint8_t cursor_row = 1;
    uint8_t horizontal_shift = 0;
    uint8_t cursor_col = 1;
    uint16_t line_number = 1;
    // The TextBuffer: text_storage and its 16-bit offsets (text_buffer.h changes them).
    TextMemory memory;
    uint32_t buffer_size = 0; // bytes of text_storage, a multiple of 16
    BufferOffset text_start{3};
    BufferOffset text_end{0};
    BufferOffset before_end{2};
    BufferOffset after_start{0};
    DeletedLine deleted_line;

    // The text differs from its file: changed since it was loaded or last saved whole under
    // its name.
    bool text_changed = false;
    // JEX itself changed bytes of the file on the way in (8-bit or control bytes, a line split
    // at column 255): saving over the file it came from asks first.
    bool changed_by_jex = false;
    // The file as it was when the text was loaded from it or last saved whole under its name:
    // a save over a file that is no longer the same asks first.
    DiskRecord disk;
    // The user has been told that a line of this text was split at column 255.
    bool line_split_told = false;

    uint8_t* text() { return memory.bytes.get(); }
    const uint8_t* text() const { return memory.bytes.get(); }
};

// The spare copy of the file record that the file commands keep while they name a file only
// for the moment (^KE, ^KR, ^KW) or may have to undo a new name (^KN, ^KL): the name, the mode
// letter and the settings that follow from the mode (as apply_file_mode left them), so that a
// mode letter typed for the moment goes back with all that follows from it.
struct SavedFileRecord {
    std::string file_name;
    uint8_t file_mode = 'A';
    uint8_t backup_on_save = kNo;
    uint8_t left_margin = 1, right_margin = 1;
    uint8_t held_left_margin = 1, held_right_margin = 1;
    uint8_t variable_tabs_on = kNo, hard_cr_display = kNo;
};

struct KeyboardState {
    uint8_t type_ahead_count = 0;
    uint8_t type_ahead[kTypeAheadSize] = {};
    bool type_ahead_full = false;
    bool idle_refresh_allowed = false;
    // The paste key was taken and its bytes are not read to their end: the next poll drops
    // them, so that the keys typed behind the paste come.
    bool paste_unread = false;
};

struct DisplayState {
    uint8_t* video = nullptr; // the adapter's video memory (IBM display)
    // Where the stores into `video` are marked for the adapter; set with `video`.
    VideoWrites* video_writes = nullptr;
    uint16_t output_offset = 0;
    uint16_t cursor_offset = 0;
    uint8_t current_attribute = 0x07;
    uint8_t columns_left = 81; // terminal
    uint8_t addressed_row = 0; // terminal
    bool output_suppressed = false;
    uint8_t bottom_row = 24;
    bool window_split = false;
};

struct RedrawState {
    uint8_t redraw_level = redraw_none;
    bool line_redraw_pending = false;
    bool full_redraw_pending = false;
    bool shift_settled = true;
    uint16_t page_number = 1;
    uint16_t page_line = 1;
    // The page, line and column fields as the status line shows them (5 characters each), so
    // that only the characters that changed are written again; not known after the status
    // line or the screen was redrawn or cleared.
    uint8_t status_numbers_shown[15] = {};
    bool status_numbers_known = false;
    // The page, line and column each shown field was formatted from (when known).
    uint16_t status_values_shown[3] = {};
};

struct PromptState {
    uint8_t prompt_buffer[kPromptBufferSize] = {};
    uint8_t input_limit = 66;
    // What waits for a key: a prompt on the message row and the length of the answer typed so
    // far, or an error message until ESC or a blank; and a screen drawn over the window (help,
    // memory report, listing, zap, the Chg question), with the function that draws it again and
    // the help page shown (its prefix key, 0 for the main screen). A new terminal size repaints
    // the screen, and then they are shown again. The command loop forgets them all before it
    // takes the next command key.
    const char* open_prompt = nullptr;
    int open_answer_length = 0;
    bool open_error = false;
    // The text of a notice shown in the form of an error message (show_notice); empty while
    // the message is that of the pending error code.
    char open_notice[48] = {};
    void (*open_screen)(Editor& ed) = nullptr;
    uint8_t open_help_page = 0;
};

// Output suppression switches of quiet playback, reform and replace-all.
struct OutputSwitchState {
    bool held_output_state = false;
    bool forced_output_state = false;
};

// Find and replace: kept for the whole run and shared by both texts.
constexpr int kFindStringMax = 65;
struct FindState {
    uint8_t find_length = 0;
    uint8_t find_string[kFindStringMax] = {};
    uint8_t change_length = 0;
    uint8_t change_string[kFindStringMax] = {};
    bool replace_mode = false; // on after a change string was read, off after a find string
    bool ignore_case = false;  // the find string began with wildcard_char
    bool ask_each = true;      // off after the answer * (replace all)
    bool output_held = false;  // the answer * holds the screen output until the loop ends
};

struct MacroState {
    uint8_t current_macro[kMacroMaxLength + 1] = {0xFF};
    bool macro_playing = false;
    int play_position = 0;
    uint8_t repeat_count = 0;
    uint8_t insert_at_start = kNo;
    bool label_fetch = false;
    uint8_t store_flag_letter = 0;
    // The last key fetched was a macro byte (even the last one, delivered after playback
    // ended): an ESC digit from a macro is a label.
    bool key_from_macro = false;
};

// Printing: the options of the running ^KP and the print engine's state.
enum PrintFlag : uint8_t {
    print_no_pagination = 0x01, // options that need pages are refused
    print_header = 0x02,
    print_filter = 0x04,
    print_pause = 0x08,
    print_block = 0x10,
    print_suppress = 0x20, // output is thrown away (pages being skipped)
    print_start_given = 0x40,
};
struct PrintOptions {
    uint8_t print_flags = 0;
    uint8_t start_page = 1;
    uint8_t page_count = 255;
    uint8_t renumber = 0; // 0: none
    uint8_t copies = 1;
    uint8_t header_offset = 0; // the header text: prompt_buffer from here, header_length bytes
    uint8_t header_length = 0;
};
enum class DotState : uint8_t { line_start, normal, inside_dot_line };
constexpr int kPrintBufferSize = 512;
struct PrintState {
    PrintOptions options;
    int scan_position = 0; // the option scanner's place in the answer
    uint8_t page_counter = 0;
    uint8_t lines_left = 0;
    uint8_t renumber_offset = 0;
    DotState dot_state = DotState::line_start;
    bool printer_failed = false; // a write failed: the print ends, nothing more is sent
    uint16_t buffered = 0;       // bytes waiting in out_buffer for the printer
    uint8_t out_buffer[kPrintBufferSize] = {};
    // ESC while the printer took no bytes: the print ends at once, nothing more is sent.
    bool print_abandoned = false;
};

// The cursor's column as last counted (column_of_cursor) and the stored bytes it was counted
// over: `length` bytes from `start`, a line start, up to the cursor. The column depends on those
// bytes alone (and the tab spacing), so a later count may go on from the end of them whenever
// they are still there unchanged, after a CR, before the cursor: that is checked at each count,
// and nothing else needs to invalidate it.
constexpr int kColumnCacheBytes = 256;
struct ColumnCache {
    bool known = false;
    uint8_t tab_spacing = 0;
    uint16_t start = 0;
    uint16_t length = 0;
    unsigned count = 0; // columns before the cursor
    uint8_t bytes[kColumnCacheBytes] = {};
};

// The terminal device's window rows as last drawn, each in one console write: a row drawn
// again from the same line sends the same bytes without working them out (with fast scroll
// off, a window that scrolls is drawn again whole, each line a row higher or lower than it
// was). A row's bytes after its cursor address depend on the stored bytes of its line, up to
// and with its CR, on whether that CR is the text's upper boundary byte, on `settings` and on
// the row's columns alone; all are kept with them and compared at each use, so nothing needs
// to invalidate them.
constexpr int kDrawnLineBytes = 256; // longer lines are not kept
constexpr int kDrawnRowBytes = 264;  // a row's cells, the hard-return mark, the clear string
struct DrawnRowSettings {
    uint8_t horizontal_shift = 0;
    uint8_t screen_columns = 0;
    uint8_t tab_spacing = 0;
    uint8_t hard_cr_display = 0;
    uint8_t clear_count = 0;
    uint8_t unused[3] = {};
    uint8_t clear[4] = {}; // the clear-to-end-of-line string
};
static_assert(sizeof(DrawnRowSettings) == 12, "compared as bytes: no padding");
struct DrawnRow {
    DrawnRowSettings settings;
    // The row's columns (one less on the terminal's last window row) the bytes hold for: a row
    // whose line ended inside it is drawn alike in every row with more columns than it drew.
    uint8_t least_limit = 0, most_limit = 0;
    bool text_end = false;
    uint16_t line_size = 0; // 0: nothing kept
    uint16_t sent_size = 0;
    uint8_t line[kDrawnLineBytes];
    uint8_t sent[kDrawnRowBytes]; // after the row's cursor address
};
struct DrawnRows {
    // The rows kept: the one of each window row (from 1) at its index in `at_row`, and a spare
    // one, which holds what a row had before it was drawn last. Made for the window's size.
    std::vector<DrawnRow> kept;
    std::vector<uint16_t> at_row;
    uint16_t spare = 0;
};

struct Editor {
    Editor(Platform& platform, SettingsImage& settings_image);

    Platform& sys;
    SettingsImage& settings;
    ConfigBlock& cfg;   // settings.config
    ScreenCodes& codes; // settings.screen

    // Command loop.
    uint8_t key = 0; // the key that chose the running command
    ErrorCode error = error_none;
    std::vector<CommandEntry> main_table_entries; // start-up's mutable copy of the main table
    CommandTable main_table{};
    // The tables the prefix commands look their second key up in.
    const CommandTable* q_table;
    const CommandTable* o_table;
    const CommandTable* k_table;
    const CommandTable* esc_table;
    const CommandTable* alt_table;

    // Start-up.
    uint8_t live_page_length = 56;
    uint8_t print_lf_byte = 0x0A; // 0Ah, or FFh for none
    bool separator[256] = {};     // CR, block marker, place marker, space, TAB

    // Files.
    FileState active;
    FileState other;
    bool second_file_active = false;
    uint8_t backup_on_save = kNo;
    std::vector<uint8_t> io_buffer;
    uint16_t saved_position = 0;
    SavedFileRecord saved_file_record;
    uint16_t saved_cursor = 0; // after_start while ^KS or ^KW has the cursor at the top
    // A line was split at column 255 for the first time in the active text; the command loop
    // says so before it takes the next key (the split may happen deep inside a command or a
    // redraw, where a message cannot be shown).
    bool line_split_notice_due = false;

    KeyboardState keyboard;
    DisplayState display;
    RedrawState redraw;
    PromptState prompt;
    OutputSwitchState output;
    FindState find;
    MacroState macro;
    PrintState print;
    ColumnCache column_cache;
    DrawnRows drawn_rows; // terminal device
    uint8_t scratch_line[128] = {};
};

} // namespace jex
