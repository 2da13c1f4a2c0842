// Helpers that start an editor on the test platform with a text and a key script, and read
// back the text, the cursor state, the screen and the files written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/settings_block.h"
#include "editor/core/editor.h"
#include "tests/support/raw_text.h"
#include "tests/support/test_platform.h"

namespace jex::test {

struct EditorRun {
    explicit EditorRun(uint8_t columns = 80, uint8_t rows = 25);

    TestPlatform platform;
    SettingsImage settings = shipped_settings();
    std::unique_ptr<Editor> editor;

    bool exited = false;
    int exit_code = -1;

    // Runs start-up with the command line's words, then the command loop until the script is
    // used up (or the editor exits).
    void start_with(const std::vector<std::string>& args);
    // The same with a command line written out: words split at blanks, as a shell would.
    void start(const std::string& command_line = "");
    // Runs the command loop again, for keys typed after start().
    void resume();

    Editor& ed() { return *editor; }
    std::string text() const; // the whole text, packed spaces expanded
    std::string row(int r) const { return platform.row_text(r); }
    // The error message the window's first text row shows ("I/O Error" for "[[[ I/O Error ]]]"),
    // or "" when it shows none.
    std::string shown_error() const;
};

// Key script helpers: "^K" style control keys are written as "\x0b" etc.; extended keys by
// their KeyCode through TestPlatform::type_key.
inline std::string ctrl(char letter) {
    return std::string(1, char(letter & 0x1F));
}

} // namespace jex::test
