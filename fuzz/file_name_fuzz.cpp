// parse_file_name on random answers: a failure changes neither the name nor the mode; a name
// taken has no NUL in it, no blank unless it was quoted, and reads back as itself; the mode is
// always A, N or W.
#include <cstdint>
#include <string>

#include "editor/files/file_names.h"
#include "fuzz/support/invariants.h"
#include "tests/support/test_platform.h"

namespace {

using jex::fuzz::require;

bool valid_mode(uint8_t m) {
    return m == 'A' || m == 'N' || m == 'W';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    jex::test::TestPlatform platform;
    jex::SettingsImage settings = jex::shipped_settings();
    jex::Editor ed(platform, settings);
    ed.active.file_name = "before.txt";
    ed.active.file_mode = uint8_t("ANW"[data != nullptr && size > 0 ? data[0] % 3 : 0]);
    const std::string answer(reinterpret_cast<const char*>(data), size);

    const std::string old_name = ed.active.file_name;
    const uint8_t old_mode = ed.active.file_mode;
    if (!jex::parse_file_name(ed, answer)) {
        require(ed.active.file_name == old_name, "a failed parse keeps the name");
        require(ed.active.file_mode == old_mode, "a failed parse keeps the mode");
        return 0;
    }
    require(valid_mode(ed.active.file_mode), "the mode is A, N or W");
    const std::string name = ed.active.file_name;
    if (name == old_name) return 0;
    require(!name.empty(), "a name taken is not empty");
    require(name.find('\0') == std::string::npos, "a name has no NUL");
    require(answer.find(name) != std::string::npos, "a name is a part of the answer");
    const bool quoted = answer[answer.find_first_not_of(' ')] == '"';
    require(quoted || name.find(' ') == std::string::npos, "only a quoted name has a blank");
    require(!quoted || name.find('"') == std::string::npos, "a quoted name holds no quote");

    // The name typed again (in quotes when it came in them) reads back as itself, and with a
    // blank and a mode letter sets that mode; but for a bare name that ends in "/" and a mode
    // letter, which is read as the mode.
    const size_t n = name.size();
    if (!quoted && n >= 2 && name[n - 2] == '/' && valid_mode(uint8_t(name[n - 1] & ~0x20)))
        return 0;
    const std::string typed = quoted ? '"' + name + '"' : name;
    const uint8_t mode = ed.active.file_mode;
    ed.active.file_name = "other";
    require(jex::parse_file_name(ed, typed), "a name taken parses again");
    require(ed.active.file_name == name, "a name taken reads back as itself");
    require(ed.active.file_mode == mode, "a name alone keeps the mode");
    for (const char m : {'a', 'N', 'w'}) {
        ed.active.file_name = "other";
        require(jex::parse_file_name(ed, typed + " " + m), "a name and a mode letter parse");
        require(ed.active.file_name == name, "the name comes before the mode letter");
        require(ed.active.file_mode == uint8_t(m & ~0x20), "the mode letter is taken");
    }
    return 0;
}
