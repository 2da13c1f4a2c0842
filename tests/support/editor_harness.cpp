#include "tests/support/editor_harness.h"

#include "editor/core/command_loop.h"
#include "editor/core/startup.h"

namespace jex::test {

EditorRun::EditorRun(uint8_t columns, uint8_t rows)
    : platform(columns, rows), editor(std::make_unique<Editor>(platform, settings)) {}

void EditorRun::start(const std::string& command_tail) {
    try {
        jex::start(*editor, command_tail);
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

std::string EditorRun::text() const { return expanded_text(*editor); }

}  // namespace jex::test
