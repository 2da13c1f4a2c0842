#include "fuzz/support/editor_driver.h"

#include <cstdio>
#include <cstring>

#include "editor/core/command_loop.h"
#include "editor/core/error_display.h"
#include "editor/core/key_translations.h"
#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/core/startup.h"
#include "editor/screen/screen_update.h"
#include "fuzz/support/invariants.h"

namespace jex::fuzz {

namespace {

bool outside(const std::string& name) {
    return name.find('/') != std::string::npos;
}

constexpr uint8_t kCtrlK = 0x0B;
constexpr uint8_t kHarmless = ' '; // after a prefix: does nothing

uint8_t control_of(uint8_t key) {
    return uint8_t(key & 0x1F);
}

// The texts of the pastes a driver types, in turn: empty, control keys and 8-bit bytes after
// the first line, longer than a small store, without a line end, only line ends.
std::string sample_paste(long n) {
    switch (n % 5) {
    case 0: return "";
    case 1: return "pasted text\tend\r\nsecond \x0bQ\x19 line\r\ncaf\xc3\xa9 \x02\x1a after";
    case 2: {
        std::string lines;
        while (lines.size() < 3000) lines += "line of a longer paste\r\n";
        return lines;
    }
    case 3: return "one line, no end";
    default: return "\r\n\n\r";
    }
}

} // namespace

bool SandboxPlatform::console_poll(uint8_t& byte) {
    if (keys_held) return false;
    if (on_poll) on_poll();
    if (script.empty() && refill) refill();
    if (script.empty() && --polls_left_after_script < 0) throw test::ScriptFinished{};
    return TestPlatform::console_poll(byte);
}

bool SandboxPlatform::wait_for_input(int timeout_ms) {
    if (script.empty() && refill) refill();
    return TestPlatform::wait_for_input(timeout_ms);
}

long SandboxPlatform::printer_write(const uint8_t*, size_t count) {
    if (!printer_open || long(count) > printer_room) return -1;
    printer_room -= long(count);
    return long(count);
}

int SandboxPlatform::open_read(const std::string& name) {
    return outside(name) ? -1 : TestPlatform::open_read(name);
}
bool SandboxPlatform::remove_file(const std::string& name) {
    return !outside(name) && TestPlatform::remove_file(name);
}
std::optional<std::vector<std::string>> SandboxPlatform::list_directory(const std::string& dir) {
    if (dir != "." && dir != "") return std::nullopt;
    return TestPlatform::list_directory(dir);
}
int SandboxPlatform::create_for_save(const std::string& name) {
    return outside(name) ? -1 : TestPlatform::create_for_save(name);
}
int SandboxPlatform::create_exclusive(const std::string& name) {
    return outside(name) ? -1 : TestPlatform::create_exclusive(name);
}

uint8_t KeyFilter::pass(uint8_t key) {
    const bool after_k = previous_ == kCtrlK;
    const bool after_alt = previous_ == kEsc && before_previous_ == kEsc;
    const bool after_esc = previous_ == kEsc && !after_alt;
    const uint8_t c = control_of(key);
    // The prefix tables take a control code, or a letter (and @ [ \ ] ^ _) as its control code;
    // a digit after ESC plays a stored key.
    const uint8_t upper = key >= 'a' && key <= 'z' ? uint8_t(key - 0x20) : key;
    const bool folds = key < 0x20 || (upper >= 0x40 && upper <= 0x5F);
    // ^KE erase, ^KP print, ^KQ quit, ^KX save and exit; ESC and a key the ESC table lacks
    // goes to the ^K table.
    const bool k_command = folds && (c == 0x05 || (!print_ && c == 0x10) || c == 0x11 ||
                                     c == 0x18 || (keep_text_ && (c == 0x0C || c == 0x0E)));
    const bool shell = key == kAltS || (after_alt && folds && c == 0x13);
    uint8_t passed = key;
    if (shell || ((after_k || after_esc) && k_command)) passed = kHarmless;
    before_previous_ = previous_;
    // An ESC that ended an ESC ESC pair starts nothing.
    previous_ = after_alt && passed == kEsc ? 0 : passed;
    return passed;
}

EditorDriver::EditorDriver(const DriverOptions& options, const std::string& text)
    : platform(options.columns, options.rows), options_(options) {
    platform.memory_limit = options.memory;
    settings_.config.ibm_pc = options.ibm_display ? kYes : kNo;
    settings_.config.default_insert = options.insert ? kYes : kNo;
    if (!options.ibm_display) {
        settings_.config.screen_columns = options.columns;
        settings_.config.screen_lines = uint8_t(options.rows - 1);
    }
    if (options.macro_area.size() == sizeof(MacroKeyArea))
        std::memcpy(&settings_.config.macros, options.macro_area.data(), sizeof(MacroKeyArea));
    editor_ = std::make_unique<Editor>(platform, settings_);
    platform.write_file("text.txt", text);
    platform.on_poll = [this] { check_buffers(*editor_, false); };
    const std::vector<std::string> args{std::string("text.txt/") + options.mode};
    try {
        start(*editor_, args);
    } catch (const test::ScriptFinished&) {
    } catch (const test::ProcessExited&) {
        ended_ = true;
    }
    platform.rests_outlast_timeouts = options.rests_outlast_timeouts;
    if (options.screen_oracle && !ended_) {
        oracle_ = std::make_unique<test::ScreenOracle>(*editor_, platform);
        oracle_->on_drift = [](const std::string& report) {
            std::fprintf(stderr, "%s", report.c_str());
            fail("the screen agrees with a full redraw");
        };
    }
}

void EditorDriver::check_between_commands() {
    const bool full = options_.full_check_every <= 1 || commands_ % options_.full_check_every == 0;
    check_buffers(*editor_, full);
    check_cursor(*editor_, full);
}

void EditorDriver::run(const std::vector<uint8_t>& keys) {
    if (ended_) return;
    for (const uint8_t key : keys) {
        if (key == kPasteKey)
            platform.paste(sample_paste(pastes_++));
        else if (key == kRestKey)
            platform.type_rest();
        else
            platform.type_key(key);
    }
    loop();
}

void EditorDriver::run(const std::function<bool(std::vector<uint8_t>&)>& more) {
    if (ended_) return;
    KeyFilter filter(true);
    bool done = false;
    platform.refill = [&] {
        std::vector<uint8_t> keys;
        while (!done && keys.empty()) done = !more(keys);
        for (const uint8_t key : keys) {
            if (const uint8_t k = filter.pass(key); k == kPasteKey)
                platform.paste(sample_paste(pastes_++));
            else
                platform.type_key(k);
            if (options_.rest_after_keys) platform.type_rest();
        }
        return !keys.empty();
    };
    // A rest ends when the editor waits; the next keys come then.
    platform.when_waiting = [this] { platform.refill(); };
    loop();
    platform.when_waiting = nullptr;
    platform.refill = nullptr;
}

// The command loop of editor/core/command_loop.cpp, pass for pass, with the checks between
// the commands; it ends when the keys are used up or the editor ends.
void EditorDriver::loop() {
    platform.polls_left_after_script = 10000;
    Editor& ed = *editor_;
    try {
        for (;;) {
            try {
                redraw_top_line(ed);
                for (;;) {
                    settle_view(ed);
                    check_between_commands();
                    update_screen(ed);
                    place_cursor(ed);
                    ed.prompt.open_prompt = nullptr; // every prompt has had its answer
                    ed.prompt.open_error = false;
                    ed.prompt.open_screen = nullptr;
                    const uint8_t key = get_key_idle(ed);
                    ed.error = error_none;
                    ed.redraw.redraw_level = redraw_none;
                    dispatch(ed, ed.main_table, to_arrows(key));
                    if (ed.error != error_none) show_error(ed);
                    ++commands_;
                }
            } catch (const AbortToCommandLevel&) {
                ed.error = error_none;
            }
        }
    } catch (const test::ScriptFinished&) {
    } catch (const test::ProcessExited&) {
        ended_ = true;
    }
}

} // namespace jex::fuzz
