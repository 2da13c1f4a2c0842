// JEXSETUP's whole run on random keys: the menu, every page and its data entry, printer and key
// files, restore defaults, save or abort. The executable is checked afterwards: an abort leaves
// it as it was; otherwise only the settings block may have changed, and every field of it is
// either as it was or a value its page can store. Nothing is ever shown raw: the output holds
// printable ASCII, the line ends, the bell and backspaces only, even when the block holds
// bytes from 80h and control codes. File names at the JXP and JXK prompts are chosen from a few
// in the run's own directory (a file, a missing one, a directory, a pipe nobody writes).
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings_block.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/macro_checks.h"
#include "setup/start.h"
#include "tests/support/memory_console.h"
#include "tests/support/setup_harness.h"

namespace {

using jex::ConfigBlock;
using jex::fuzz::require;

constexpr size_t kMaxKeys = 4000;
constexpr size_t kBefore = 700, kAfter = 300; // executable bytes around the block

// Keys from the input; a file name prompt takes one byte, which chooses the name.
class FuzzConsole : public jex::setup::MemoryConsole {
  public:
    FuzzConsole(std::string keys, std::vector<std::string> names)
        : MemoryConsole(std::move(keys)), names_(std::move(names)) {}
    std::optional<std::string> read_line() override {
        const int b = read_byte();
        if (b == jex::setup::kEndOfInput || b == 0x03) return std::nullopt;
        return names_[size_t(b) % names_.size()];
    }

  private:
    std::vector<std::string> names_;
};

template <int N>
void check_byte_string(const jex::ByteString<N>& before, const jex::ByteString<N>& after) {
    if (std::memcmp(&before, &after, sizeof after) == 0) return;
    require(after.count <= N, "a byte string holds at most its capacity");
    for (int i = after.count; i < N; ++i) require(after.bytes[i] == 0, "unused slots are zero");
}

void check_block(const ConfigBlock& before, const ConfigBlock& after) {
    require(std::memcmp(&before, &after, jex::kSignatureLength) == 0,
            "the signature and version stay");
    const uint8_t ConfigBlock::*logical[] = {
        &ConfigBlock::ibm_pc,
        &ConfigBlock::fast_scroll,
        &ConfigBlock::snow_removal,
        &ConfigBlock::block_cursor,
        &ConfigBlock::make_backups,
        &ConfigBlock::default_insert,
        &ConfigBlock::default_ruler,
        &ConfigBlock::default_hcr_display,
        &ConfigBlock::hyphenation_enabled,
        &ConfigBlock::bell_on_error,
        &ConfigBlock::bs_deletes_left,
        &ConfigBlock::del_deletes_right,
        &ConfigBlock::time_ampm,
        &ConfigBlock::date_day_month,
    };
    for (const auto field : logical)
        require(after.*field == before.*field || after.*field == jex::kNo ||
                    after.*field == jex::kYes,
                "a logical field is Yes or No");
    const auto reserved_kept = [](const uint8_t* was, const uint8_t* is, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (is[i] != was[i] && is[i] != 0) return false;
        return true;
    };
    require(reserved_kept(before.reserved1, after.reserved1, sizeof after.reserved1) &&
                reserved_kept(before.reserved2, after.reserved2, sizeof after.reserved2) &&
                reserved_kept(before.reserved3, after.reserved3, sizeof after.reserved3),
            "reserved bytes are kept, or cleared by restore defaults");

    const jex::PrinterInstall& was = before.printer;
    const jex::PrinterInstall& is = after.printer;
    if (std::memcmp(was.printer_id, is.printer_id, sizeof is.printer_id) != 0)
        for (const uint8_t c : is.printer_id)
            require(c >= 0x20, "a printer ID has no control code");
    require(is.lf_after_cr == was.lf_after_cr || is.lf_after_cr == jex::kNo ||
                is.lf_after_cr == jex::kYes,
            "LF after CR is Yes or No");
    check_byte_string(was.printer_init, is.printer_init);
    check_byte_string(was.printer_uninit, is.printer_uninit);
    for (int n = 0; n < 6; ++n) {
        check_byte_string(was.toggles[n].on, is.toggles[n].on);
        check_byte_string(was.toggles[n].off, is.toggles[n].off);
        check_byte_string(was.switch_string[n], is.switch_string[n]);
    }
    if (std::memcmp(&before.macros, &after.macros, sizeof after.macros) != 0) {
        jex::MacroKeyArea area = after.macros;
        // Restore defaults stores macro_free 0 with no definitions, as its default block holds
        // it; both programs recount the area before they use it.
        const uint8_t* defs = area.macro_defs;
        if (area.free_bytes() == 0 &&
            std::all_of(defs, defs + sizeof area.macro_defs, [](uint8_t b) { return b == 0; }))
            area.set_free_bytes(jex::kMacroFreeMax);
        jex::fuzz::check_macro_area(area);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    jex::fuzz::FuzzInput in(data, size);
    const uint8_t shape = in.byte();
    // The shipped block, or one whose settings and printer section, and whose key area, hold
    // any bytes at all (as a patched or damaged executable would).
    ConfigBlock block = jex::test::shipped_block();
    auto* raw = reinterpret_cast<uint8_t*>(&block);
    if ((shape & 0x01) != 0) {
        const std::string settings =
            in.bytes(offsetof(ConfigBlock, macros) - jex::kSignatureLength);
        std::memcpy(raw + jex::kSignatureLength, settings.data(), settings.size());
    }
    if ((shape & 0x02) != 0) {
        const std::string area = in.bytes(sizeof block.macros);
        std::memcpy(&block.macros, area.data(), area.size());
    }
    std::string keys = in.bytes(kMaxKeys);

    // Every save flushes its file to disk, which a file system in memory does at no cost: the
    // run's directory is there when the system has one.
    static const std::string parent = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "";
    jex::test::TempDir dir(parent);
    const std::string exe = dir.path("jex");
    const jex::test::Bytes original = jex::test::fake_executable(kBefore, kAfter, block);
    jex::test::write_file(exe, original);
    mkdir(dir.path("sub").c_str(), 0700);
    mkfifo(dir.path("pipe").c_str(), 0600);
    FuzzConsole console(std::move(keys),
                        {"", dir.path("printer.jxp"), dir.path("keys.jxk"),
                         dir.path("missing/file"), dir.path("sub"), dir.path("pipe")});
    const int code = jex::setup::run_jexsetup(console, exe);

    for (const char c : console.output) {
        const uint8_t b = uint8_t(c);
        require((b >= 0x20 && b < 0x7F) || b == 0x0D || b == 0x0A || b == 0x07 || b == 0x08,
                "no byte is shown raw");
    }
    const jex::test::Bytes now = jex::test::read_file(exe);
    const bool written = console.output.ends_with("Choose option or <H>elp: \r\n");
    require(code == (written ? 0 : 1), "the exit code is 0 only when the file was written");
    if (console.output.ends_with(" * Aborted *\r\n")) {
        require(now == original, "an abort writes nothing");
        return 0;
    }
    require(now.size() == original.size(), "the executable keeps its size");
    require(std::memcmp(now.data(), original.data(), kBefore) == 0 &&
                std::memcmp(now.data() + kBefore + sizeof block,
                            original.data() + kBefore + sizeof block, kAfter) == 0,
            "only the settings block changes");
    ConfigBlock after;
    std::memcpy(&after, now.data() + kBefore, sizeof after);
    check_block(block, after);
    return 0;
}
