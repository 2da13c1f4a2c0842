// The screen oracle over sequences of commands: after every key at which the editor rests, the
// screen that the incremental updates left must be the screen a full redraw of the same state
// draws, on both display devices.
#include "tests/support/screen_oracle.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/editor_harness.h"

namespace jex::test {
namespace {

struct OracleRun {
    // A terminal of 43 rows (`tall`) gives the IBM display its 43-line mode.
    OracleRun(bool ibm, const std::string& file_text, char mode, bool insert = true,
              bool tall = false, uint8_t columns = 80, uint8_t rows = 25, uint32_t store = 65536)
        : run(columns, tall ? 43 : rows) {
        run.platform.memory_limit = store;
        run.platform.mode.rows = rows;
        run.settings.config.ibm_pc = ibm ? kYes : kNo;
        run.settings.config.default_insert = insert ? kYes : kNo;
        if (!ibm) {
            run.settings.config.screen_lines = uint8_t(rows - 1);
            run.settings.config.screen_columns = columns;
        }
        run.platform.write_file("t.txt", file_text);
        run.start(std::string("t.txt/") + mode);
        oracle = std::make_unique<ScreenOracle>(run.ed(), run.platform);
    }

    // Each key typed by itself: the user waits for the editor before the next one.
    void keys(const std::string& typed) {
        for (const char c : typed) {
            run.platform.type_key(uint8_t(c));
            run.platform.type_rest();
        }
        run.resume();
    }

    std::string drift() const { return oracle->drifts().empty() ? "" : oracle->drifts().front(); }

    EditorRun run;
    std::unique_ptr<ScreenOracle> oracle;
};

using Keys = std::vector<uint8_t>;

constexpr uint8_t c_(char letter) {
    return uint8_t(letter & 0x1F);
}
constexpr uint8_t kEscKey = 0x1B, kEnter = 0x0D;
constexpr uint8_t kUpKey = 0xC8, kDownKey = 0xD0, kLeftKey = 0xCB, kRightKey = 0xCD;
constexpr uint8_t kPgUp = 0xC9, kPgDn = 0xD1, kHome = 0xC7, kEnd = 0xCF, kDelete = 0xD3;
constexpr uint8_t kIns = 0xD2, kCtrlLeft = 0xF3, kCtrlRight = 0xF4, kCtrlEnd = 0xF5;
constexpr uint8_t kCtrlHome = 0xF7, kAltD = 0xA0, kAltT = 0x94, kAltE = 0x92;

const char* const kWords[] = {"the",  "gap", "buffer", "keeps",  "a",       "line", "of",
                              "text", "at",  "its",    "cursor", "hy-phen", "x"};

// Random commands of every kind, as a user types them.
class CommandGenerator {
  public:
    explicit CommandGenerator(uint32_t seed) : random_(seed) {}

    void next(Keys& k) {
        switch (pick(31)) {
        case 0:
        case 1:
        case 2: return word(k);
        case 3: return put(k, {kEnter});
        case 4: return put(k, {pick(2) == 0 ? c_('N') : c_('I')});
        case 5:
        case 6:
        case 7: return move(k);
        case 8: return put(k, {one_of({kPgUp, kPgDn, c_('R'), c_('C'), c_('W'), c_('Z')})});
        case 9: return put(k, {c_('Q'), one_of({'D', 'S', 'E', 'X', 'R', 'C', 'B', 'P'})});
        case 10:
        case 11: return erase(k);
        case 12: return block(k);
        case 13: return put(k, {c_('P'), 'Z'});
        case 14: return find(k);
        case 15:
        case 16: return replace(k);
        case 17: return reform(k);
        case 18: return put(k, {c_('O'), one_of({'C', 'F', 'S', 'X', 'D'})});
        case 19: return put(k, {c_('^')});
        case 20: return margin(k);
        case 21:
        case 22: return macro(k);
        case 23: return put(k, {one_of({kAltD, kAltT})});
        case 24: return put(k, {kEscKey, one_of({kLeftKey, kRightKey, kUpKey, kDownKey})});
        case 25: return put(k, {c_('O'), one_of({'W', 'T', 'W', 'Z'})});
        case 26: return put(k, {one_of({kAltE, kIns, c_('V')})});
        case 27: return put(k, {one_of({kEnd, kCtrlEnd, kCtrlRight, c_('D')})});
        case 28: return put(k, {' ', kEscKey});
        case 29: return put(k, {c_('L')});
        default: return put(k, {c_('O'), 'H'});
        }
    }

    int pick(int n) { return int(random_() % uint32_t(n)); }

  private:
    static void put(Keys& k, std::initializer_list<uint8_t> keys) {
        k.insert(k.end(), keys.begin(), keys.end());
    }
    uint8_t one_of(std::initializer_list<uint8_t> keys) {
        return keys.begin()[pick(int(keys.size()))];
    }
    void text(Keys& k, const char* s) {
        for (; *s != 0; ++s) k.push_back(uint8_t(*s));
    }
    void word(Keys& k) {
        text(k, kWords[pick(sizeof kWords / sizeof kWords[0])]);
        if (pick(3) != 0) k.push_back(' ');
    }
    void move(Keys& k) {
        const int n = 1 + pick(4);
        for (int i = 0; i < n; ++i)
            k.push_back(one_of({kUpKey, kDownKey, kLeftKey, kRightKey, c_('E'), c_('X'), c_('S'),
                                c_('H'), c_('F'), c_('A'), kHome, kCtrlLeft, kCtrlHome}));
    }
    void erase(Keys& k) {
        switch (pick(6)) {
        case 0: return put(k, {c_('Q'), one_of({'Y', kDelete, 'U'})});
        case 1: return put(k, {c_('U')});
        default: return put(k, {one_of({c_('G'), kDelete, 0x7F, c_('T'), c_('Y')})});
        }
    }
    void block(Keys& k) {
        switch (pick(4)) {
        case 0: return put(k, {c_('K'), one_of({'B', 'K', 'U'})});
        case 1: return put(k, {c_('K'), one_of({'C', 'V', 'Y'})});
        case 2: put(k, {c_('K'), 'W'}); return text(k, "block.txt\r");
        default:
            put(k, {c_('K'), 'B'});
            move(k);
            return put(k, {c_('K'), 'K'});
        }
    }
    void find(Keys& k) {
        put(k, {c_('Q'), 'F'});
        if (pick(4) == 0) k.push_back('_');
        text(k, kWords[pick(sizeof kWords / sizeof kWords[0])]);
        k.push_back(kEnter);
    }
    void replace(Keys& k) {
        put(k, {c_('Q'), 'A'});
        text(k, pick(2) == 0 ? " " : kWords[pick(sizeof kWords / sizeof kWords[0])]);
        k.push_back(kEnter);
        if (pick(2) == 0) put(k, {c_('P'), c_('M')}); // a line end in the change string
        text(k, kWords[pick(sizeof kWords / sizeof kWords[0])]);
        if (pick(3) == 0) put(k, {c_('P'), c_('M')});
        k.push_back(kEnter);
        const int answers = 1 + pick(4);
        for (int i = 0; i < answers; ++i) k.push_back(one_of({'Y', 'N', '*', kEscKey, 'q'}));
    }
    void reform(Keys& k) {
        put(k, {c_('B')});
        for (int i = 0; i < 3; ++i) k.push_back(one_of({'Y', 'N', kEscKey, '*'}));
    }
    void margin(Keys& k) {
        put(k, {c_('O'), pick(2) == 0 ? uint8_t('L') : uint8_t('R')});
        text(k, one_of({'5', '9'}) == '5' ? "10\r" : "95\r");
    }
    void macro(Keys& k) {
        switch (pick(3)) {
        case 0:
            put(k, {kEscKey, 'M'});
            if (pick(2) == 0) put(k, {c_('P'), c_('V')});
            word(k);
            if (pick(2) == 0) put(k, {c_('P'), one_of({c_('X'), c_('D'), c_('N'), c_('M')})});
            k.push_back(kEnter);
            if (pick(3) == 0) k.push_back('Q');
            return put(k, {one_of({'1', '2', '3'})});
        case 1: return put(k, {kEscKey, 'K', one_of({'N', 'Q', '1'}), '1'});
        default: return put(k, {kEscKey, '1', '2'});
        }
    }

    std::mt19937 random_;
};

// Texts with long lines, tabs, runs of blanks (packed when loaded) and soft returns.
std::string oracle_text(int kind) {
    std::string t;
    for (int line = 0; line < 60; ++line) {
        const int words = kind == 0 ? 3 + line % 40 : 2 + line % 12;
        for (int w = 0; w < words; ++w) {
            t += kWords[(line * 7 + w * 3) % (sizeof kWords / sizeof kWords[0])];
            t += w % 5 == 4 ? "\t" : w % 3 == 2 ? "   " : " ";
        }
        if (kind == 2 && line % 3 != 0) t.back() = char(0xA0); // mode W: a soft space
        t += kind == 2 && line % 3 != 0 ? "\x8d\n" : line % 4 == 3 ? "\r\n\r\n" : "\r\n";
    }
    return t;
}

// The last `n` keys of `typed`, a "." for each rest.
constexpr uint8_t kRestMark = 0xFF;
std::string typed_notation(const Keys& typed, size_t n) {
    std::string s;
    size_t keys = 0, from = typed.size();
    while (from > 0 && keys < n) keys += typed[--from] != kRestMark;
    std::vector<uint8_t> run;
    for (size_t i = from; i <= typed.size(); ++i) {
        if (i == typed.size() || typed[i] == kRestMark) {
            if (!run.empty()) s += key_notation(run) + " ";
            if (i < typed.size()) s += ". ";
            run.clear();
        } else if (typed[i] >= 0x80) {
            run.push_back(0);
            run.push_back(uint8_t(typed[i] - 0x80));
        } else {
            run.push_back(typed[i]);
        }
    }
    return s;
}

TEST(ScreenOracle, RandomCommandsKeepTheScreenTrue) {
    struct Case {
        const char* what;
        int text;
        char mode;
    };
    const Case cases[] = {{"long lines, mode N", 0, 'N'},
                          {"a document, mode A", 1, 'A'},
                          {"soft returns, mode W", 2, 'W'}};
    uint32_t seed = 1;
    for (const bool ibm : {true, false})
        for (const Case& c : cases)
            for (int round = 0; round < 3; ++round, ++seed) {
                OracleRun r(ibm, oracle_text(c.text), c.mode, seed % 2 == 0, ibm);
                r.run.platform.rests_outlast_timeouts = seed % 3 != 0;
                CommandGenerator generator(seed);
                uint8_t previous = 0;
                Keys typed; // the keys and the rests between them, for the report
                int actions = 0;
                // The keys of the next action are typed when the editor waits for more.
                r.run.platform.when_waiting = [&] {
                    if (actions++ == 400 || !r.oracle->drifts().empty()) return;
                    Keys keys;
                    generator.next(keys);
                    for (uint8_t key : keys) {
                        // ESC or ^K, then Q, X, E or P would quit, exit, erase or print.
                        const uint8_t c = uint8_t(key & 0x1F);
                        if ((previous == kEscKey || previous == c_('K')) && key < 0x80 &&
                            (c == c_('Q') || c == c_('X') || c == c_('E') || c == c_('P')))
                            key = ' ';
                        previous = key;
                        r.run.platform.type_key(key);
                        typed.push_back(key);
                        // Now and then keys are typed ahead of the screen.
                        if (generator.pick(10) != 0) {
                            r.run.platform.type_rest();
                            typed.push_back(kRestMark);
                        }
                    }
                    typed.push_back(kRestMark);
                    r.run.platform.type_rest();
                };
                r.run.resume();
                EXPECT_EQ(r.drift(), "")
                    << c.what << (ibm ? ", IBM display" : ", terminal") << ", seed " << seed
                    << ", the last keys typed " << typed_notation(typed, 60);
                EXPECT_GT(r.oracle->comparisons(), 400);
            }
}

TEST(ScreenOracle, KnownDrifts) {
    for (const bool ibm : {true, false}) {
        {
            OracleRun r(ibm, "a;b;c\r\n", 'N');
            r.keys(ctrl('Q') + "A;\r" + ctrl('P') + ctrl('M') + "\r*");
            EXPECT_EQ(r.drift(), "") << "replace with a line end";
            // The window keeps the text's first line on its first row.
            EXPECT_EQ(3, r.run.ed().active.cursor_row);
            EXPECT_EQ(3, r.run.ed().active.line_number);
        }
        {
            OracleRun r(ibm, "12345\r\n", 'N', false);
            r.keys("\x1bM" + ctrl('P') + ctrl('V') + "abc\r1");
            EXPECT_EQ(r.drift(), "") << "macro with ^V";
        }
        {
            // Enter in overwrite mode takes the blank before a line end away.
            OracleRun r(ibm, "one two \r\nthree\r\n", 'A', false);
            r.keys("\r");
            EXPECT_EQ(r.drift(), "") << "Enter in overwrite mode";
        }
        {
            // Enter at the end of the text on the window's last row: the line above gets its
            // hard-return mark.
            OracleRun r(ibm, std::string(30, 'x') + "\r\n", 'A');
            r.keys(std::string(1, char(0xF5)) + "\r" + std::string(25, '\r') + "end");
            EXPECT_EQ(r.drift(), "") << "Enter on the last row";
        }
        {
            // A replace jumps to the top of the text before its search fails.
            OracleRun r(ibm, oracle_text(1), 'A');
            r.keys(std::string(3, char(0xD1)) + ctrl('Q') + "Azzz\r ");
            EXPECT_EQ(r.drift(), "") << "replace that finds nothing";
        }
        {
            // A date stamp that word wrap carries over two lines.
            OracleRun r(ibm, "x\r\n", 'A');
            r.keys(ctrl('O') + "R10\rat " + std::string(1, char(0xA0)));
            EXPECT_EQ(r.drift(), "") << "date stamp wrapped";
        }
        {
            // Date stamps that carry a line past column 255 with the margins released: the
            // line is split, and the view shifts back to the split line's start.
            OracleRun r(ibm, "", 'A', false, false, 40, 10, 1632);
            r.keys(std::string(7, char(0xA0)) + ctrl('O') + "X" + std::string(12, char(0xA0)) +
                   " " + std::string(16, char(0xA0)));
            EXPECT_EQ(r.drift(), "") << "stamps past column 255";
        }
        {
            OracleRun r(ibm, "", 'A', false, false, 40, 10, 1632);
            r.keys(ctrl('O') + "X" + std::string(300, 'a') + " " + std::string(300, 'b'));
            EXPECT_EQ(r.drift(), "") << "typing past column 255 twice";
        }
        {
            // Double spacing, overwrite mode, Enter on the last window row: two scrolls.
            OracleRun r(ibm, oracle_text(0), 'N', false);
            r.keys(ctrl('O') + "S" + ctrl('Q') + "X\r");
            EXPECT_EQ(r.drift(), "") << "two scrolls in one command";
        }
    }
}

} // namespace
} // namespace jex::test
