// The terminfo reader on entries the test compiles itself, in both formats, whole and damaged,
// found through the search order; and the parameter language, case by case from terminfo(5).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/terminal_caps.h"
#include "platform/posix/terminfo_entry.h"
#include "platform/posix/terminfo_parameters.h"
#include "tests/support/setup_harness.h"

namespace jex {
namespace {

using test::Bytes;
namespace ti = terminfo_index;

// A terminal description to compile: capabilities by standard index, extended strings by name.
struct Description {
    // Chooses the magic number and the width of each entry in the numbers section; the other
    // counts and offsets stay 16 bits in both formats.
    bool wide_numbers = false;
    std::string names = "jex-test|a terminal of the tests";
    // The ordered maps let compile() read a section's length from its highest index, so one high
    // index brings in filler for the gaps below it.
    std::map<int, bool> flags;
    std::map<int, int> numbers;
    std::map<int, std::string> strings;
    // A vector, so the order given is the order written; a value and its name are paired by
    // position alone.
    std::vector<std::pair<std::string, std::string>> extended;
};

// Low byte first, so 0432 (0x011A) becomes 1A 01. A count or offset of -1 becomes FF FF, the mark
// for absent.
void put_short(Bytes& out, int v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

// The low half goes first, then the high half: 0x1000000 becomes 00 00 00 01. The shift keeps the
// sign, so -1 fills all four bytes with FF and still reads as absent.
void put_number(Bytes& out, int v, bool wide) {
    put_short(out, v);
    if (wide) put_short(out, v >> 16);
}

// Padding counts from the start of the entry, so `out` must hold everything written so far. The
// numbers and the extended header have to start at an even offset.
void align(Bytes& out) {
    if (out.size() % 2 != 0) out.push_back(0);
}

// The compiled form, as term(5) lays it out.
Bytes compile(const Description& d) {
    // The sections are indexed by position, so each must reach its highest used index. Flags 1 and
    // 4 alone, for instance, need five bytes, with 0 at positions 0, 2 and 3.
    const int flag_count = d.flags.empty() ? 0 : d.flags.rbegin()->first + 1;
    const int number_count = d.numbers.empty() ? 0 : d.numbers.rbegin()->first + 1;
    const int string_count = d.strings.empty() ? 0 : d.strings.rbegin()->first + 1;
    std::string table;
    // Indexes without a string keep -1, which the reader must take as absent, not as an offset.
    std::vector<int> offsets(size_t(string_count), -1);
    for (const auto& [index, value] : d.strings) {
        offsets[size_t(index)] = int(table.size());
        table += value;
        table += '\0';
    }
    Bytes out;
    put_short(out, d.wide_numbers ? 01036 : 0432);
    // The size includes the NUL that is pushed after the names.
    put_short(out, int(d.names.size() + 1));
    put_short(out, flag_count);
    put_short(out, number_count);
    put_short(out, string_count);
    put_short(out, int(table.size()));
    out.insert(out.end(), d.names.begin(), d.names.end());
    out.push_back(0);
    for (int i = 0; i < flag_count; ++i) out.push_back(d.flags.count(i) && d.flags.at(i) ? 1 : 0);
    align(out);
    for (int i = 0; i < number_count; ++i)
        put_number(out, d.numbers.count(i) ? d.numbers.at(i) : -1, d.wide_numbers);
    for (int offset : offsets) put_short(out, offset);
    out.insert(out.end(), table.begin(), table.end());
    if (d.extended.empty()) return out;
    align(out);
    // Values and names are gathered apart because the name offsets count from the start of the
    // names, not from the start of the shared table. The first name therefore has offset 0
    // although the values precede it.
    std::string values, names;
    std::vector<int> value_offsets, name_offsets;
    for (const auto& [name, value] : d.extended) {
        value_offsets.push_back(int(values.size()));
        values += value + '\0';
        name_offsets.push_back(int(names.size()));
        names += name + '\0';
    }
    const int count = int(d.extended.size());
    put_short(out, 0); // booleans
    put_short(out, 0); // numbers
    put_short(out, count);
    // Every string has two offsets, one for its value and one for its name.
    put_short(out, 2 * count);
    put_short(out, int(values.size() + names.size()));
    for (int offset : value_offsets) put_short(out, offset);
    for (int offset : name_offsets) put_short(out, offset);
    out.insert(out.end(), values.begin(), values.end());
    out.insert(out.end(), names.begin(), names.end());
    return out;
}

// The description most tests start from. It has no clear_screen on purpose of use: a non-empty
// clear string in the loaded capabilities shows that the ANSI set was taken. The padding $<3> in
// clr_eol tells raw entry strings from cleaned ones.
Description xterm_like(bool wide_numbers) {
    Description d;
    d.wide_numbers = wide_numbers;
    d.flags = {{ti::auto_right_margin, true}, {ti::eat_newline_glitch, true}};
    d.numbers = {{ti::max_colors, wide_numbers ? 256 : 8}};
    d.strings = {{ti::cursor_address, "\x1b[%i%p1%d;%p2%dH"},
                 {ti::clr_eol, "\x1b[K$<3>"},
                 {ti::carriage_return, "\r"},
                 {ti::set_a_foreground, "\x1b[3%p1%dm"}};
    d.extended = {{"Cs", "\x1b]12;%p1%s\x07"}, {"Ss", "\x1b[%p1%d q"}, {"Se", "\x1b[2 q"}};
    return d;
}

// Writes an entry under `directory`/`subdirectory`/`name`.
void install(const std::string& directory, const std::string& subdirectory, const std::string& name,
             const Bytes& bytes) {
    ::mkdir(directory.c_str(), 0755);
    // mkdir makes one level only, so the parent of `directory` must exist already. Its result is
    // ignored, which lets several entries share a directory.
    const std::string sub = directory + "/" + subdirectory;
    ::mkdir(sub.c_str(), 0755);
    test::write_file(sub + "/" + name, bytes);
}

TEST(TerminfoEntry, ReadsEachCapabilityKindInBothFormats) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "32-bit numbers" : "legacy");
        const auto e = TerminfoEntry::parse(compile(xterm_like(wide)));
        ASSERT_TRUE(e.has_value());
        EXPECT_TRUE(e->flag(ti::auto_right_margin));
        EXPECT_TRUE(e->flag(ti::eat_newline_glitch));
        EXPECT_FALSE(e->flag(ti::back_color_erase)); // beyond the flags in the file
        // Index 0 lies inside the flags section but was not given, so this reads a stored 0,
        // unlike the index past the end above.
        EXPECT_FALSE(e->flag(0));
        EXPECT_EQ(e->number(ti::max_colors), wide ? 256 : 8);
        // Also inside its section: compile() filled the gap with -1, and the wide format must
        // extend it to a full -1 too.
        EXPECT_EQ(e->number(0), -1);
        EXPECT_EQ(e->string(ti::cursor_address), "\x1b[%i%p1%d;%p2%dH");
        EXPECT_EQ(e->string(ti::clr_eol), "\x1b[K$<3>");
        EXPECT_EQ(e->string(ti::clear_screen), "");     // absent
        EXPECT_EQ(e->string(ti::set_a_background), ""); // beyond the strings in the file
        EXPECT_EQ(e->extended_string("Ss"), "\x1b[%p1%d q");
        EXPECT_EQ(e->extended_string("Se"), "\x1b[2 q");
        // A mere prefix of "Ss" and "Se" must not match; extended names are compared whole.
        EXPECT_EQ(e->extended_string("S"), "");
    }
}

// The value's low 16 bits are all zero, so a reader that dropped the high half would return 0.
TEST(TerminfoEntry, NumbersNeedingThirtyTwoBits) {
    Description d = xterm_like(true);
    d.numbers[ti::max_colors] = 0x1000000;
    const auto e = TerminfoEntry::parse(compile(d));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->number(ti::max_colors), 0x1000000);
}

TEST(TerminfoEntry, DamagedEntriesNeverReadOutsideTheirBytes) {
    const Bytes whole = compile(xterm_like(false));
    // Any truncation: the entry is refused, or what it reads is absent or whole.
    for (size_t size = 0; size < whole.size(); ++size) {
        const auto e = TerminfoEntry::parse(Bytes(whole.begin(), whole.begin() + long(size)));
        if (!e) continue;
        const std::string_view s = e->extended_string("Ss");
        // A cut value must not come back shortened: the string is either missing or complete.
        EXPECT_TRUE(s.empty() || s == "\x1b[%p1%d q") << size;
    }
    // Cut inside the standard part: no entry.
    EXPECT_FALSE(TerminfoEntry::parse(Bytes(whole.begin(), whole.begin() + 40)));
    // A wrong magic number, a negative count: no entry.
    Bytes wrong = whole;
    // Turns the legacy magic 0x011A into 0x011B.
    wrong[0] = 0x1B;
    EXPECT_FALSE(TerminfoEntry::parse(wrong));
    Bytes negative = whole;
    // Byte 9 is the high byte of the fifth header field, so 0x80 sets the sign bit of the count.
    negative[9] = 0x80; // string count
    EXPECT_FALSE(TerminfoEntry::parse(negative));

    // A string offset past the table and a table without its last NUL: those strings absent.
    Description d;
    d.strings = {{ti::carriage_return, "\r"}, {ti::cursor_address, "AB"}};
    Bytes bytes = compile(d);
    // The table is the last 5 bytes, "\r", NUL, "AB", NUL. Before it stand the 2-byte offsets, as
    // many as the highest string index plus one, so stepping back over both finds the first
    // offset.
    const size_t offsets = bytes.size() - 5 - 2 * size_t(ti::cursor_address + 1);
    bytes[offsets + 2 * size_t(ti::carriage_return)] = 0x7F; // offset 127
    bytes.back() = 'C';                                      // "AB" loses its NUL
    const auto e = TerminfoEntry::parse(bytes);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->string(ti::carriage_return), "");
    EXPECT_EQ(e->string(ti::cursor_address), "");

    // An extended part whose table is cut short is left out; the standard part stays.
    Bytes cut = whole;
    // Removes just the final name, "Se" with its NUL. "Ss" is still there in full, yet it must be
    // reported absent, because the declared table size no longer fits and the extended part is
    // dropped as a whole.
    cut.resize(cut.size() - 3);
    const auto c = TerminfoEntry::parse(cut);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->extended_string("Ss"), "");
    EXPECT_EQ(c->string(ti::cursor_address), "\x1b[%i%p1%d;%p2%dH");
}

TEST(TerminfoSearchOrder, FirstPlaceHoldingAGoodEntryWins) {
    test::TempDir tmp;
    // The colour count serves as a label: the number read back tells which directory the entry
    // came from.
    const auto entry_with_colours = [](int colours) {
        Description d = xterm_like(false);
        d.numbers[ti::max_colors] = colours;
        return compile(d);
    };
    install(tmp.path("env"), "j", "jex-test", entry_with_colours(1));
    ::mkdir(tmp.path("home").c_str(), 0755);
    // install() cannot create "home" itself, hence the mkdir before it.
    install(tmp.path("home") + "/.terminfo", "j", "jex-test", entry_with_colours(2));
    install(tmp.path("dir1"), "6a", "jex-test", entry_with_colours(3)); // by its hex code
    install(tmp.path("dir2"), "j", "jex-test", entry_with_colours(4));
    // The right legacy magic followed by half a field, so the file is found but cannot be parsed.
    install(tmp.path("bad"), "j", "jex-test", Bytes{0x1A, 0x01, 0x05});

    const auto colours = [](const TerminfoSearch& s) {
        const auto e = find_terminfo_entry(s);
        // 0 stands for no entry found; the installed ones use 1 to 4.
        return e ? e->number(ti::max_colors) : 0;
    };
    TerminfoSearch s{"jex-test", tmp.path("env"), tmp.path("home"),
                     tmp.path("dir1") + ":" + tmp.path("dir2")};
    EXPECT_EQ(colours(s), 1);
    // From here each step disables the place that won before, so the next in order must answer:
    // TERMINFO, the home directory, then the directory list from left to right.
    s.terminfo = "";
    EXPECT_EQ(colours(s), 2);
    s.home = tmp.path("nowhere");
    EXPECT_EQ(colours(s), 3);
    // The empty element between the colons must not end the search either.
    s.terminfo_dirs = tmp.path("bad") + "::" + tmp.path("dir2"); // damaged: on to the next
    EXPECT_EQ(colours(s), 4);
    s.terminfo_dirs = "";
    EXPECT_EQ(colours(s), 0);
    s.term = "jex-no-such-terminal";
    EXPECT_FALSE(find_terminfo_entry(s));
    // None of these is a plain file name, so they must find nothing even with a directory that
    // holds a good entry.
    for (const char* name : {"", ".", "..", "j/jex-test"}) {
        s = TerminfoSearch{name, tmp.path("env"), "", ""};
        EXPECT_FALSE(find_terminfo_entry(s)) << name;
    }
}

// The environment of load_terminal_caps, put back afterwards.
class TerminalEnvironment : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to "", so that TearDown can
            // unset it again.
            saved_.emplace_back(v != nullptr ? std::optional<std::string>(v) : std::nullopt);
        }
        ::setenv("TERMINFO", dir_.dir().c_str(), 1);
        ::setenv("HOME", dir_.path("home").c_str(), 1);
        ::unsetenv("TERMINFO_DIRS");
    }
    void TearDown() override {
        // saved_[i] belongs to kNames[i], since SetUp pushed one value per name in that order.
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) {
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }
    // Installs the entry under the same name on each call, so a test can load several descriptions
    // in turn. TERM is set here, not in SetUp.
    TerminalCaps caps_of(const Description& d) {
        install(dir_.dir(), "j", "jex-test", compile(d));
        ::setenv("TERM", "jex-test", 1);
        return load_terminal_caps(1);
    }

    static constexpr const char* kNames[] = {"TERM", "TERMINFO", "HOME", "TERMINFO_DIRS"};
    test::TempDir dir_;
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(TerminalEnvironment, CapabilitiesComeFromTheEntryWithoutPadding) {
    const TerminalCaps c = caps_of(xterm_like(true));
    EXPECT_EQ(c.cursor_address, "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(c.clear_eol, "\x1b[K");
    EXPECT_EQ(c.foreground, "\x1b[3%p1%dm");
    EXPECT_EQ(c.cursor_style, "\x1b[%p1%d q");
    EXPECT_EQ(c.cursor_style_reset, "\x1b[2 q");
    EXPECT_EQ(c.colors, 256);
    EXPECT_TRUE(c.auto_margin);
    EXPECT_TRUE(c.wrap_glitch);
    EXPECT_FALSE(c.back_color_erase);
    // A usable entry is not topped up from the ANSI set: what it lacks stays empty.
    EXPECT_EQ(c.clear, "");
    // The description has no such string, so this one does not depend on the entry.
    EXPECT_EQ(c.paste_on, "\x1b[?2004h");
}

TEST_F(TerminalEnvironment, UnusableEntriesGetTheAnsiSet) {
    Description no_cursor_address = xterm_like(false);
    no_cursor_address.strings.erase(ti::cursor_address);
    Description generic = xterm_like(false);
    generic.flags[ti::generic_type] = true;
    Description hard_copy = xterm_like(false);
    hard_copy.flags[ti::hard_copy] = true;
    for (const Description& d : {no_cursor_address, generic, hard_copy}) {
        const TerminalCaps c = caps_of(d);
        EXPECT_EQ(c.cursor_address, "\x1b[%i%p1%d;%p2%dH");
        // The descriptions have no clear string of their own, so this line proves the fallback.
        EXPECT_EQ(c.clear, "\x1b[H\x1b[2J");
        EXPECT_EQ(c.colors, 8);
    }
    ::setenv("TERM", "jex-no-such-terminal", 1);
    EXPECT_EQ(load_terminal_caps(1).clear, "\x1b[H\x1b[2J");
}

struct Expansion {
    const char* cap;
    TerminfoParameters params;
    // Built from a literal, so it ends at the first NUL; an expected output cannot contain one.
    std::string_view expected;
};

// Each expected string worked out from terminfo(5): the stack language, and printf(3) for the
// formats; where the manual leaves a case open, as the terminal libraries settle it (%i counts
// once, %c of 0 sends 0200).
const Expansion kExpansions[] = {
    // Cursor addressing as in the manual's examples.
    {"\x1b[%i%p1%d;%p2%dH", {3, 12}, "\x1b[4;13H"},
    {"\x1b&a%p2%2dc%p1%2dY", {3, 12}, "\x1b&a12c 3Y"},
    {"\x1b=%p1%' '%+%c%p2%' '%+%c", {3, 12}, "\x1b=#,"},
    {"\x14%p1%c%p2%c", {3, 12}, "\x14\x03\x0c"},
    {"%i%i%p1%d;%p2%d", {0, 0}, "1;1"},
    {"\x10%p1%c%p2%c", {0, 256}, "\x10\x80\x80"},
    {"100%%", {}, "100%"},
    // Constants and arithmetic: push(pop() op pop()), the operands in the usual order.
    {"%{42}%d %'A'%d %'A'%c", {}, "42 65 A"},
    {"%p1%p2%+%d %p1%p2%-%d %p1%p2%*%d %p1%p2%/%d %p1%p2%m%d", {7, 3}, "10 4 21 2 1"},
    {"%p1%{0}%/%d %p1%{0}%m%d", {7}, "0 0"},
    {"%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d", {12, 10}, "8 14 6"},
    {"%p1%p2%=%d%p1%p2%<%d%p1%p2%>%d", {2, 3}, "010"},
    {"%p1%p2%A%d%p1%p2%O%d%p1%!%d%p2%!%d", {1, 0}, "0101"},
    {"%p1%~%d", {0}, "-1"},
    {"%p1%l%d", {5}, "0"},
    // Variables, dynamic and static; each call starts them at 0.
    {"%p1%Pa%ga%ga%+%d", {5}, "10"},
    {"%p1%PZ%gZ%d %gb%d", {9}, "9 0"},
    // All nine parameters; a pop from the empty stack gives 0.
    {"%p9%d%p8%d%p1%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "981"},
    {"%d", {}, "0"},
    // Conditionals: nested, else-if chains, no else.
    {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", {1}, "\x1b[31m"},
    {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", {9}, "\x1b[91m"},
    {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", {200}, "\x1b[38;5;200m"},
    {"%?%p1%t%?%p2%tA%eB%;%eC%;.", {1, 1}, "A."},
    {"%?%p1%t%?%p2%tA%eB%;%eC%;.", {1, 0}, "B."},
    {"%?%p1%t%?%p2%tA%eB%;%eC%;.", {0, 1}, "C."},
    {"x%?%p1%tyes%;z", {0}, "xz"},
    // printf-style formats.
    {"%p1%x %p1%X %p1%o %p1%#x %p1%#X %p2%#o %p2%#x", {255, 8}, "ff FF 377 0xff 0XFF 010 0x8"},
    {"[%p1%5d][%p1%:-5d][%p1%:+d][%p1% d][%p1%.3d][%p1%03d]",
     {42},
     "[   42][42   ][+42][ 42][042][042]"},
    {"[%p1%d][%p1%5d][%p1%x]", {-5}, "[-5][   -5][fffffffb]"},
    {"[%p1%s][%p1%4s][%p1%.1s][%p1%:-4s]", {42}, "[42][  42][4][42  ]"},
    {"[%p1%.0d][%p1%#x]", {0}, "[][0]"},
    // Codes that are not the language's are left out.
    {"a%zb%", {}, "ab"},
};

TEST(TerminfoParameters, ExpandsTheLanguageOfTheManual) {
    // Two rows traced: with 3 and 12, %' '%+ adds 32 to each, giving 35 '#' and 44 ','. In the
    // colour chain, 9 fails the test below 8, passes the one below 16, and sends 9 followed by
    // 9-8, hence "91".
    for (const Expansion& e : kExpansions) {
        EXPECT_EQ(expand_parameters(e.cap, e.params), e.expected) << e.cap;
    }
}

TEST(TerminfoParameters, ExpandCapFillsInTwoParametersWithoutPadding) {
    // %i adds one to both parameters, so the zero-based 2, 3 are sent as 3, 4.
    EXPECT_EQ(expand_cap("\x1b[%i%p1%d;%p2%dH", 2, 3), "\x1b[3;4H");
    // The second parameter may be left out. 4+1 gives 5, and the padding $<5*> is removed.
    EXPECT_EQ(expand_cap("\x1b[%p1%{1}%+%dX$<5*>", 4), "\x1b[5X");
    EXPECT_EQ(expand_cap("", 4), "");
    // A damaged entry's widths cannot make an expansion large.
    EXPECT_EQ(expand_parameters("%p1%99999d%p1%.99999d", {7}).size(), 2 * 255u);
}

} // namespace
} // namespace jex
