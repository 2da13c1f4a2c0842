// The editor on the test platform, driven through the command loop as it runs it, with the
// checks of invariants.h between commands and at every key poll. Used by the editor's fuzz
// target and by the soak.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/settings_block.h"
#include "editor/core/editor.h"
#include "tests/support/screen_oracle.h"
#include "tests/support/test_platform.h"

namespace jex::fuzz {

// The test platform, kept to its temporary directory: a file name with a "/" is refused, so
// that no key stream can reach a file outside it. Once the scripted keys are used up, a bounded
// number of polls ends the run (a macro program may loop until ESC is typed).
class SandboxPlatform : public test::TestPlatform {
  public:
    using TestPlatform::TestPlatform;

    std::function<void()> on_poll; // called at every key poll
    // Called when the scripted keys are used up: it may type more; false when it has none.
    std::function<bool()> refill;
    long polls_left_after_script = 10000;

    // The printer takes this many more bytes and then fails, as one that went away: a print
    // of 255 copies ends soon, and nothing printed is kept.
    long printer_room = 1 << 19;

    bool console_poll(uint8_t& byte) override;
    bool wait_for_input(int timeout_ms) override;
    long printer_write(const uint8_t* bytes, size_t count) override;

    int open_read(const std::string& name) override;
    bool remove_file(const std::string& name) override;
    std::optional<std::vector<std::string>> list_directory(const std::string& dir) override;
    int create_for_save(const std::string& name) override;
    int create_exclusive(const std::string& name) override;
};

struct DriverOptions {
    uint32_t memory = 65536; // the largest text store offered
    uint8_t columns = 80;
    uint8_t rows = 25;
    bool ibm_display = true;
    bool insert = false;
    char mode = 'A'; // the mode letter the text is loaded in
    // The checks that read the whole text run after every n-th command (1: after each).
    int full_check_every = 1;
    // The stored macro keys (a MacroKeyArea's 1024 bytes) in place of the shipped ones; the
    // editor recounts them at start-up.
    std::string macro_area;
    // The screen oracle compares the screen with a fresh drawing whenever the editor rests; a
    // drift ends the process with its report.
    bool screen_oracle = true;
    // A rest (kRestKey) after every key typed by run(more); a rest outlasts the idle refresh.
    bool rest_after_keys = true;
    bool rests_outlast_timeouts = true;
};

// In the keys given to EditorDriver::run: not a key but a rest, until the editor waits.
constexpr uint8_t kRestKey = 0xFF;

// Leaves out keys that would erase a file, print, run the shell or end the editor: such a key
// after a prefix that would make it one of those commands becomes a harmless one.
class KeyFilter {
  public:
    // With `keep_text`, also the commands that put another text in the text's place (^KL) or
    // rename it (^KN). With `print`, the print command is let through (the sandbox's printer
    // keeps nothing).
    explicit KeyFilter(bool keep_text = false, bool print = false)
        : keep_text_(keep_text), print_(print) {}
    uint8_t pass(uint8_t key);

  private:
    bool keep_text_;
    bool print_;
    uint8_t previous_ = 0;
    uint8_t before_previous_ = 0;
};

class EditorDriver {
  public:
    // Starts the editor on `text`, loaded from the file text.txt in the options' mode.
    EditorDriver(const DriverOptions& options, const std::string& text);

    // Types the keys (KeyCodes, and kRestKey for a rest) and runs the command loop until they
    // are used up or the editor ends; the checks run throughout.
    void run(const std::vector<uint8_t>& keys);
    // The same with keys typed as the editor comes to want them: `more` adds the keys of the
    // next action (they pass the KeyFilter, which keeps the text in place) and returns false
    // once there are no more.
    void run(const std::function<bool(std::vector<uint8_t>&)>& more);

    Editor& ed() { return *editor_; }
    long commands() const { return commands_; }
    bool ended() const { return ended_; }

    SandboxPlatform platform;

  private:
    void check_between_commands();
    void loop();

    DriverOptions options_;
    SettingsImage settings_ = shipped_settings();
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<test::ScreenOracle> oracle_;
    long commands_ = 0;
    long pastes_ = 0; // pastes typed so far
    bool ended_ = false;
};

} // namespace jex::fuzz
