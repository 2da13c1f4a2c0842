/*
 * Feeds byte strings with invented arrival times into a KeyDecoder and compares what comes out
 * with the DOS form of the keys: a plain byte, or 00h followed by a scan code. Time is just a
 * number passed to settle() and feed(), so no test sleeps or needs a terminal. The helpers tell
 * the decoder the time before each new batch of bytes, then settle once more at the end to resolve
 * whatever is still waiting. One helper reads keys alone, a second also follows bracketed pastes,
 * and the last two tests call the decoder directly to check its state between calls.
 */
#include "platform/posix/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

#include <algorithm>
#include <string>
#include <vector>

namespace jex {
namespace {

// Bytes that arrive together at one moment.
struct Arrival {
    int64_t at_ms;
    std::string bytes;
};

// What the DOS console functions deliver for the arrivals, once everything has settled.
std::string decode(const std::vector<Arrival>& arrivals) {
    // Pastes are not taken here, and take() gives nothing past the start of one, so input with a
    // bracketed paste belongs in decode_with_pastes.
    KeyDecoder d;
    std::string out;
    int64_t last = 0;
    for (const Arrival& a : arrivals) {
        // Settling must come before the feed, so that an ESC whose window has run out is decided
        // without the new bytes. With ESC at 0 and "f" at 26, settle(26) makes ESC a key of its
        // own and "f" stays a letter.
        d.settle(a.at_ms);
        d.feed(reinterpret_cast<const uint8_t*>(a.bytes.data()), a.bytes.size(), a.at_ms);
        last = a.at_ms;
    }
    // A lone ESC or an unfinished sequence has nothing behind it to decide it; this jump in time
    // does.
    d.settle(last + 1000);
    for (uint8_t b; d.take(b);) out += char(b);
    return out;
}

std::string at0(const std::string& bytes) {
    return decode({{0, bytes}});
}

// Built by count because a "\0" literal would convert to an empty string. ext(0x48) is the two
// bytes 00h 48h.
std::string ext(uint8_t scan) {
    return std::string(1, '\0') + char(scan);
}

TEST(KeyDecoder, TerminalSequencesBecomeScanCodes) {
    struct Case {
        const char* sequence;
        uint8_t scan;
    };
    // Some entries are split into two literals because a hex escape takes every hex digit after
    // it: "\x1bf" would be one oversized character, not ESC and f. Letters such as s or t are not
    // hex digits and need no split.
    const Case cases[] = {
        // xterm, normal and application cursor keys
        {"\x1b[A", 0x48},
        {"\x1b[B", 0x50},
        {"\x1b[C", 0x4D},
        {"\x1b[D", 0x4B},
        {"\x1bOA", 0x48},
        {"\x1bOD", 0x4B},
        {"\x1b[H", 0x47},
        {"\x1b[F", 0x4F},
        {"\x1bOH", 0x47},
        {"\x1bOF", 0x4F},
        // the "number ~" keys (xterm, the Linux console, rxvt's Home and End)
        {"\x1b[1~", 0x47},
        {"\x1b[4~", 0x4F},
        {"\x1b[7~", 0x47},
        {"\x1b[8~", 0x4F},
        {"\x1b[2~", 0x52},
        {"\x1b[3~", 0x53},
        {"\x1b[5~", 0x49},
        {"\x1b[6~", 0x51},
        // Ctrl with Left, Right, Home, End (xterm, older xterm, rxvt)
        {"\x1b[1;5D", 0x73},
        {"\x1b[1;5C", 0x74},
        {"\x1b[1;5F", 0x75},
        {"\x1b[1;5H", 0x77},
        {"\x1b[5D", 0x73},
        {"\x1bOd", 0x73},
        {"\x1bOc", 0x74},
        {"\x1b[7^", 0x77},
        {"\x1b[8^", 0x75},
        {"\x1b[1;5~", 0x77},
        // Shift leaves a cursor key as it is
        {"\x1b[1;2A", 0x48},
        {"\x1b[5;2~", 0x49},
        {"\x1b[3$", 0x53},
        // F1-F10: xterm, the Linux console, rxvt
        {"\x1bOP", 0x3B},
        {"\x1bOQ", 0x3C},
        {"\x1bOR", 0x3D},
        {"\x1bOS", 0x3E},
        {"\x1b[15~", 0x3F},
        {"\x1b[17~", 0x40},
        {"\x1b[18~", 0x41},
        {"\x1b[19~", 0x42},
        {"\x1b[20~", 0x43},
        {"\x1b[21~", 0x44},
        {"\x1b[[A", 0x3B},
        {"\x1b[[E", 0x3F},
        {"\x1b[11~", 0x3B},
        {"\x1b[14~", 0x3E},
        // Alt with a letter, either case
        {"\x1b"
         "f",
         0x21},
        {"\x1b"
         "F",
         0x21},
        {"\x1b"
         "e",
         0x12},
        {"\x1bs", 0x1F},
        {"\x1b"
         "d",
         0x20},
        {"\x1bt", 0x14},
        {"\x1bq", 0x10},
        {"\x1bz", 0x2C},
        {"\x1bm", 0x32},
        // Shift-Tab
        {"\x1b[Z", 0x0F},
    };
    for (const Case& c : cases) {
        // PrintToString escapes the ESC, so a failure message shows the sequence as text and does
        // not send it to the terminal.
        SCOPED_TRACE(testing::PrintToString(std::string(c.sequence)));
        EXPECT_EQ(ext(c.scan), at0(c.sequence));
    }
}

// The "a" after each sequence checks both ends of the drop: "\x1b[99~a" must give "a" alone, not
// "~a" from stopping too early, nor nothing from swallowing too much. Several entries are near
// misses of known keys: Shift is ignored on "[5;2~" but makes "[15;2~" unknown, and an
// end-of-paste marker with no paste open is dropped too.
TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    const char* cases[] = {
        "\x1b[99~",
        "\x1b[1;3A",
        "\x1b[1;5A",
        "\x1b[?1;2c",
        "\x1b[12;40R",
        "\x1b[2;5~",
        "\x1b[1;2P",
        "\x1b[15;2~",
        "\x1bO2P",
        "\x1b[E",
        "\x1b[201~",
        "\x1b[>0;1c",
        "\x1b[1;2;3A",
        "\x1b[ q",
        "\x1bOe",
        "\x1b[[Z",
        "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1~",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c)));
        EXPECT_EQ("a", at0(std::string(c) + "a"));
    }
}

// A character from outside ASCII is one key that no command takes (00h 00h), however many
// bytes it has and however they arrive; its bytes never read as keys of their own.
TEST(KeyDecoder, ACharacterOutsideAsciiIsOneForeignKey) {
    const std::string foreign = ext(0x00);
    struct Case {
        const char* name;
        const char* bytes; // followed by the letter a
        int keys;          // foreign keys before the a
    } const cases[] = {
        {"two bytes", "\xc3\xa9", 1},
        {"three bytes", "\xe2\x82\xac", 1},
        {"four bytes", "\xf0\x9f\x98\x80", 1},
        {"two characters", "\xc3\xa9\xc3\xa8", 2},
        {"cut short", "\xe2\x82", 1},
        {"a lone continuation byte", "\x80", 1},
        {"a byte that begins nothing", "\xff", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        for (int i = 0; i < c.keys; ++i) expected += foreign;
        EXPECT_EQ(expected + "a", at0(std::string(c.bytes) + "a"));
    }
    // The bytes come 100 ms apart, far beyond the Alt window, yet the half character survives the
    // settle() between them. The result is 00h 00h 61h, with one foreign key and not two.
    EXPECT_EQ(foreign + "a", decode({{0, "\xc3"}, {100, "\xa9"}, {200, "a"}}));
    EXPECT_EQ("\x1b" + foreign, at0("\x1b\xc3\xa9")); // ESC, then the character
}

TEST(KeyDecoder, OrdinaryBytesPassAsTheyAre) {
    // Backspace (DEL), Ctrl-H, CR, LF, ^C, ^S, ^Q, ^Z, ^\ and text.
    const std::string keys = "\x7f\x08\r\n\x03\x13\x11\x1a\x1cxY ~";
    EXPECT_EQ(keys, at0(keys));
    // The terminal's NUL (Ctrl-@) would announce an extended key: it becomes one.
    EXPECT_EQ(ext(0x03) + "b", at0(std::string("\0b", 2)));
}

// The ESC window is inclusive: settle(25) must leave the ESC open for the letter, settle(26) must
// close it. Once a sequence has a parameter it may wait longer, so "[1" is still completed 40 ms
// later, but after 400 ms it is dropped whole. A bare "ESC [" is given back as two keys, since a
// person can type it.
TEST(KeyDecoder, EscapeTiming) {
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
        std::string expected;
    };
    const std::string esc = "\x1b";
    const std::vector<Case> cases = {
        {"letter within the window is Alt", {{0, esc}, {25, "f"}}, ext(0x21)},
        {"letter after the window is ESC then the letter", {{0, esc}, {26, "f"}}, esc + "f"},
        {"a digit is ESC then the digit", {{0, esc + "5"}}, esc + "5"},
        {"a lone ESC is the ESC key", {{0, esc}}, esc},
        {"ESC ESC letter", {{0, esc + esc + "f"}}, esc + ext(0x21)},
        {"ESC and a control key", {{0, esc + "\x0b"}}, esc + "\x0b"},
        {"ESC [ typed by hand", {{0, esc + "["}}, esc + "["},
        {"ESC [ then a letter later", {{0, esc + "["}, {100, "A"}}, esc + "[A"},
        {"Alt-O alone", {{0, esc + "O"}}, ext(0x18)},
        {"sequence split between reads", {{0, esc + "[1"}, {40, ";5C"}}, ext(0x74)},
        {"begun sequence that never ends", {{0, esc + "[1;"}, {400, "x"}}, "x"},
        {"sequence cut by a new ESC", {{0, esc + "[2" + esc + "d"}}, ext(0x20)},
        {"sequence cut by a control key", {{0, esc + "[3\r"}}, "\r"},
        {"keys around a sequence", {{0, "a" + esc + "[Ab"}}, "a" + ext(0x48) + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, decode(c.arrivals));
    }
}

// Keys and pastes as the platform takes them: the keys, and each paste as "<" its bytes ">",
// its bytes taken as soon as they come and the keys behind it only after its end.
std::string decode_with_pastes(const std::vector<Arrival>& arrivals) {
    KeyDecoder d;
    std::string out;
    // Lives outside the lambda because a paste can stay open over several arrivals, and the next
    // drain has to resume inside it.
    bool in_paste = false;
    auto drain = [&] {
        for (;;) {
            if (in_paste) {
                // Asked before the take, because taking can close the paste and let the input
                // behind it decode, after which the answer could concern something later.
                const bool arriving = d.paste_arriving();
                uint8_t piece[3]; // small pieces: a paste is taken in many
                const size_t n = d.take_paste(piece, sizeof piece);
                out.append(reinterpret_cast<const char*>(piece), n);
                if (n > 0) continue;
                // No bytes while the paste is still arriving means wait for the next feed; no
                // bytes once it has stopped arriving means it is over. "x\ty\r\nz" comes as 3
                // bytes, 3 bytes, then 0, which writes the ">".
                if (arriving) return;
                out += '>';
                in_paste = false;
            }
            uint8_t b = 0;
            if (!d.take(b)) return;
            // The second take() runs only if the first byte was 0, and overwrites b with the scan
            // code. The branch below sees that code, or the plain byte if there was no 0. Capital
            // H is 48h as well, so keys in the cases must avoid it.
            if (b == 0 && d.take(b) && b == kPasteScanCode) {
                out += '<';
                in_paste = true;
            } else {
                out += b == 0x48 ? "Up" : std::string(1, char(b));
            }
        }
    };
    int64_t last = 0;
    for (const Arrival& a : arrivals) {
        d.settle(a.at_ms);
        // Closes a paste that silence has ended before the new bytes go in. With "ab" at 0 and "x"
        // at 1000, the ">" is written here and "x" then arrives as a key.
        drain();
        d.feed(reinterpret_cast<const uint8_t*>(a.bytes.data()), a.bytes.size(), a.at_ms);
        drain();
        last = a.at_ms;
    }
    d.settle(last + KeyDecoder::kPasteSilenceMs);
    drain();
    return out;
}

TEST(KeyDecoder, BracketedPaste) {
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
        std::string expected;
    };
    const std::string start = "\x1b[200~", end = "\x1b[201~";
    // Silence counts from the latest bytes, not from the start of the paste: arrivals at 0, 900
    // and 1800 stay one paste. Strings holding a NUL carry an explicit length, 7 bytes in and 9
    // out with the two brackets.
    const std::vector<Case> cases = {
        {"keys around a paste", {{0, "a" + start + "x\ty\r\nz" + end + "b"}}, "a<x\ty\r\nz>b"},
        {"control, 8-bit and NUL bytes are text",
         {{0, start + std::string("\x0bq\x19\xc3\xa9\x80\0", 7) + end}},
         std::string("<\x0bq\x19\xc3\xa9\x80\0>", 9)},
        {"start split between reads", {{0, "\x1b[20"}, {5, "0~hi" + end}}, "<hi>"},
        {"end split after ESC", {{0, start + "ab\x1b"}, {5, "[201~c"}}, "<ab>c"},
        {"end split inside", {{0, start + "ab\x1b[20"}, {5, "1~c"}}, "<ab>c"},
        {"end in single bytes",
         {{0, start + "a\x1b"}, {1, "["}, {2, "2"}, {3, "0"}, {4, "1"}, {5, "~"}, {6, "b"}},
         "<a>b"},
        {"what only looks like the end is text",
         {{0, start + "a\x1b[202~b\x1b[20x" + end}},
         "<a\x1b[202~b\x1b[20x>"},
        {"an ESC right before the end", {{0, start + "\x1b" + end}}, "<\x1b>"},
        {"an empty paste", {{0, start + end + "k"}}, "<>k"},
        {"keys behind a paste decode after it",
         {{0, start + "p" + end + "\x1b[A\x1b"}, {10, "[A"}},
         "<p>UpUp"},
        {"two pastes in one read", {{0, start + "a" + end + start + "b" + end}}, "<a><b>"},
        {"pauses shorter than the silence",
         {{0, start + "ab"}, {900, "c"}, {1800, "d" + end}},
         "<abcd>"},
        {"no end: the paste ends after a second of silence",
         {{0, start + "ab"}, {1000, "x"}},
         "<ab>x"},
        {"no end: a cut end marker is dropped", {{0, start + "ab\x1b[20"}, {1100, "x"}}, "<ab>x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, decode_with_pastes(c.arrivals));
    }
}

TEST(KeyDecoder, KeysBehindAPasteWaitUntilItIsTaken) {
    KeyDecoder d;
    // 1,048,589 bytes in all: 16 full reads and a last one of 13, which holds six p's, the 6-byte
    // end marker and the x. Nothing is taken between reads, so the decoder has to hold the whole
    // paste.
    const std::string bytes = "\x1b[200~" + std::string(1 << 20, 'p') + "\x1b[201~x";
    // A megabyte in the pieces the platform reads.
    for (size_t at = 0; at < bytes.size(); at += 65536) {
        const size_t n = std::min<size_t>(65536, bytes.size() - at);
        d.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at, n, 0);
    }
    uint8_t b = 0;
    ASSERT_TRUE(d.take(b) && b == 0 && d.take(b) && b == kPasteScanCode);
    // The x has already been fed, but take() must refuse it while paste bytes remain. The end
    // marker has been seen too, so the paste is open yet no longer arriving.
    EXPECT_FALSE(d.take(b));
    EXPECT_TRUE(d.in_paste());
    EXPECT_FALSE(d.paste_arriving());
    std::vector<uint8_t> piece(16384);
    size_t pasted = 0;
    while (const size_t n = d.take_paste(piece.data(), piece.size())) pasted += n;
    // An exact count shows that no marker byte leaked into the text and none of the text was lost
    // at a read boundary.
    EXPECT_EQ(size_t(1) << 20, pasted);
    EXPECT_FALSE(d.in_paste());
    ASSERT_TRUE(d.take(b));
    EXPECT_EQ('x', b);
}

TEST(KeyDecoder, PendingEscapeTellsWhenToSettle) {
    KeyDecoder d;
    const uint8_t esc = 0x1B;
    // -1 means nothing is waiting on time.
    EXPECT_EQ(-1, d.settle_in(0));
    d.feed(&esc, 1, 1000);
    EXPECT_TRUE(d.pending());
    // The ESC is held but undecided, so it is pending without there being a byte to take.
    EXPECT_FALSE(d.ready());
    const int wait = d.settle_in(1010);
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, KeyDecoder::kAltWindowMs);
    // The wait must be exact: one millisecond less leaves the ESC undecided, the full wait
    // releases it. A caller can therefore sleep for that long and settle once.
    d.settle(1010 + wait - 1);
    EXPECT_FALSE(d.ready());
    d.settle(1010 + wait);
    uint8_t b = 0;
    ASSERT_TRUE(d.take(b));
    EXPECT_EQ(esc, b);
    EXPECT_EQ(-1, d.settle_in(2000));
}

} // namespace
} // namespace jex
