// What JEX and JEXSETUP need of the system, in the terms the editor uses: the DOS console,
// the IBM video adapter, files, text memory, the clock, the printer and the shell.
// platform/posix implements it for a POSIX terminal; tests/support has the test platform.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jex {

// The longest name of one directory entry, in bytes.
constexpr size_t kNameMax = 255;

// Video memory of the emulated adapter: a whole 64 KB segment, so that any 16-bit cell offset
// the editor computes stays inside it. Cell (row, col) is at 2 * (row * columns + col).
constexpr size_t kVideoMemorySize = 65536;

// The parts of the video memory stored into since the display last showed it: one bit for each
// kBytes bytes (bit i of word w: bytes 64 * kBytes * w + kBytes * i on). Every store into the
// video memory other than the adapter's own (its scrolls, mode sets and resizes) marks what it
// stored, so that the display need look only at the marked parts; showing the video memory
// clears the marks. A store left unmarked may never be shown.
struct VideoWrites {
    static constexpr size_t kBytes = 32;
    static constexpr size_t kWords = kVideoMemorySize / kBytes / 64;
    uint64_t words[kWords] = {};

    // The bytes at 16-bit offsets `offset` and `offset` + 1 (a cell; the pair wraps at the
    // segment's end as the stores do).
    void mark_cell(uint16_t offset) {
        mark_byte(offset);
        mark_byte(uint16_t(offset + 1));
    }
    // The `count` bytes from `from` on, within the segment (from + count <= kVideoMemorySize).
    void mark_bytes(size_t from, size_t count) {
        if (count == 0) return;
        const size_t first = from / kBytes, last = (from + count - 1) / kBytes;
        if (first / 64 == last / 64) { // most stores: within one word
            words[first / 64] |= ((uint64_t(2) << (last - first)) - 1) << first % 64;
            return;
        }
        for (size_t w = first / 64; w <= last / 64; ++w) {
            const size_t lo = w == first / 64 ? first % 64 : 0;
            const size_t hi = w == last / 64 ? last % 64 : 63;
            words[w] |= (~uint64_t(0) >> (63 - hi)) & (~uint64_t(0) << lo);
        }
    }
    void mark_all() {
        for (uint64_t& w : words) w = ~uint64_t(0);
    }
    void clear() {
        for (uint64_t& w : words) w = 0;
    }
    bool marked(size_t byte) const {
        return ((words[byte / (64 * kBytes)] >> (byte / kBytes % 64)) & 1) != 0;
    }
    // The first mark from mark `from` on (mark i: the bytes from kBytes * i on), or `end`.
    size_t next_marked(size_t from, size_t end) const {
        size_t w = from / 64;
        if (w >= kWords) return end;
        uint64_t bits = words[w] & (~uint64_t(0) << (from % 64));
        while (bits == 0) {
            if (++w >= kWords || 64 * w >= end) return end;
            bits = words[w];
        }
        const size_t found = 64 * w + size_t(std::countr_zero(bits));
        return found < end ? found : end;
    }

  private:
    void mark_byte(uint16_t at) { words[at / (64 * kBytes)] |= uint64_t(1) << (at / kBytes % 64); }
};

struct VideoMode {
    uint8_t mode;    // 3 colour text, 7 monochrome
    uint8_t columns; // at most 255
    uint8_t rows;    // rows the display shows
};

struct DateTime {
    int year, month, day; // month 1..12, day 1..31
    int weekday;          // 0 Sunday
    int hour, minute, second, hundredths;
};

// What identifies a file's contents on disk, symbolic links followed. Two looks at a name
// that give the same identity saw the same file, unchanged in between; anything else (another
// size or modification time, another file put in its place, the file gone, a look that failed)
// means it may have changed.
struct FileIdentity {
    enum class Presence : uint8_t {
        absent,  // no file has the name
        present, // the fields below describe it
        unknown, // the name could not be looked up (a directory that may not be searched)
    };
    Presence presence = Presence::absent;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modified_seconds = 0;
    int64_t modified_nanoseconds = 0;

    bool same_as(const FileIdentity& o) const {
        if (presence != o.presence || presence == Presence::unknown) return false;
        return presence == Presence::absent ||
               (device == o.device && inode == o.inode && size == o.size &&
                modified_seconds == o.modified_seconds &&
                modified_nanoseconds == o.modified_nanoseconds);
    }
};

// The scan code that announces a paste among the keys: no key of the IBM keyboard has it.
constexpr uint8_t kPasteScanCode = 0x02;

// What a file name stands for (symbolic links followed).
enum class FileKind : uint8_t {
    none,      // nothing by that name, or it cannot be looked at
    regular,   // a file that can be read and saved
    directory, // a directory
    other,     // a device, a FIFO, a socket: never read or written as a text
};

struct TextMemory {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0; // a multiple of 16; 0 when nothing could be had
};

class Platform {
  public:
    virtual ~Platform() = default;

    // Keyboard, as the DOS direct console functions deliver it: a 00h byte announces an
    // extended key whose scan code is the next byte. A character typed from outside ASCII
    // comes as the one extended key 00h 00h.
    virtual bool console_poll(uint8_t& byte) = 0; // 06h: never waits
    virtual uint8_t console_read() = 0;           // 07h: waits for the byte
    // Text pasted into the terminal comes among the keys as 00h and kPasteScanCode, and its
    // bytes, as they came, are read here in pieces of at most `count`: 0 when the paste has
    // ended. Keys typed after a paste come once it has been read to its end; one still unread
    // when the editor waits for input is dropped.
    virtual long read_paste(uint8_t* bytes, size_t count) = 0;
    // The editor is about to wait: show the display, then block until input is ready or
    // `timeout_ms` passed (negative: no limit). Returns whether input is ready.
    virtual bool wait_for_input(int timeout_ms) = 0;
    // The terminal changed its size since the last call (SIGWINCH).
    virtual bool take_resize() = 0;
    // The session is ending under the editor: SIGHUP, SIGTERM or another signal that ends a
    // process arrived, or the terminal is gone (its input ended). Once true it stays true;
    // waits then return at once, so that the editor can save what it holds and end.
    virtual bool take_hangup() = 0;

    // Console output (06h): terminal bytes and the bell.
    virtual void console_write(const uint8_t* bytes, size_t count) = 0;

    // Video BIOS and video memory of the IBM display.
    virtual VideoMode get_video_mode() = 0; // 10h/0Fh (+ rows)
    virtual uint8_t* video_memory() = 0;    // kVideoMemorySize bytes
    // Where stores into the video memory are marked (see VideoWrites); never null.
    virtual VideoWrites* video_writes() = 0;
    virtual void set_cursor_position(uint8_t row, uint8_t col) = 0; // 10h/02h
    virtual void scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                           uint8_t attribute) = 0; // 10h/06h, one line
    virtual void scroll_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                             uint8_t attribute) = 0;                        // 10h/07h, one line
    virtual void set_video_mode(uint8_t mode) = 0;                          // 10h/00h
    virtual void set_cursor_type(uint8_t start_line, uint8_t end_line) = 0; // 10h/01h
    // 10h/11h/12h: the 8x8 font, 43 rows. False when the terminal has fewer rows.
    virtual bool load_8x8_font() = 0;
    // Show the video memory now (also done by wait_for_input).
    virtual void flush_display() = 0;

    // Terminal modes: raw mode at start, restored on every way out.
    virtual void enter_editor_mode(bool ibm_display) = 0;
    virtual void leave_editor_mode() = 0;

    // Text memory: a block of at most `wanted` bytes (65,536), or the largest available.
    virtual TextMemory allocate_text(uint32_t wanted) = 0;

    // Files. Handles are small non-negative integers; -1 is failure.
    virtual FileKind file_kind(const std::string& name) = 0; // opens nothing
    // Only a regular file is opened, and opening never waits (a FIFO is refused).
    virtual int open_read(const std::string& name) = 0;
    virtual long read(int handle, uint8_t* bytes, size_t count) = 0; // -1 error
    virtual void close(int handle) = 0;
    virtual bool remove_file(const std::string& name) = 0;
    // The identity of the file a name stands for now.
    virtual FileIdentity file_identity(const std::string& name) = 0;
    // Regular files of a directory, by name; nullopt when the directory cannot be read.
    virtual std::optional<std::vector<std::string>> list_directory(const std::string& dir) = 0;
    // Saving: the bytes go to a temporary file beside the target; commit_save flushes it and
    // puts it in place (the old file becoming `backup` first when one is given), or abandons
    // everything and leaves the old file as it was.
    virtual int create_for_save(const std::string& name) = 0;
    virtual long write(int handle, const uint8_t* bytes, size_t count) = 0; // -1 error
    virtual bool commit_save(int handle, const std::string* backup) = 0;
    // The file a save under `name` replaces: symbolic links followed, link by link, to the
    // file they point to (which need not exist yet).
    virtual std::string save_target(const std::string& name) = 0;
    virtual void abandon_save(int handle) = 0;
    // A new file, never one that exists (nor a link): created readable and writable by its
    // owner only and written in place; commit_save (without a backup) flushes and closes it,
    // abandon_save removes it. -1 when the name is taken or the file cannot be made.
    virtual int create_exclusive(const std::string& name) = 0;
    // Where an emergency file goes when neither its text's own directory nor the start
    // directory takes it, in the order tried: the user's home directory, then the directory
    // for temporary files.
    virtual std::vector<std::string> emergency_directories() = 0;

    // Date and time (local).
    virtual DateTime now() = 0;
    // A timed pause of `milliseconds`.
    virtual void pause(int milliseconds) = 0;

    // Printer byte stream. open_printer returns false when it cannot be opened or started.
    virtual bool open_printer() = 0;
    // Sends bytes to the printer: the count it took, or -1 when it failed. While the printer
    // takes none, the keyboard is watched: a key typed (or the session ending, or a stop)
    // returns the count taken so far, for the editor to answer before it sends the rest.
    virtual long printer_write(const uint8_t* bytes, size_t count) = 0;
    // Waits, with the keyboard watched as printer_write does, until a printer command has read
    // every byte sent: 1 when it has (or the printer is not a command), 0 when the editor was
    // called first, -1 when it failed (it read nothing for the time-out).
    virtual int printer_drain() = 0;
    // Ends the print; false when the printer failed. A printer that was still owed bytes (the
    // editor gave up on them) is stopped.
    virtual bool close_printer() = 0;

    // Runs the user's shell with the terminal in its normal mode; false when it could not start.
    virtual bool run_shell() = 0;

    // Ends the process (the terminal restored first).
    [[noreturn]] virtual void exit_process(int code) = 0;
};

} // namespace jex
