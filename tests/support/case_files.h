// Editing cases as data: a folder per case under tests/cases/ with the text before, the keys
// typed, and the text (or screen rows) expected after. tests/cases/README.md describes the files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jex::test {

struct CaseFiles {
    std::string name; // the folder's path below tests/cases/
    std::string before;
    std::string keys; // key bytes as the test platform takes them (80h and above: KeyCodes)
    std::optional<std::string> after;
    std::vector<std::string> screen; // rows from the first window row, trailing blanks cut
    bool insert = false;
    char mode = 'A';
    std::optional<std::pair<uint8_t, uint8_t>> margins; // left and right, as set by ^OL and ^OR
    bool double_spacing = false;
    std::string problem; // a file that could not be read or parsed
};

// Every case below `root`, sorted by name.
std::vector<CaseFiles> read_cases(const std::string& root);

// A text file's content as a text: each newline a line end (CR), the file's last newline
// dropped.
std::string case_text(const std::string& content);

// The key notation: ^X a control key, <Name> a named key, \x the character x itself; newlines
// are passed over. Returns nullopt (and says why in `problem`) for an unknown key name.
std::optional<std::string> parse_case_keys(const std::string& notation, std::string& problem);

} // namespace jex::test
