/*
 * Turns a tree of case folders into CaseFiles records. read_cases finds a folder by its keys file,
 * read_case loads what lies beside it, and the helpers translate the text, the key notation and
 * the option words. A missing file or a bad word is noted in the record's problem field, so the
 * remaining cases still load and the caller has to look at that field before using a record.
 */
#include "tests/support/case_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace jex::test {

namespace {

namespace fs = std::filesystem;

// Extended KeyCodes (scan code + 80h) by name.
constexpr std::pair<const char*, uint8_t> kNamedKeys[] = {
    {"Up", 0xC8},      {"Down", 0xD0},     {"Left", 0xCB},     {"Right", 0xCD},
    {"Home", 0xC7},    {"End", 0xCF},      {"PgUp", 0xC9},     {"PgDn", 0xD1},
    {"Ins", 0xD2},     {"Del", 0xD3},      {"CtrlLeft", 0xF3}, {"CtrlRight", 0xF4},
    {"CtrlEnd", 0xF5}, {"CtrlHome", 0xF7}, {"F1", 0xBB},       {"Esc", 0x1B},
    {"Enter", 0x0D},   {"Tab", 0x09},      {"Space", 0x20},    {"Backspace", 0x7F},
};

// The scan codes of the letter keys a to z, for <Alt-X>.
constexpr uint8_t kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Names in the table must match in case exactly; only the letter after Alt- may be written either
// way.
std::optional<uint8_t> named_key(const std::string& name) {
    for (const auto& [key_name, code] : kNamedKeys)
        if (name == key_name) return code;
    if (name.size() == 5 && name.starts_with("Alt-")) {
        // Setting bit 5 folds the letter to lower case. Alt-X and Alt-x both pick scan code 2Dh,
        // and adding 80h gives ADh.
        const char letter = char(name[4] | 0x20);
        if (letter >= 'a' && letter <= 'z') return uint8_t(kLetterScanCodes[letter - 'a'] + 0x80);
    }
    return std::nullopt;
}

// nullopt means the file could not be opened, which keeps a missing optional file apart from an
// empty one.
std::optional<std::string> read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void read_options(const std::string& content, CaseFiles& c) {
    std::istringstream lines(content);
    std::string word;
    // The mode and margins branches read their arguments inside their conditions. A mode argument
    // of several letters, as in "mode AB", therefore ends in the last branch, which reports AB.
    while (lines >> word) {
        if (word == "insert") {
            c.insert = true;
        } else if (word == "overwrite") {
            c.insert = false;
        } else if (word == "mode" && lines >> word && word.size() == 1) {
            c.mode = char(word[0] & ~0x20);
        } else if (int left = 0, right = 0; word == "margins" && lines >> left >> right) {
            // The range is tested while the values are still ints; narrowed first, 256 would
            // become 0.
            if (left < 1 || left > 255 || right < 1 || right > 255) {
                c.problem = "options: margins out of 1 to 255";
                return;
            }
            c.margins = std::pair{uint8_t(left), uint8_t(right)};
        } else if (word == "double-spacing") {
            c.double_spacing = true;
        } else {
            c.problem = "options: unknown word " + word;
            return;
        }
    }
}

CaseFiles read_case(const fs::path& root, const fs::path& dir) {
    CaseFiles c;
    c.name = fs::relative(dir, root).string();
    const auto before = read_whole(dir / "before");
    const auto keys = read_whole(dir / "keys");
    if (!before || !keys) {
        c.problem = "a case needs the files before and keys";
        return c;
    }
    c.before = case_text(*before);
    // When the notation is bad, keys stays empty and the parser has already filled in problem.
    if (const auto parsed = parse_case_keys(*keys, c.problem)) c.keys = *parsed;
    if (const auto after = read_whole(dir / "after")) c.after = case_text(*after);
    if (const auto screen = read_whole(dir / "screen")) {
        std::istringstream rows(*screen);
        for (std::string row; std::getline(rows, row);) c.screen.push_back(row);
    }
    // The field holds one message, so this one replaces a message from the key parser, and one
    // from read_options replaces either.
    if (!c.after && c.screen.empty()) c.problem = "a case needs after or screen";
    if (const auto options = read_whole(dir / "options")) read_options(*options, c);
    return c;
}

} // namespace

std::string case_text(const std::string& content) {
    std::string text = content;
    // Only one newline goes, and before the conversion: "ab" followed by two newlines becomes "ab"
    // and one CR.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::replace(text.begin(), text.end(), '\n', '\r');
    return text;
}

std::optional<std::string> parse_case_keys(const std::string& notation, std::string& problem) {
    std::string keys;
    for (size_t i = 0; i < notation.size(); ++i) {
        const char c = notation[i];
        if (c == '\n') continue;
        // Taking the next character here keeps it from being read as notation, so an escaped <
        // opens no name. A backslash or ^ at the very end has nothing to act on and falls through
        // to the last branch as a plain key.
        if (c == '\\' && i + 1 < notation.size()) {
            keys += notation[++i];
        } else if (c == '^' && i + 1 < notation.size()) {
            // Keeping the low five bits makes ^K and ^k both 0Bh.
            keys += char(notation[++i] & 0x1F);
        } else if (c == '<') {
            const size_t close = notation.find('>', i);
            // Without a closing > the name is empty, which named_key does not know, so the
            // function returns before i could be set to npos.
            const std::string name =
                close == std::string::npos ? "" : notation.substr(i + 1, close - i - 1);
            const auto code = named_key(name);
            if (!code) {
                problem = "keys: unknown key <" + name + ">";
                return std::nullopt;
            }
            keys += char(*code);
            i = close;
        } else {
            keys += c;
        }
    }
    return keys;
}

std::vector<CaseFiles> read_cases(const std::string& root) {
    std::vector<CaseFiles> cases;
    std::error_code error;
    // With the error code passed in, a root that cannot be opened gives an empty list instead of
    // an exception.
    for (const auto& entry : fs::recursive_directory_iterator(root, error))
        if (entry.is_regular_file() && entry.path().filename() == "keys")
            cases.push_back(read_case(root, entry.path().parent_path()));
    // Directory iteration has no specified order; sorting keeps runs comparable.
    std::sort(cases.begin(), cases.end(),
              [](const CaseFiles& a, const CaseFiles& b) { return a.name < b.name; });
    return cases;
}

} // namespace jex::test
