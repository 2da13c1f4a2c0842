// The soak: a million random keys against a 60 KB document, weighted towards editing, blocks,
// find and replace, reform and macros (no shell, printer or file-erasing commands), with the
// invariants checked throughout (the text buffer at every key poll, the cursor state before
// every command, the whole text every 64 commands, the screen against a full redraw whenever
// the editor rests after a key). Prints the keys per second at the end.
//
//     soak [KEYS] [SEED]
//
// Build it in the sanitizer build (build-asan/fuzz/soak) to run it under ASan and UBSan.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "editor/text/text_buffer.h"
#include "fuzz/support/editor_driver.h"

namespace {

using jex::fuzz::DriverOptions;
using jex::fuzz::EditorDriver;
using Keys = std::vector<uint8_t>;

constexpr uint8_t ctrl(char c) {
    return uint8_t(c & 0x1F);
}
constexpr uint8_t kCr = jex::kCR;
using jex::kAltD, jex::kAltF, jex::kEsc, jex::kAltT, jex::kDown, jex::kEnd, jex::kHome, jex::kLeft,
    jex::kPgDn, jex::kPgUp, jex::kRight, jex::kUp;
constexpr uint8_t kDel = jex::kDelKey;

const char* const kWords[] = {"the",  "editor", "keeps",  "text", "in",     "one",    "block",
                              "with", "a",      "gap",    "at",   "cursor", "spaces", "fold",
                              "into", "bytes",  "before", "them", "lines",  "end",    "soft"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// The 60 KB document takes about 48 KB of text store (blanks fold into the bytes before them).
constexpr size_t kLeast = 44000;
constexpr size_t kMost = 58000;

class KeyGenerator {
  public:
    explicit KeyGenerator(uint32_t seed) : random_(seed) {}

    // The keys of one action, chosen by weight; with a text of `stored` bytes, more typing
    // when it has shrunk and more erasing when it has grown, so that it stays near its size.
    void next(Keys& out, size_t stored) {
        if (stored < kLeast && pick(3) == 0) return word(out);
        if (stored > kMost && pick(3) == 0) return erase(out);
        const int r = pick(100);
        if (r < 22) return word(out);
        if (r < 26) return put(out, {kCr});
        if (r < 40) return move(out);
        if (r < 44) return page(out);
        if (r < 55) return erase(out);
        if (r < 57) return put(out, {pick(2) == 0 ? ctrl('U') : ctrl('Q'), ctrl('U')});
        if (r < 64) return block(out);
        if (r < 68) return find(out);
        if (r < 72) return replace(out);
        if (r < 73) return put(out, {ctrl('L')});
        if (r < 78) return reform(out);
        if (r < 84) return macro(out);
        if (r < 88) return toggle(out);
        if (r < 91) return format(out);
        if (r < 93) return put(out, {uint8_t(pick(2) == 0 ? kAltT : kAltD)});
        if (r < 94) return put(out, {ctrl('I')});
        if (r < 95) return put(out, {ctrl('K'), 'S'}); // a save, in the sandbox
        if (r < 96) return put(out, {kAltF, 'o', 't', 'h', 'e', 'r', kCr}); // the second text
        if (r < 98) return put(out, {' '});                                 // dismisses a message
        return put(out, {kEsc, ' '});
    }

  private:
    int pick(int n) { return int(random_() % uint32_t(n)); }
    static void put(Keys& out, std::initializer_list<uint8_t> keys) {
        out.insert(out.end(), keys.begin(), keys.end());
    }
    void text(Keys& out, const char* s) {
        for (; *s != '\0'; ++s) out.push_back(uint8_t(*s));
    }
    void word(Keys& out) {
        text(out, kWords[pick(kWordCount)]);
        out.push_back(' ');
    }
    void move(Keys& out) {
        static constexpr uint8_t kMoves[] = {kUp,       kDown,     kLeft,     kRight,    ctrl('A'),
                                             ctrl('F'), ctrl('E'), ctrl('X'), ctrl('S'), ctrl('D'),
                                             kHome,     kEnd,      ctrl('W'), ctrl('Z')};
        const int n = 1 + pick(6);
        for (int i = 0; i < n; ++i) out.push_back(kMoves[pick(sizeof kMoves)]);
        if (pick(4) == 0) put(out, {ctrl('Q'), pick(2) == 0 ? uint8_t('S') : uint8_t('D')});
    }
    void page(Keys& out) {
        const int r = pick(10);
        if (r < 4) return put(out, {kPgDn});
        if (r < 8) return put(out, {kPgUp});
        if (r < 9) return put(out, {ctrl('Q'), 'R'});
        put(out, {ctrl('Q'), 'C'});
    }
    void erase(Keys& out) {
        static constexpr uint8_t kErase[] = {ctrl('G'), kDel, 0x7F, ctrl('T'), ctrl('Y')};
        if (pick(6) == 0) return put(out, {ctrl('Q'), 'Y'});
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) out.push_back(kErase[pick(sizeof kErase)]);
    }
    void block(Keys& out) {
        put(out, {ctrl('K'), 'B'});
        const int n = 1 + pick(8);
        for (int i = 0; i < n; ++i) out.push_back(pick(3) == 0 ? kDown : kRight);
        put(out, {ctrl('K'), 'K'});
        for (int i = 0; i < 1 + pick(20); ++i) out.push_back(pick(2) == 0 ? kUp : kDown);
        static constexpr uint8_t kBlockCommands[] = {'C', 'V', 'Y', 'U', 'W'};
        const uint8_t c = kBlockCommands[pick(sizeof kBlockCommands)];
        put(out, {ctrl('K'), c});
        if (c == 'W') text(out, "block.txt\r");
        if (pick(3) == 0) put(out, {ctrl('Q'), 'B'});
    }
    void find(Keys& out) {
        put(out, {ctrl('Q'), 'F'});
        if (pick(4) == 0) out.push_back('_'); // any case
        text(out, kWords[pick(kWordCount)]);
        out.push_back(kCr);
    }
    void replace(Keys& out) {
        put(out, {ctrl('Q'), 'A'});
        text(out, kWords[pick(kWordCount)]);
        out.push_back(kCr);
        text(out, kWords[pick(kWordCount)]);
        out.push_back(kCr);
        const int answers = 1 + pick(5);
        for (int i = 0; i < answers; ++i) out.push_back("YNYN*"[pick(5)]);
        out.push_back(kEsc);
    }
    void reform(Keys& out) {
        if (pick(4) == 0) {
            put(out, {ctrl('O'), pick(2) == 0 ? uint8_t('R') : uint8_t('L')});
            text(out, pick(2) == 0 ? "60\r" : "5\r");
        }
        put(out, {ctrl('B')});
    }
    void macro(Keys& out) {
        const int r = pick(3);
        if (r == 0) {
            // A macro typed and played: a few editing keys, a repeat count.
            put(out, {kEsc, 'M'});
            static constexpr uint8_t kBodies[][6] = {{'x', 'y', ' ', 0},
                                                     {0x10, ctrl('D'), 'a', 0},
                                                     {0x10, ctrl('X'), 0x10, ctrl('B'), 0},
                                                     {0x10, ctrl('F'), 0x10, ctrl('T'), 0}};
            for (const uint8_t* k = kBodies[pick(4)]; *k != 0; ++k) out.push_back(*k);
            put(out, {kCr, uint8_t('1' + pick(5))});
        } else if (r == 1) {
            put(out, {kEsc, 'K'});
            if (pick(2) == 0) out.push_back("NQ"[pick(2)]);
            out.push_back(uint8_t('0' + pick(10)));
        } else {
            put(out, {kEsc, uint8_t('0' + pick(10)), uint8_t('1' + pick(3))});
        }
    }
    void toggle(Keys& out) {
        const int r = pick(6);
        if (r == 0) return put(out, {ctrl('V')});
        if (r == 1) return put(out, {ctrl('O'), 'W'});
        if (r == 2) return put(out, {ctrl('O'), 'T'});
        if (r == 3) return put(out, {ctrl('O'), 'S'});
        if (r == 4) return put(out, {ctrl('O'), 'D'});
        put(out, {kEsc, pick(2) == 0 ? kLeft : kRight}); // shift the view
    }
    void format(Keys& out) {
        const int r = pick(3);
        if (r == 0) return put(out, {ctrl('^')});
        if (r == 1) return put(out, {ctrl('O'), 'C'});
        put(out, {ctrl('O'), 'F'});
    }

    std::mt19937 random_;
};

// About 60 KB of paragraphs of words, lines ending in a blank (soft) inside a paragraph.
std::string document(uint32_t seed) {
    std::mt19937 random(seed);
    std::string text;
    int column = 0;
    while (text.size() < 60000) {
        const std::string w = kWords[random() % kWordCount];
        text += w;
        column += int(w.size()) + 1;
        if (column > 60) {
            text += random() % 6 == 0 ? "\r\n\r\n" : " \r\n";
            column = 0;
        } else {
            text += ' ';
        }
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const long total = argc > 1 ? std::atol(argv[1]) : 1000000;
    const uint32_t seed = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 1;

    DriverOptions options;
    options.insert = true;
    options.full_check_every = 64;
    EditorDriver driver(options, document(seed));
    KeyGenerator generator(seed);
    long typed = 0;
    size_t least = SIZE_MAX, most = 0;

    const auto started = std::chrono::steady_clock::now();
    driver.run([&](Keys& keys) {
        if (typed >= total) return false;
        const jex::Editor& ed = driver.ed();
        const size_t stored = size_t(jex::count_before(ed) + jex::count_after(ed));
        if (ed.active.file_name == "text.txt") { // not the second text, which Alt-F opens
            least = std::min(least, stored);
            most = std::max(most, stored);
        }
        generator.next(keys, stored);
        typed += long(keys.size());
        return true;
    });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%ld keys, %ld commands in %.1f s: %.0f keys/s; the text's store held %zu to %zu "
                "bytes%s\n",
                typed, driver.commands(), seconds, double(typed) / seconds, least, most,
                driver.ended() ? " (the editor ended)" : "");
    if (std::getenv("SOAK_SCREEN") != nullptr)
        for (int r = 0; r < 25; ++r) std::printf("%s\n", driver.platform.row_text(r).c_str());
    return 0;
}
