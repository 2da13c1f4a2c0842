// The terminfo reader on random entry files and the parameter expander on the strings it finds:
// nothing is read outside the file's bytes (the sanitizers see to that), a string found holds
// no NUL, and every expansion stays within what its string can give.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/invariants.h"
#include "platform/posix/terminfo_entry.h"
#include "platform/posix/terminfo_parameters.h"

namespace {

using jex::fuzz::FuzzInput;
using jex::fuzz::require;

// What one expansion may give at most: each character of the string, or a field of at most
// 255 characters (a conversion) or of one (a %c) for each code.
void check_expansion(const std::string& cap, const jex::TerminfoParameters& params) {
    const std::string out = jex::expand_parameters(cap, params);
    require(out.size() <= 256 * cap.size(), "an expansion larger than its string can give");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    jex::TerminfoParameters params{};
    for (int& p : params) p = int(in.number(UINT32_MAX));
    const std::string rest = in.rest();
    // The rest as an expansion's string, then as an entry's bytes.
    check_expansion(rest, params);
    const auto entry = jex::TerminfoEntry::parse(std::vector<uint8_t>(rest.begin(), rest.end()));
    if (!entry) return 0;
    for (int i = -1; i < 500; ++i) {
        entry->flag(i);
        entry->number(i);
        const std::string_view s = entry->string(i);
        require(s.find('\0') == std::string_view::npos, "a string with a NUL in it");
        if (!s.empty()) check_expansion(std::string(s), params);
    }
    for (const char* name : {"Ss", "Se", "Cs", "", "S"}) {
        const std::string_view s = entry->extended_string(name);
        require(s.find('\0') == std::string_view::npos, "an extended string with a NUL in it");
        if (!s.empty()) check_expansion(std::string(s), params);
    }
    return 0;
}
