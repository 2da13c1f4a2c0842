// The settings block: its layout, its shipped bytes, and its one copy inside build/jex.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "config/macro_key_area.h"
#include "config/settings_block.h"

namespace jex {
namespace {

// Views the settings image as plain bytes, so that the first two tests can hold it against fixed
// offsets and against the contents of the built executable. The other tests work on the macro key
// area, where ten definitions lie packed one behind the other, each a length byte followed by that
// many key bytes. A change to one definition moves those behind it, so a position has to be found
// again with macro_locate after a change, and the free count has to follow the lengths.
std::vector<uint8_t> image_bytes(const SettingsImage& s) {
    const auto* p = reinterpret_cast<const uint8_t*>(&s);
    return std::vector<uint8_t>(p, p + sizeof s);
}

TEST(SettingsBlock, ShippedBytesAtTheirOffsets) {
    const SettingsImage s = shipped_settings();
    const std::vector<uint8_t> b = image_bytes(s);
    struct Case {
        size_t offset;
        uint8_t value;
    };
    const Case cases[] = {
        {0x00, 'J'},
        {0x04, 'F'},
        {0x05, 0x01},
        {0x06, 0x10},
        {0x07, 0x80},
        {0x08, 0xFF},
        {0x09, 80},
        {0x0A, 24},
        {0x0B, 0x00},
        {0x0C, 0x07},
        {0x0D, 0x7F},
        {0x17, 0xFF},
        {0x18, 'A'},
        {0x19, 0x00},
        {0x1A, 0x00},
        {0x1B, 0xFF},
        {0x1C, 0xFF},
        {0x1D, 1},
        {0x1E, 70},
        {0x1F, 56},
        {0x20, 2},
        {0x21, 1},
        {0x25, 0x02},
        {0x26, '_'},
        {0x27, 7},
        {0x28, 6},
        {0x29, 15},
        {0x2A, 35},
        {0x2B, 55},
        {0x2C, 0},
        {0x30, 0xFF},
        {0x31, 0x00},
        {0x37, 'T'},
        {0x3E, 'e'},
        {0x3F, ' '},
        {0x46, ' '},
        {0x47, 0},
        {0x7A, 0xFF},
        {0x7B, 0x04},
        {0x7F, 0x16},
        {0x80, 0xFF},
        {0x81, 0x11},
        {0x84, 0x12},
        {0x86, 0xFF},
        {0x137, 0xF4},
        {0x138, 0x03},
        {0x139, 0},
        // ScreenCodes behind the block.
        {1335 + 0, 0x00},
        {1335 + 1, 0xB8},
        {1335 + 2, 4},
        {1335 + 3, 0x1B},
        {1335 + 6, 'J'},
        {1335 + 16, 'K'},
        {1335 + 21, 'L'},
        {1335 + 26, 'M'},
        {1335 + 30, '7'},
        {1335 + 37, 8},
        {1335 + 40, '0'},
        {1335 + 45, 'H'},
        {1335 + 46, 0xFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b[c.offset], c.value) << "offset " << std::hex << c.offset;
    // Every byte not named above in the reserved ranges and key area is zero.
    for (size_t i = 0x10; i <= 0x16; ++i) EXPECT_EQ(b[i], 0);
    for (size_t i = 0x117; i <= 0x136; ++i) EXPECT_EQ(b[i], 0);
    // From 0x139 (313) up to 1335 lie 1022 bytes: ten length bytes, all 0 for empty keys, and 1012
    // for definitions. The bytes F4 03 at 0x137, read low byte first, are 0x03F4, the same 1012
    // that a reset area reports as free.
    for (size_t i = 0x139; i < 1335; ++i) EXPECT_EQ(b[i], 0);
}

TEST(SettingsBlock, EmbeddedOnceInTheExecutable) {
    std::ifstream in(JEX_BINARY, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << JEX_BINARY;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. Stream buffer iterators also take whitespace bytes, which formatted reading
    // would skip.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    const uint8_t signature[kSignatureLength] = {'J', 'E', 'X', 'C', 'F', 0x01, 0x10};
    std::vector<size_t> found;
    // Adding to i, rather than subtracting from the unsigned size, keeps the bound right for a
    // file shorter than the signature.
    for (size_t i = 0; i + kSignatureLength <= file.size(); ++i)
        if (std::memcmp(&file[i], signature, kSignatureLength) == 0) found.push_back(i);
    ASSERT_EQ(found.size(), 1u);
    // std::equal below gets no end for the file, so the whole image must be known to fit behind
    // the signature before it runs.
    ASSERT_LE(found[0] + sizeof(SettingsImage), file.size());
    const std::vector<uint8_t> expected = image_bytes(shipped_settings());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + long(found[0])));
}

// A key area holding the given definitions (lengths and bytes), recounted.
MacroKeyArea area_with(const std::vector<std::vector<uint8_t>>& keys) {
    MacroKeyArea a{};
    macro_reset(a);
    // The index in the list is the key number, and keys past the end of the list stay empty.
    // EXPECT is used because ASSERT can't return from a function that has a result.
    for (size_t n = 0; n < keys.size(); ++n)
        EXPECT_TRUE(macro_replace(a, int(n), keys[n].data(), int(keys[n].size()), MacroFlag::none));
    return a;
}

TEST(MacroKeyArea, ResetAndRecountOfAFreshArea) {
    MacroKeyArea a{};
    // With a zeroed area the checks below would pass even if macro_reset cleared nothing; the 0x55
    // filling makes it do the work.
    std::memset(&a, 0x55, sizeof a);
    macro_reset(a);
    EXPECT_EQ(a.free_bytes(), 1012);
    for (uint8_t b : a.macro_defs) EXPECT_EQ(b, 0);
    for (int n = 0; n < 10; ++n) EXPECT_EQ(a.macro_defs[macro_locate(a, n)], 0);
    // Nine empty definitions take one length byte each, so the tenth starts at offset 9.
    EXPECT_EQ(macro_locate(a, 9), 9);
}

TEST(MacroKeyArea, FitIsDecidedByOneByte) {
    MacroKeyArea a = area_with({});
    std::vector<uint8_t> big(128, 'x');
    // Fill down to a known free count: seven keys of 128 take 896, leaving 116.
    for (int n = 0; n < 7; ++n) ASSERT_TRUE(macro_replace(a, n, big.data(), 128, MacroFlag::none));
    // 1012 - 7 * 128 = 116. The length bytes are not charged, as the ten of them are always
    // present.
    ASSERT_EQ(a.free_bytes(), 116);
    std::vector<uint8_t> exact(116, 'y');
    // A definition for an empty key must be shorter than the free count: 116 into 116 is refused
    // and leaves the key empty, while 115 goes in and leaves 1.
    EXPECT_FALSE(macro_replace(a, 7, exact.data(), 116, MacroFlag::none));
    EXPECT_EQ(a.macro_defs[macro_locate(a, 7)], 0);
    EXPECT_TRUE(macro_replace(a, 7, exact.data(), 115, MacroFlag::none));
    EXPECT_EQ(a.free_bytes(), 1);
}

TEST(MacroKeyArea, ReplacingKeyZeroKeepsTheOthers) {
    MacroKeyArea a = area_with({{'a', 'b'}, {'c'}, {'d', 'e', 'f'}, {}, {'g'}});
    MacroKeyArea before = a;
    const uint8_t longer[] = {'1', '2', '3', '4'};
    ASSERT_TRUE(macro_replace(a, 0, longer, 4, MacroFlag::none));
    // Key 0 grows from 3 stored bytes to 5, length byte included, so key 1 moves from offset 3 to
    // 5. The comparison runs from key 1 through the length byte of key 9, 14 bytes in all, which
    // must move unchanged.
    const int old_start = macro_locate(before, 1), new_start = macro_locate(a, 1);
    EXPECT_EQ(new_start, 5);
    EXPECT_EQ(0, std::memcmp(before.macro_defs + old_start, a.macro_defs + new_start,
                             size_t(macro_locate(before, 9) + 1 - old_start)));
    EXPECT_EQ(a.free_bytes(), 1012 - 4 - 1 - 3 - 1);
}

TEST(MacroKeyArea, FlagsOnTheFirstTwoKeyBytes) {
    // The flags are kept in the high bit of the key bytes: 'a' is 0x61 and becomes 0xE1, 'b' is
    // 0x62 and becomes 0xE2. They take no room, so the stored length equals the number of keys.
    struct Case {
        std::vector<uint8_t> keys;
        MacroFlag flag;
        std::vector<uint8_t> stored;
    } cases[] = {
        {{'a', 'b'}, MacroFlag::no_repeat, {0xE1, 'b'}},
        {{'a', 'b'}, MacroFlag::quiet, {0xE1, 0xE2}},
        {{'a'}, MacroFlag::quiet, {0xE1}}, // Q on one byte is N
        {{'a', 'b'}, MacroFlag::none, {'a', 'b'}},
    };
    for (const Case& c : cases) {
        MacroKeyArea a = area_with({});
        ASSERT_TRUE(macro_replace(a, 3, c.keys.data(), int(c.keys.size()), c.flag));
        const int p = macro_locate(a, 3);
        EXPECT_EQ(a.macro_defs[p], c.stored.size());
        EXPECT_EQ(
            std::vector<uint8_t>(a.macro_defs + p + 1, a.macro_defs + p + 1 + c.stored.size()),
            c.stored);
    }
}

TEST(MacroKeyArea, RecountClearsADamagedArea) {
    for (const uint8_t length : {uint8_t(128), uint8_t(129)}) {
        MacroKeyArea a = area_with({{'a'}, {'b'}});
        // Writing the length directly goes round macro_replace, so the free count is out of date
        // until the recount. 128 is still a valid length and is charged in full; 129 makes the
        // recount empty the whole area, the good keys 0 and 1 included.
        a.macro_defs[macro_locate(a, 5)] = length;
        macro_recount(a);
        if (length == 128) {
            EXPECT_EQ(a.free_bytes(), 1012 - 2 - 128);
            EXPECT_EQ(a.macro_defs[1], 'a');
        } else {
            EXPECT_EQ(a.free_bytes(), 1012);
            EXPECT_EQ(a.macro_defs[0], 0);
            EXPECT_EQ(a.macro_defs[1], 0);
        }
    }
    // Lengths that add up to more than 1012.
    MacroKeyArea a{};
    macro_reset(a);
    int p = 0;
    // Each length of 113 is valid by itself, but nine make 1017, so only the check on the sum can
    // catch this. The step of 114 passes over the length byte and its 113 keys.
    for (int n = 0; n < 9; ++n) {
        a.macro_defs[p] = 113;
        p += 114;
    }
    macro_recount(a);
    EXPECT_EQ(a.free_bytes(), 1012);
    EXPECT_EQ(a.macro_defs[0], 0);
}

} // namespace
} // namespace jex
