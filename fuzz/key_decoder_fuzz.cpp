// The key decoder on random byte streams, fed in random pieces at random times: what it
// delivers is always DOS console bytes (a 00h always followed by a scan code of a key it knows),
// printable text goes through unchanged, how the bytes are split up does not matter (for the
// keys and for the bytes of pastes), and once time has passed nothing is left pending.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/invariants.h"
#include "platform/platform.h"
#include "platform/posix/key_decoder.h"

namespace {

using jex::KeyDecoder;
using jex::fuzz::FuzzInput;
using jex::fuzz::require;

// The scan codes the decoder may deliver after a 00h.
bool known_scan_code(uint8_t scan) {
    if (scan == 0x00) return true;                 // a character outside ASCII
    if (scan == 0x03 || scan == 0x0F) return true; // Ctrl-@, Shift-Tab
    if (scan == jex::kPasteScanCode) return true;
    if (scan >= 0x3B && scan <= 0x44) return true; // F1-F10
    if (scan >= 0x10 && scan <= 0x32) return true; // Alt with a letter
    switch (scan) {
    case 0x47:
    case 0x48:
    case 0x49:
    case 0x4B:
    case 0x4D:
    case 0x4F:
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:
    case 0x73:
    case 0x74:
    case 0x75:
    case 0x77: return true;
    default: return false;
    }
}

// Takes what the decoder delivers as the platform does: the keys, and the bytes of a paste
// once its announcement was taken (the keys behind a paste come after its end).
struct Taker {
    explicit Taker(KeyDecoder& decoder) : d(decoder) {}

    KeyDecoder& d;
    std::string pasted;
    bool in_paste = false;

    std::string keys() {
        std::string out;
        for (;;) {
            if (in_paste) {
                const bool arriving = d.paste_arriving();
                uint8_t piece[7];
                const size_t n = d.take_paste(piece, sizeof piece);
                pasted.append(reinterpret_cast<const char*>(piece), n);
                if (n > 0) continue;
                if (arriving) return out;
                pasted += '|'; // the end of one paste
                in_paste = false;
            }
            uint8_t b = 0;
            if (!d.take(b)) return out;
            out += char(b);
            if (b == 0 && d.take(b)) {
                out += char(b);
                in_paste = b == jex::kPasteScanCode;
            }
        }
    }
};

void check_console_bytes(const std::string& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t b = uint8_t(out[i]);
        require(b < 0x80, "no byte of 80h and above is delivered as a key");
        if (b != 0) continue;
        require(i + 1 < out.size(), "a 00h is delivered with its scan code");
        require(known_scan_code(uint8_t(out[i + 1])), "a 00h is followed by a known scan code");
        ++i;
    }
}

std::string settle_all(Taker& t, int64_t& now) {
    // The bytes behind a paste are decoded once it is taken, and may begin a sequence again.
    std::string out;
    for (int round = 0; round < 1000; ++round) {
        now += 10000;
        t.d.settle(now);
        out += t.keys();
        if (!t.d.pending() && !t.d.in_paste()) break;
    }
    require(!t.d.pending(), "nothing is pending once its time is up");
    require(!t.d.in_paste(), "no paste is left once its time is up and it was taken");
    require(t.d.settle_in(now) == -1, "settle_in says nothing waits");
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    // Part one: the bytes in random pieces at random times.
    KeyDecoder d;
    Taker taker{d};
    int64_t now = 0;
    std::string out;
    std::string all_bytes;
    while (!in.empty()) {
        switch (in.byte() % 4) {
        case 0:
        case 1: {
            const std::string piece = in.bytes(1 + in.number(15));
            const bool printable =
                !d.pending() && !d.ready() && !d.in_paste() &&
                piece.find_first_not_of(
                    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                    "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~") == std::string::npos;
            d.feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), now);
            all_bytes += piece;
            if (printable) {
                const std::string got = taker.keys();
                require(got == piece, "printable text is delivered as it was typed");
                out += got;
            }
            break;
        }
        case 2: now += in.number(300); break;
        case 3:
            d.settle(now);
            out += taker.keys();
            break;
        }
        const int wait = d.settle_in(now);
        require(d.pending() == (wait >= 0), "settle_in tells whether something waits");
    }
    out += taker.keys();
    out += settle_all(taker, now);
    check_console_bytes(out);

    // Part two: all the bytes at one moment, at once or one by one, decode alike.
    KeyDecoder whole, single;
    Taker whole_taker{whole}, single_taker{single};
    int64_t t1 = 0, t2 = 0;
    whole.feed(reinterpret_cast<const uint8_t*>(all_bytes.data()), all_bytes.size(), 0);
    std::string b = single_taker.keys();
    for (const char c : all_bytes) {
        const uint8_t byte = uint8_t(c);
        single.feed(&byte, 1, 0);
        b += single_taker.keys();
    }
    const std::string a = whole_taker.keys() + settle_all(whole_taker, t1);
    b += settle_all(single_taker, t2);
    require(a == b, "the pieces the bytes come in do not change the keys");
    require(whole_taker.pasted == single_taker.pasted,
            "the pieces the bytes come in do not change what was pasted");
    check_console_bytes(a);
    return 0;
}
