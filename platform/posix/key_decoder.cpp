#include "platform/posix/key_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace jex {

namespace {

constexpr uint8_t kEscape = 0x1B;

// IBM PC keyboard scan codes.
constexpr uint8_t kScanCtrlAt = 0x03; // Ctrl-@ (the terminal's NUL)
constexpr uint8_t kScanShiftTab = 0x0F;
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF6 = 0x40;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanPgUp = 0x49;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanPgDn = 0x51;
constexpr uint8_t kScanIns = 0x52;
constexpr uint8_t kScanDel = 0x53;
constexpr uint8_t kScanCtrlLeft = 0x73;
constexpr uint8_t kScanCtrlRight = 0x74;
constexpr uint8_t kScanCtrlEnd = 0x75;
constexpr uint8_t kScanCtrlHome = 0x77;
constexpr uint8_t kNoKey = 0; // a key that DOS does not deliver
// A character typed from outside ASCII: no key of the IBM keyboard has this scan code, so no
// command takes it and the editor refuses it as an invalid key.
constexpr uint8_t kScanForeignCharacter = 0x00;

// Bracketed paste: the terminal sends a paste between CSI 200 ~ and CSI 201 ~.
constexpr int kPasteStart = 200;
constexpr uint8_t kPasteEnd[] = {kEscape, '[', '2', '0', '1', '~'};
constexpr int kPasteEndLength = int(sizeof kPasteEnd);

// The scan codes of the letter keys, a to z: Alt with a letter is delivered as its key's code.
constexpr uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

bool is_letter(uint8_t b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}
uint8_t letter_scan(uint8_t b) {
    return kLetterScan[(b | 0x20) - 'a'];
}

// xterm's modifier parameter: 1 none, 2 Shift, 5 Ctrl (others combine Alt, Meta...).
constexpr int kModNone = 1;
constexpr int kModShift = 2;
constexpr int kModCtrl = 5;

// A cursor key (CSI or SS3 with a final letter). Shift gives the plain key, as on the IBM
// keyboard; Ctrl gives the four Ctrl keys that DOS delivers; anything else none.
uint8_t cursor_key(uint8_t final_byte, int modifier) {
    uint8_t plain = kNoKey, ctrl = kNoKey;
    switch (final_byte) {
    case 'A': plain = kScanUp; break;
    case 'B': plain = kScanDown; break;
    case 'C': plain = kScanRight, ctrl = kScanCtrlRight; break;
    case 'D': plain = kScanLeft, ctrl = kScanCtrlLeft; break;
    case 'H': plain = kScanHome, ctrl = kScanCtrlHome; break;
    case 'F': plain = kScanEnd, ctrl = kScanCtrlEnd; break;
    default: return kNoKey;
    }
    if (modifier == kModNone || modifier == kModShift) return plain;
    if (modifier == kModCtrl) return ctrl;
    return kNoKey;
}

// A key of the "CSI number ~" family (also rxvt's "^" for Ctrl and "$" for Shift).
uint8_t numbered_key(int number, int modifier) {
    if (number >= 11 && number <= 15)
        return modifier == kModNone ? uint8_t(kScanF1 + number - 11) : kNoKey;
    if (number >= 17 && number <= 21)
        return modifier == kModNone ? uint8_t(kScanF6 + number - 17) : kNoKey;
    uint8_t plain = kNoKey, ctrl = kNoKey;
    switch (number) {
    case 1:
    case 7: plain = kScanHome, ctrl = kScanCtrlHome; break;
    case 2: plain = kScanIns; break;
    case 3: plain = kScanDel; break;
    case 4:
    case 8: plain = kScanEnd, ctrl = kScanCtrlEnd; break;
    case 5: plain = kScanPgUp; break;
    case 6: plain = kScanPgDn; break;
    default: return kNoKey;
    }
    if (modifier == kModNone || modifier == kModShift) return plain;
    if (modifier == kModCtrl) return ctrl;
    return kNoKey;
}

// The numeric keypad in application mode sends SS3 and a letter for each key.
uint8_t keypad_character(uint8_t final_byte) {
    if (final_byte >= 'p' && final_byte <= 'y') return uint8_t('0' + final_byte - 'p');
    switch (final_byte) {
    case 'M': return 0x0D;
    case 'X': return '=';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default: return 0;
    }
}

// Up to two numeric fields separated by ";"; false when the parameters are anything else.
struct Fields {
    int count = 0;
    int value[2] = {0, 0};
};

bool parse_fields(const uint8_t* p, int n, Fields& f) {
    if (n == 0) return true;
    f.count = 1;
    for (int i = 0; i < n; ++i) {
        if (p[i] == ';') {
            if (f.count == 2) return false;
            ++f.count;
        } else if (p[i] >= '0' && p[i] <= '9') {
            int& v = f.value[f.count - 1];
            if (v < 1000) v = v * 10 + (p[i] - '0');
        } else {
            return false;
        }
    }
    return true;
}

// The modifier of a sequence with a final letter: "1;m", the older "m", or none.
int letter_modifier(const Fields& f) {
    if (f.count == 2) return f.value[0] == 1 ? f.value[1] : -1;
    if (f.count == 1) return f.value[0];
    return kModNone;
}

} // namespace

void KeyDecoder::feed(const uint8_t* bytes, size_t count, int64_t now_ms) {
    settle(now_ms);
    size_t i = 0;
    while (i < count) {
        if (holding_) {
            held_.insert(held_.end(), bytes + i, bytes + count);
            held_ms_ = now_ms;
            return;
        }
        if (state_ == State::paste) {
            last_byte_ms_ = now_ms;
            i = paste_bytes(bytes, i, count);
        } else {
            byte(bytes[i++], now_ms);
        }
    }
}

size_t KeyDecoder::paste_bytes(const uint8_t* bytes, size_t i, size_t count) {
    while (i < count) {
        if (end_matched_ == 0) {
            // Everything up to the next ESC is pasted text.
            const void* esc = std::memchr(bytes + i, kEscape, count - i);
            const size_t run_end =
                esc != nullptr ? size_t(static_cast<const uint8_t*>(esc) - bytes) : count;
            paste_.insert(paste_.end(), bytes + i, bytes + run_end);
            if (esc == nullptr) return count;
            i = run_end + 1;
            end_matched_ = 1;
        } else if (bytes[i] == kPasteEnd[end_matched_]) {
            ++i;
            if (++end_matched_ == kPasteEndLength) {
                end_matched_ = 0;
                state_ = State::ground;
                holding_ = true;
                return i;
            }
        } else {
            // Not the end after all: what looked like it is text; the byte is looked at anew.
            paste_.insert(paste_.end(), kPasteEnd, kPasteEnd + end_matched_);
            end_matched_ = 0;
        }
    }
    return i;
}

size_t KeyDecoder::take_paste(uint8_t* bytes, size_t count) {
    const size_t n = std::min(count, paste_.size() - paste_taken_);
    if (n > 0) {
        std::memcpy(bytes, paste_.data() + paste_taken_, n);
        paste_taken_ += n;
        return n;
    }
    paste_.clear();
    paste_taken_ = 0;
    if (holding_ && state_ != State::paste) {
        // The paste is over: the bytes behind it are keys again.
        holding_ = false;
        std::vector<uint8_t> behind;
        behind.swap(held_);
        feed(behind.data(), behind.size(), held_ms_);
    }
    return 0;
}

void KeyDecoder::end_paste() {
    if (state_ != State::paste) return;
    // A piece of the end marker that came is no text.
    end_matched_ = 0;
    state_ = State::ground;
    holding_ = true;
}

bool KeyDecoder::take(uint8_t& b) {
    if (out_.empty()) return false;
    b = out_.front();
    out_.pop_front();
    return true;
}

void KeyDecoder::emit_extended(uint8_t scan_code) {
    emit(0x00);
    emit(scan_code);
}

void KeyDecoder::start_sequence(State state, int64_t now_ms) {
    state_ = state;
    last_byte_ms_ = now_ms;
    parameter_count_ = 0;
    parameters_overflow_ = false;
}

void KeyDecoder::add_parameter(uint8_t b) {
    if (parameter_count_ < kMaxParameters)
        parameters_[parameter_count_++] = b;
    else
        parameters_overflow_ = true;
}

void KeyDecoder::ground(uint8_t b, int64_t now_ms) {
    if (b == kEscape) {
        start_sequence(State::escape, now_ms);
    } else if (b == 0x00) {
        // A 00h would announce an extended key; the IBM keyboard delivers Ctrl-@ as one.
        emit_extended(kScanCtrlAt);
    } else if (b < 0x80) {
        emit(b);
    } else {
        // A character outside ASCII (a UTF-8 sequence) is no key of this editor; its bytes
        // would otherwise read as extended KeyCodes. It is delivered whole as one key that
        // nothing takes, so that the user is told.
        emit_extended(kScanForeignCharacter);
        const int left = b >= 0xC2 && b <= 0xDF   ? 1
                         : b >= 0xE0 && b <= 0xEF ? 2
                         : b >= 0xF0 && b <= 0xF4 ? 3
                                                  : 0;
        if (left > 0) {
            start_sequence(State::utf8, now_ms);
            utf8_left_ = left;
        }
    }
}

void KeyDecoder::byte(uint8_t b, int64_t now_ms) {
    switch (state_) {
    case State::ground: ground(b, now_ms); return;
    case State::escape:
        if (b == '[') {
            start_sequence(State::csi, now_ms);
        } else if (b == 'O') {
            start_sequence(State::ss3, now_ms);
        } else if (is_letter(b)) {
            state_ = State::ground;
            emit_extended(letter_scan(b));
        } else {
            state_ = State::ground;
            emit(kEscape);
            ground(b, now_ms);
        }
        return;
    case State::csi:
        if (b == '[' && parameter_count_ == 0 && !parameters_overflow_) {
            state_ = State::linux_function; // the Linux console's F1-F5: ESC [ [ A-E
            last_byte_ms_ = now_ms;
        } else if (b == '$' || (b >= 0x40 && b <= 0x7E)) {
            state_ = State::ground;
            finish_csi(b);
        } else if (b >= 0x20 && b <= 0x3F) {
            add_parameter(b);
            last_byte_ms_ = now_ms;
        } else {
            // Interrupted by a control byte: the sequence so far is dropped.
            state_ = State::ground;
            ground(b, now_ms);
        }
        return;
    case State::linux_function:
        state_ = State::ground;
        if (b >= 'A' && b <= 'E')
            emit_extended(uint8_t(kScanF1 + b - 'A'));
        else if (b < 0x40 || b > 0x7E)
            ground(b, now_ms);
        return;
    case State::ss3:
        if (b >= 0x40 && b <= 0x7E) {
            state_ = State::ground;
            finish_ss3(b);
        } else if ((b >= '0' && b <= '9') || b == ';') {
            add_parameter(b);
            last_byte_ms_ = now_ms;
        } else {
            state_ = State::ground;
            ground(b, now_ms);
        }
        return;
    case State::utf8:
        if (b >= 0x80 && b <= 0xBF) {
            if (--utf8_left_ == 0) state_ = State::ground;
            last_byte_ms_ = now_ms;
        } else {
            state_ = State::ground;
            ground(b, now_ms);
        }
        return;
    case State::paste: return; // feed gives pasted bytes to paste_bytes
    }
}

void KeyDecoder::finish_csi(uint8_t final_byte) {
    Fields f;
    if (parameters_overflow_ || !parse_fields(parameters_, parameter_count_, f)) return;
    uint8_t scan = kNoKey;
    switch (final_byte) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F': scan = cursor_key(final_byte, letter_modifier(f)); break;
    case 'Z': scan = f.count == 0 ? kScanShiftTab : kNoKey; break;
    case '~':
        if (f.count == 1 && f.value[0] == kPasteStart) {
            emit_extended(kPasteScanCode);
            state_ = State::paste;
            end_matched_ = 0;
            return;
        }
        if (f.count >= 1) scan = numbered_key(f.value[0], f.count == 2 ? f.value[1] : kModNone);
        break;
    case '^':
        if (f.count == 1) scan = numbered_key(f.value[0], kModCtrl);
        break;
    case '$':
        if (f.count == 1) scan = numbered_key(f.value[0], kModShift);
        break;
    default: break;
    }
    if (scan != kNoKey) emit_extended(scan);
}

void KeyDecoder::finish_ss3(uint8_t final_byte) {
    Fields f;
    if (parameters_overflow_ || !parse_fields(parameters_, parameter_count_, f)) return;
    const int modifier = letter_modifier(f);
    if (final_byte >= 'P' && final_byte <= 'S') {
        if (modifier == kModNone) emit_extended(uint8_t(kScanF1 + final_byte - 'P'));
        return;
    }
    if (const uint8_t scan = cursor_key(final_byte, modifier); scan != kNoKey) {
        emit_extended(scan);
        return;
    }
    if (f.count != 0) return;
    if (final_byte == 'c') { // rxvt's Ctrl-Right and Ctrl-Left
        emit_extended(kScanCtrlRight);
    } else if (final_byte == 'd') {
        emit_extended(kScanCtrlLeft);
    } else if (const uint8_t c = keypad_character(final_byte); c != 0) {
        emit(c);
    }
}

int KeyDecoder::deadline_ms() const {
    const bool bare = parameter_count_ == 0 && !parameters_overflow_;
    switch (state_) {
    case State::escape: return kAltWindowMs + 1;
    case State::csi:
    case State::ss3: return bare ? kAltWindowMs + 1 : kSequenceWindowMs;
    case State::paste: return kPasteSilenceMs;
    default: return kSequenceWindowMs;
    }
}

void KeyDecoder::settle(int64_t now_ms) {
    if (state_ == State::ground || now_ms - last_byte_ms_ < deadline_ms()) return;
    const bool bare = parameter_count_ == 0 && !parameters_overflow_;
    switch (state_) {
    case State::escape: emit(kEscape); break;
    case State::csi:
        // ESC and "[" typed by hand; a begun sequence is dropped.
        if (bare) {
            emit(kEscape);
            emit('[');
        }
        break;
    case State::ss3:
        if (bare) emit_extended(letter_scan('O')); // Alt-O
        break;
    case State::paste: end_paste(); return;
    default: break;
    }
    state_ = State::ground;
}

int KeyDecoder::settle_in(int64_t now_ms) const {
    if (state_ == State::ground) return -1;
    const int64_t left = last_byte_ms_ + deadline_ms() - now_ms;
    return left > 0 ? int(left) : 0;
}

} // namespace jex
