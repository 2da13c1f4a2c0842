// Loading and saving through the I/O buffer: the byte rules of modes N, A and W, bare LF line
// ends, memory full against complete, and the text left alone after a failure.
#include <gtest/gtest.h>

#include <string>

#include "editor/files/file_io.h"
#include "editor/text/text_buffer.h"
#include "tests/support/raw_text.h"
#include "tests/support/test_platform.h"

namespace jex {
namespace {

using test::raw_after;
using test::raw_before;
using test::set_raw_text;

// A test platform whose writes fail once `writes_left` bytes have been written.
struct FailingWrites : test::TestPlatform {
    // Zero until SetUp raises it, so without that step any write of one byte or more would fail. A
    // test that wants a failure lowers it after its own files are in place.
    long writes_left = 0;
    long write(int handle, const uint8_t* bytes, size_t count) override {
        // A write larger than the remaining budget is refused whole: nothing reaches the file and
        // the budget stays as it was, so there are no partial writes.
        if (long(count) > writes_left) return -1;
        writes_left -= long(count);
        return TestPlatform::write(handle, bytes, count);
    }
};

// Calls the load and save functions directly on an Editor, without a command or key loop, so what
// they depend on (file name, mode, error, backup flag) is set by hand in the fixture or the test.
struct FileIo : ::testing::Test {
    FailingWrites platform;
    SettingsImage settings = shipped_settings();
    // Built from the two members above, which therefore have to be declared first: members are
    // initialized in order of declaration.
    Editor ed{platform, settings};

    void SetUp() override {
        // About a billion bytes, far more than these tests write, so writes succeed unless a test
        // sets a smaller budget.
        platform.writes_left = 1 << 30;
        ed.active.file_name = "file.txt";
    }

    // Reads `bytes` from a file into an empty text in `mode`; returns the stored bytes.
    std::string load(const std::string& bytes, char mode) {
        platform.write_file("file.txt", bytes);
        ed.active.file_mode = uint8_t(mode);
        set_raw_text(ed, "");
        // Cleared so that the error a caller checks afterwards comes from this read and not from
        // an earlier case.
        ed.error = error_none;
        read_file_at_cursor(ed);
        // The file goes in after the cursor, which stays at the start; the result is therefore
        // read from the bytes after it.
        EXPECT_EQ(raw_before(ed), "");
        return raw_after(ed);
    }

    // Saves the stored bytes `raw` in `mode`; returns the file's bytes.
    std::string save(const std::string& raw, char mode) {
        ed.active.file_mode = uint8_t(mode);
        set_raw_text(ed, "", raw);
        // The whole text lies after the cursor, so the range from after_start with count_after
        // bytes covers all of it.
        EXPECT_TRUE(save_range(ed, ed.active.after_start, count_after(ed)));
        return platform.read_file("file.txt");
    }
};

TEST_F(FileIo, LoadingByteRules) {
    struct Case {
        const char* what;
        char mode;
        std::string file;
        std::string stored;
    };
    // A blank after a printable character is stored as bit 7 of that character: "a " (61h 20h)
    // becomes E1h, and two blanks with no character to fold into become A0h. So "a   b" gives E1h,
    // A0h, b. In the first bit 7 case C1h is cleared to 41h and A0h to 20h, and the two then fold
    // into a new C1h. A tab cannot carry the bit, so the blank that marks a soft line end after it
    // is stored as a separate 20h.
    const Case cases[] = {
        {"spaces fold into the character before", 'A', "a b\r\n",
         "\xE1"
         "b\r"},
        {"three spaces: packed byte, then packed space", 'N', "a   b",
         "\xE1\xA0"
         "b"},
        {"leading spaces", 'A', "  a",
         "\xA0"
         "a"},
        {"bit 7 cleared in mode A", 'A', "\xC1\xA0x", "\xC1x"},
        {"bit 7 cleared in mode N, 8Dh a CR", 'N', "a\x8D\nb", "a\rb"},
        {"block marker dropped", 'N', std::string("a\x02") + "b", "ab"},
        {"1Ah ends the file", 'A',
         "ab\x1A"
         "cd\r\n",
         "ab"},
        {"bare LF is a line end", 'A', "one\ntwo\n", "one\rtwo\r"},
        {"LF after CR dropped, CR alone kept", 'N', "a\r\nb\rc\n\nd", "a\rb\rc\r\rd"},
        {"mode W soft and hard line ends", 'W',
         "a b\xA0\x8D\n\xA0\xA0"
         "c\r\n",
         "\xE1\xE2\r\xA0"
         "c\r"},
        {"mode W soft blanks inside a line", 'W', "x\xA0\xA0y", "xy"},
        {"mode W hard end drops trailing spaces", 'W', "x  \r", "x\r"},
        {"mode W soft end after a control code", 'W', "\t\x8D", "\t \r"},
        {"mode W soft end after a blank", 'W', "ab \x8D\n", "a\xE2\r"},
        {"mode W bare LF drops trailing spaces", 'W', "a \nb", "a\rb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.file, c.mode), c.stored) << c.what;
        EXPECT_EQ(ed.error, error_none) << c.what;
        // Holds for the 1Ah case too: stopping at the end-of-file byte counts as having read the
        // whole file.
        EXPECT_EQ(ed.active.loaded_to_end, kYes) << c.what;
    }
}

TEST_F(FileIo, CountsTheBytesTheLoadChanges) {
    struct Case {
        const char* what;
        char mode;
        std::string file;
        uint64_t changed;
    };
    const std::string piece(kIoBufferSize - 1, 'x'); // a 1Ah after it ends the first piece
    // The count is in bytes of the file. A byte that is both cleared and dropped counts once: 82h
    // becomes a block marker and goes, giving 1. A final 1Ah is free, but 9Ah costs 1 even at the
    // end, and "cd" after it makes 3. When 1Ah is the last byte of a piece, only the next piece
    // can tell whether anything follows it, hence the pair of cases with and without "tail".
    const Case cases[] = {
        {"line ends and a final 1Ah are conventions", 'N', "a\r\nb\nc\rd\r\n\x1A", 0},
        {"tabs and control codes are stored as they are", 'N', "\t\x01\x7F\x1B", 0},
        {"UTF-8: each byte loses bit 7", 'A', "caf\xC3\xA9.\n", 2},
        {"a blank with bit 7 still folds", 'A',
         "a\xA0"
         "b",
         1},
        {"8Dh LF: the CR's bit 7", 'N', "a\x8D\nb", 1},
        {"block markers dropped", 'N',
         "a\x02\x02"
         "b",
         2},
        {"a block marker with bit 7 counts once", 'N',
         "a\x82"
         "b",
         1},
        {"everything after a 1Ah that is not the last byte", 'A',
         "ab\x1A"
         "cd\r\n",
         4},
        {"a second 1Ah", 'A', "ab\x1A\x1A", 1},
        {"9Ah ends the file and loses bit 7", 'N', "ab\x9A", 1},
        {"9Ah and what follows", 'N',
         "ab\x9A"
         "cd",
         3},
        {"the rest of the file after the first piece", 'A', "a\x1A" + piece + piece,
         2 * piece.size()},
        {"a 1Ah last in its piece, more in the next", 'A', piece + "\x1A" + "tail", 4},
        {"a 1Ah last in its piece and in the file", 'A', piece + "\x1A", 0},
        {"mode W reads bit 7 as its own and counts nothing", 'W',
         "a\xE9\x02\x1A"
         "rest",
         0},
    };
    for (const Case& c : cases) {
        platform.write_file("file.txt", c.file);
        ed.active.file_mode = uint8_t(c.mode);
        set_raw_text(ed, "");
        ed.error = error_none;
        EXPECT_EQ(read_file_at_cursor(ed), c.changed) << c.what;
        EXPECT_EQ(ed.error, error_none) << c.what;
    }
}

TEST_F(FileIo, CrAndLfSplitAcrossTwoPiecesMakeOneLineEnd) {
    // Puts the CR in the last byte of the first piece and the LF in the first byte of the second.
    // The loader has to remember the CR between reads, or the LF would count as a second line end.
    const std::string head(kIoBufferSize - 1, 'x');
    EXPECT_EQ(load(head + "\r\ny", 'A'), head + "\ry");
}

TEST_F(FileIo, ReadIntoTheMiddleOfALineLeavesTheCursorBeforeIt) {
    platform.write_file("file.txt", "XY\r\n");
    set_raw_text(ed, "ab", "cd");
    read_file_at_cursor(ed);
    EXPECT_EQ(ed.error, error_none);
    EXPECT_EQ(raw_before(ed), "ab");
    EXPECT_EQ(raw_after(ed), "XY\rcd");
    // The CR that came in lies after the cursor, so the cursor's line number does not move.
    EXPECT_EQ(ed.active.line_number, 1);
}

TEST_F(FileIo, LoadNeverTouchesTheTextBeforeTheCursor) {
    // The file's first blank does not fold into the text's last byte, and a hard line end in
    // mode W does not strip the text's trailing blank.
    const struct {
        // In the last case F8h already holds an x with its blank, but the load does not look at
        // it: the soft line end stores a blank of its own, giving 20h and CR.
        std::string before, file, after;
    } cases[] = {{"x", " z", " z"}, {"x\xA0", "\r\n", "\r"}, {"\xF8", "\x8D", " \r"}};
    for (const auto& c : cases) {
        platform.write_file("file.txt", c.file);
        ed.active.file_mode = 'W';
        set_raw_text(ed, c.before);
        read_file_at_cursor(ed);
        EXPECT_EQ(raw_before(ed), c.before) << c.file;
        EXPECT_EQ(raw_after(ed), c.after) << c.file;
    }
}

TEST_F(FileIo, AFileThatExactlyFillsTheFreeBytesIsRefused) {
    platform.memory_limit = 64; // capacity 59 bytes
    set_raw_text(ed, "ab", "cd");
    // 59 bytes of capacity less the 4 already in the text.
    const uint16_t free_bytes = free_space(ed);
    ASSERT_EQ(free_bytes, 55);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH";

    // The 1Ah is not stored, yet 55 letters are refused while 54 are accepted below: a load has to
    // leave at least one byte free. The refused letters are gone again afterwards, with both sides
    // of the cursor as before.
    platform.write_file("file.txt", letters.substr(0, free_bytes) + "\x1A");
    read_file_at_cursor(ed);
    EXPECT_EQ(ed.error, error_out_of_memory);
    EXPECT_EQ(raw_before(ed), "ab");
    EXPECT_EQ(raw_after(ed), "cd");

    ed.error = error_none;
    platform.write_file("file.txt", letters.substr(0, free_bytes - 1));
    read_file_at_cursor(ed);
    EXPECT_EQ(ed.error, error_none);
    EXPECT_EQ(raw_after(ed), letters.substr(0, free_bytes - 1) + "cd");
}

TEST_F(FileIo, SpacesFoldedWhileLoadingNeedLessRoomThanTheFile) {
    platform.memory_limit = 64; // capacity 59 bytes
    // 80 bytes on disk, 40 stored.
    std::string file;
    for (int i = 0; i < 40; ++i) file += "x ";
    // Each "x " is stored as the single byte F8h. The file is larger than the 59 bytes of
    // capacity, so room has to be judged by stored bytes, not by file size.
    EXPECT_EQ(load(file, 'A').size(), 40u);
    EXPECT_EQ(ed.error, error_none);
}

TEST_F(FileIo, MissingFileIsAnIoErrorAndChangesNothing) {
    set_raw_text(ed, "ab", "cd");
    ed.active.file_name = "missing.txt";
    read_file_at_cursor(ed);
    EXPECT_EQ(ed.error, error_io);
    EXPECT_EQ(raw_before(ed) + raw_after(ed), "abcd");
    EXPECT_EQ(ed.active.loaded_to_end, kNo);
}

TEST_F(FileIo, SavingByteRules) {
    struct Case {
        const char* what;
        char mode;
        bool lf_text;
        std::string stored;
        std::string file;
    };
    // In mode W a CR with a blank before it is a soft line end, written A0h 8Dh LF; without one it
    // is hard, written CR LF. Blanks opening a line follow the line end before them: A0h after a
    // soft one, 20h after a hard one or at the start of the text. In the last case E1h CR is soft,
    // and the second CR has no blank before it, so it is hard.
    const Case cases[] = {
        {"mode A: blanks before a line end kept", 'A', false, "\xE1\xE2\rc", "a b \r\nc\x1A"},
        {"markers never reach the file", 'N', false,
         "a\x02"
         "b\x1A"
         "c\r",
         "abc\r\n\x1A"},
        {"LF text in mode A: bare LF, no 1Ah", 'A', true, "a\rb\r", "a\nb\n"},
        {"LF text in mode N", 'N', true, "\xE1\r", "a \n"},
        {"LF text in mode W: CR LF and 1Ah", 'W', true,
         "\xE1\r"
         "b",
         "a\xA0\x8D\nb\x1A"},
        {"mode W: blanks after a soft end", 'W', false,
         "a\xE2\r\xA0"
         "c",
         "ab\xA0\x8D\n\xA0\xA0"
         "c\x1A"},
        {"mode W: blanks after a hard end", 'W', false,
         "ab\r\xA0"
         "c",
         "ab\r\n  c\x1A"},
        {"mode W: blank at the very start", 'W', false,
         "\xA0"
         "a",
         "  a\x1A"},
        {"mode W: empty line after a soft end", 'W', false, "\xE1\r\r", "a\xA0\x8D\n\r\n\x1A"},
    };
    for (const Case& c : cases) {
        ed.active.lf_text = c.lf_text;
        EXPECT_EQ(save(c.stored, c.mode), c.file) << c.what;
    }
}

TEST_F(FileIo, RoundTripsInEachMode) {
    const struct {
        char mode;
        std::string file;
    } cases[] = {
        {'W', "a b\xA0\x8D\n\xA0\xA0"
              "c\r\n\x1A"},
        {'A', "first  line \r\n\tsecond\r\n\x1A"},
        {'N', "int x;\r\n\r\n  return 0;\r\n\x1A"},
        {'A', "lf text\n  indented\n"},
    };
    for (const auto& c : cases) {
        // Loading into the empty text also sets lf_text from the file, and the save relies on it:
        // that is how the last case gets its bare LFs back with no 1Ah.
        const std::string stored = load(c.file, c.mode);
        EXPECT_EQ(save(stored, c.mode), c.file) << c.file;
    }
}

TEST_F(FileIo, LineEndsOfTheFileDecideTheTextsConvention) {
    const struct {
        std::string file;
        // The first line end decides, and later ones of the other kind change nothing. 8Dh LF
        // counts as CR LF. A file with no line end gives an LF text, even right after a case that
        // gave false.
        bool lf_text;
    } cases[] = {{"a\nb\r\n", true}, {"a\r\nb\n", false}, {"a\x8D\n", false}, {"abc", true}};
    for (const auto& c : cases) {
        load(c.file, 'W');
        EXPECT_EQ(ed.active.lf_text, c.lf_text) << c.file;
    }
    // Reading into a text that is not empty keeps the text's convention.
    platform.write_file("file.txt", "x\r\n");
    // Loaded into an empty text, this CR LF file would have set lf_text to false.
    set_raw_text(ed, "ab");
    ed.active.lf_text = true;
    read_file_at_cursor(ed);
    EXPECT_TRUE(ed.active.lf_text);
}

TEST_F(FileIo, SoftLineEndMarkingDoesNotDependOnWhereTheBufferIsWrittenOut) {
    // The blank before a soft line end falls on each side of the 16,384-byte boundary.
    for (size_t blank_at = kIoBufferSize - 2; blank_at <= kIoBufferSize + 1; ++blank_at) {
        const std::string head(blank_at - 1, 'x');
        const std::string stored = head + "\xF8\r" + "y"; // ... x, blank, CR, y
        EXPECT_EQ(save(stored, 'W'), head + "x\xA0\x8D\ny\x1A") << blank_at;
    }
}

// An empty range writes an empty file, with the end-of-file byte where the mode's rules give
// one, and the backup as for any save.
TEST_F(FileIo, EmptyRangeWritesAnEmptyFile) {
    struct Case {
        bool lf_text;
        char mode;
        std::string written;
    };
    for (const Case& c : {Case{true, 'A', ""}, Case{true, 'N', ""}, Case{false, 'A', "\x1A"},
                          Case{true, 'W', "\x1A"}}) {
        platform.write_file("file.txt", "old");
        // Removes the backup left by the previous case, so the one checked below comes from this
        // save.
        platform.remove_file("file.BAK");
        set_raw_text(ed, "");
        // Only an LF text in mode A or N goes without the 1Ah; mode W writes it whatever the
        // line-end convention.
        ed.active.lf_text = c.lf_text;
        ed.active.file_mode = uint8_t(c.mode);
        ed.backup_on_save = kYes;
        EXPECT_TRUE(save_range(ed, ed.active.after_start, 0)) << c.mode;
        EXPECT_EQ(platform.read_file("file.txt"), c.written) << c.mode << c.lf_text;
        EXPECT_EQ(platform.read_file("file.BAK"), "old") << c.mode;
    }
}

TEST_F(FileIo, BackupOnlyWhenDue) {
    platform.write_file("file.txt", "old\r\n\x1A");
    ed.active.lf_text = false;
    ed.backup_on_save = kNo;
    save("new\r", 'A');
    EXPECT_FALSE(platform.file_exists("file.BAK"));
    ed.backup_on_save = kYes;
    save("newer\r", 'A');
    // The backup holds the file as the save just before left it; the first contents were replaced
    // while no backup was due.
    EXPECT_EQ(platform.read_file("file.BAK"), "new\r\n\x1A");
    EXPECT_EQ(platform.read_file("file.txt"), "newer\r\n\x1A");
}

TEST_F(FileIo, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    platform.write_file("file.txt", "old");
    ed.backup_on_save = kYes;
    set_raw_text(ed, "", std::string(40000, 'x'));
    // The first 16,384-byte piece passes and leaves 3,616 bytes of budget, too few for the next
    // full piece.
    platform.writes_left = 20000; // the second piece fails
    EXPECT_FALSE(save_range(ed, ed.active.after_start, count_after(ed)));
    EXPECT_EQ(platform.read_file("file.txt"), "old");
    EXPECT_FALSE(platform.file_exists("file.BAK"));
    const auto names = platform.list_directory(".");
    ASSERT_TRUE(names.has_value());
    // Only file.txt remains: neither a temporary file nor a backup survives the failed save.
    EXPECT_EQ(names->size(), 1u);
}

} // namespace
} // namespace jex
