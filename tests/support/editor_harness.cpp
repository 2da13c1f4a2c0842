#include "tests/support/editor_harness.h"

#include <sstream>

#include "editor/core/command_loop.h"
#include "editor/core/startup.h"

namespace jex::test {

EditorRun::EditorRun(uint8_t columns, uint8_t rows)
    : platform(columns, rows), editor(std::make_unique<Editor>(platform, settings)) {}

void EditorRun::start(const std::string& command_line) {
    std::vector<std::string> words;
    std::istringstream in(command_line);
    for (std::string word; in >> word;) words.push_back(word);
    start_with(words);
}

void EditorRun::start_with(const std::vector<std::string>& args) {
    try {
        jex::start(*editor, args);
    } catch (const ScriptFinished&) {
    } catch (const ProcessExited& e) {
        exited = true;
        exit_code = e.code;
    }
}

void EditorRun::resume() {
    try {
        command_loop(*editor);
    } catch (const ScriptFinished&) {
    } catch (const ProcessExited& e) {
        exited = true;
        exit_code = e.code;
    }
}

std::string EditorRun::text() const {
    return expanded_text(*editor);
}

} // namespace jex::test
