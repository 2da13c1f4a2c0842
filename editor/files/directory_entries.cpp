/*
 * Matches file names against wildcard patterns and lays them out as fixed-width listing entries.
 * Both jobs first split a name at its last dot, so name part and extension are matched or padded
 * separately. Matching ignores the case of ASCII letters, while an entry keeps them as they are.
 */
#include "editor/files/directory_entries.h"

namespace jex {

namespace {

struct NameParts {
    std::string name;
    std::string extension;
};

// The extension follows the last "." that is not the first character.
NameParts split_name(const std::string& s) {
    const size_t dot = s.rfind('.');
    if (dot == std::string::npos || dot == 0) return {s, ""};
    return {s.substr(0, dot), s.substr(dot + 1)};
}

char fold(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 0x20) : c;
}

// One field: "*" takes any run of characters, "?" one character or, at the end of the field,
// none (DOS pads fields with blanks, which "?" matches).
bool match_field(const std::string& p, size_t i, const std::string& s, size_t j) {
    while (i < p.size()) {
        if (p[i] == '*') {
            // Tries every length for the run, the empty one included, so a later mismatch can fall
            // back to a longer run.
            for (size_t k = j; k <= s.size(); ++k)
                if (match_field(p, i + 1, s, k)) return true;
            return false;
        }
        if (j == s.size()) {
            if (p[i] != '?') return false;
        } else {
            if (p[i] != '?' && fold(p[i]) != fold(s[j])) return false;
            ++j;
        }
        ++i;
    }
    return j == s.size();
}

void put_field(std::array<uint8_t, kDirectoryEntryWidth>& out, int at, const std::string& s,
               int width) {
    for (int i = 0; i < width; ++i)
        out[size_t(at + i)] = i < int(s.size()) ? uint8_t(s[size_t(i)]) : ' ';
    // In a field of 8, ABCDEFGHI becomes ABCDEFG~.
    if (int(s.size()) > width) out[size_t(at + width - 1)] = '~';
}

} // namespace

bool dos_pattern_match(const std::string& pattern, const std::string& name) {
    // Without this test * would match .rc, whose leading dot belongs to its name part.
    if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
    const NameParts p = split_name(pattern);
    const NameParts n = split_name(name);
    return match_field(p.name, 0, n.name, 0) && match_field(p.extension, 0, n.extension, 0);
}

std::array<uint8_t, kDirectoryEntryWidth> directory_entry(const std::string& name) {
    std::array<uint8_t, kDirectoryEntryWidth> out;
    out.fill(' ');
    const NameParts n = split_name(name);
    put_field(out, 0, n.name, 8);
    out[8] = '.';
    put_field(out, 9, n.extension, 3);
    return out;
}

} // namespace jex
