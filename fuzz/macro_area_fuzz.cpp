// macro_recount on random key areas, then random replacements: the area always has the shape
// of macro_checks.h, a recount of a recounted area changes nothing, and a replacement changes
// only its own key (stored with its flags when it fits, undefined when it does not).
#include <cstdint>
#include <cstring>
#include <string>

#include "config/macro_key_area.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/macro_checks.h"

namespace {

using jex::MacroFlag;
using jex::MacroKeyArea;
using jex::fuzz::require;

// Key n's definition: its length byte and key bytes.
std::string definition(const MacroKeyArea& area, int n) {
    const int p = jex::macro_locate(area, n);
    require(p >= 0 && p < jex::kMacroDefsSize, "a key's place lies in the area");
    return std::string(reinterpret_cast<const char*>(area.macro_defs + p),
                       size_t(1 + area.macro_defs[p]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    jex::fuzz::FuzzInput in(data, size);
    MacroKeyArea area{};
    const std::string start = in.bytes(sizeof area);
    std::memcpy(&area, start.data(), start.size());
    jex::macro_recount(area);
    jex::fuzz::check_macro_area(area);
    MacroKeyArea again = area;
    jex::macro_recount(again);
    require(std::memcmp(&again, &area, sizeof area) == 0, "a recount of a recounted area keeps it");

    while (!in.empty()) {
        const int n = int(in.number(jex::kMacroKeys - 1));
        const int length = int(in.number(jex::kMacroMaxLength));
        const MacroFlag flag = MacroFlag(in.number(2));
        std::string keys = in.bytes(size_t(length));
        for (char& k : keys) k = char(k & 0x7F); // key bytes are 7-bit
        keys.resize(size_t(length), 'k');
        std::string others[jex::kMacroKeys];
        for (int k = 0; k < jex::kMacroKeys; ++k) others[k] = definition(area, k);

        const bool stored = jex::macro_replace(
            area, n, reinterpret_cast<const uint8_t*>(keys.data()), length, flag);
        jex::fuzz::check_macro_area(area);
        for (int k = 0; k < jex::kMacroKeys; ++k)
            if (k != n) require(definition(area, k) == others[k], "other keys stay as they were");
        const std::string mine = definition(area, n);
        if (!stored || length == 0) {
            require(mine == std::string(1, '\0'), "a key that did not fit is undefined");
            continue;
        }
        require(mine.size() == size_t(1 + length), "a stored key has its length");
        std::string expected = keys;
        if (flag != MacroFlag::none) expected[0] = char(expected[0] | 0x80);
        if (flag == MacroFlag::quiet && length >= 2) expected[1] = char(expected[1] | 0x80);
        require(mine.substr(1) == expected, "a stored key holds its keys and flags");
    }
    return 0;
}
