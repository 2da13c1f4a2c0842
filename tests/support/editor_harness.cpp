/*
 * Runs the editor in-process on the test platform and turns the ways a run ends into plain state.
 * ScriptFinished just returns control, so a test can type more keys and call resume, while
 * ProcessExited also records the exit code.
 */
#include "tests/support/editor_harness.h"

#include <sstream>

#include "editor/core/command_loop.h"
#include "editor/core/startup.h"
#include "editor/screen/display.h"

namespace jex::test {

EditorRun::EditorRun(uint8_t columns, uint8_t rows)
    : platform(columns, rows), editor(std::make_unique<Editor>(platform, settings)) {
    // The editor is constructed with the platform, so the platform can be told of the editor only
    // afterwards.
    platform.checked_editor = editor.get();
}

void EditorRun::start(const std::string& command_line) {
    std::vector<std::string> words;
    std::istringstream in(command_line);
    for (std::string word; in >> word;) words.push_back(word);
    start_with(words);
}

void EditorRun::start_with(const std::vector<std::string>& args) {
    try {
        // The qualifier is needed: inside the class, plain start names the member function.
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

std::string EditorRun::shown_error() const {
    const std::string shown = row(first_text_row(*editor));
    const size_t open = shown.find("[[[ ");
    const size_t close = shown.find(" ]]]", open);
    if (open == std::string::npos || close == std::string::npos) return "";
    // The 4 skips the opening mark, its blank included.
    return shown.substr(open + 4, close - open - 4);
}

} // namespace jex::test
