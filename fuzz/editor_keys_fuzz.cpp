// The editor fed random keys on a random text, on screens and text stores of random size and
// with random stored macro keys: the buffers' invariants hold at every key poll, the cursor
// state is exact before every command, and whenever the editor rests the screen is the one a
// full redraw of its state draws. Keys that would erase a file, run the shell or end the
// editor are left out, the files stay in the platform's own directory, and the printer keeps
// nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/editor_driver.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/key_codes.h"

namespace {

using jex::fuzz::DriverOptions;
using jex::fuzz::FuzzInput;

constexpr size_t kMaxKeys = 3000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    DriverOptions options;
    const uint8_t shape = in.byte();
    if ((shape & 0x03) == 0) { // now and then an odd screen and a small store
        options.columns = uint8_t(16 + in.number(239));
        options.rows = uint8_t(3 + in.number(57));
        options.memory = 16 * (2 + in.number(4094));
    }
    options.ibm_display = (shape & 0x04) == 0;
    options.insert = (shape & 0x08) != 0;
    options.mode = "ANW"[(shape >> 4) % 3];
    if ((shape & 0x40) != 0) options.macro_area = in.bytes(1024);
    const std::string text = in.bytes(in.number(4095));

    // The user rests after every key, until the editor waits (and the idle refresh has come);
    // or, with the top bit of the shape, a rhythm byte before every four keys says after which
    // of them a short rest comes, the others typed ahead of the screen.
    const bool rhythm = (shape & 0x80) != 0;
    options.rests_outlast_timeouts = !rhythm;
    jex::fuzz::KeyFilter filter(false, true);
    std::vector<uint8_t> keys;
    uint8_t rests = 0xFF;
    for (size_t typed = 0; !in.empty() && typed < kMaxKeys; ++typed) {
        if (rhythm && typed % 4 == 0) rests = in.byte();
        keys.push_back(filter.pass(jex::fuzz::key_of_byte(in.byte())));
        if ((rests >> (typed % 4) * 2 & 3) != 0) keys.push_back(jex::fuzz::kRestKey);
    }

    jex::fuzz::EditorDriver driver(options, text);
    driver.run(keys);
    return 0;
}
