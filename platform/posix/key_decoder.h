// Turns the bytes a terminal sends for its keys into the bytes of the DOS direct console
// functions: an ordinary key is its character, an extended key is 00h followed by its IBM
// scan code. A bracketed paste is delivered as 00h and kPasteScanCode, and its bytes are taken
// apart from the keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace jex {

class KeyDecoder {
  public:
    // An ESC followed within this time by a letter is Alt with that letter; an ESC with
    // nothing behind it for longer is the ESC key.
    static constexpr int kAltWindowMs = 25;
    // A sequence the terminal has begun (parameters received) is dropped when it is not
    // finished within this time of its last byte.
    static constexpr int kSequenceWindowMs = 250;
    // A paste whose end does not come within this time of its last byte ends there.
    static constexpr int kPasteSilenceMs = 1000;

    // Bytes read from the terminal at `now_ms` (a monotonic clock in milliseconds).
    void feed(const uint8_t* bytes, size_t count, int64_t now_ms);
    // Settles an ESC, a begun sequence or a paste whose time is up.
    void settle(int64_t now_ms);
    // Milliseconds from `now_ms` until settle has something to do; -1 when nothing waits.
    int settle_in(int64_t now_ms) const;

    bool pending() const { return state_ != State::ground; }
    bool ready() const { return !out_.empty(); }
    // The next DOS byte; false when there is none.
    bool take(uint8_t& byte);

    // A paste has begun and is not yet taken to its end. Until it is, no byte that came after
    // it is decoded: the keys typed behind a paste wait behind it.
    bool in_paste() const { return state_ == State::paste || holding_; }
    // Whether the paste is still arriving (its end has not come).
    bool paste_arriving() const { return state_ == State::paste; }
    // Up to `count` bytes of the paste, as they came; 0 when none has come yet, or when the
    // paste has ended and all of it was taken (the bytes behind it are then decoded).
    size_t take_paste(uint8_t* bytes, size_t count);
    // Ends the paste where its bytes stopped (the terminal is gone).
    void end_paste();

  private:
    enum class State { ground, escape, csi, linux_function, ss3, utf8, paste };

    void byte(uint8_t b, int64_t now_ms);
    void ground(uint8_t b, int64_t now_ms);
    void start_sequence(State state, int64_t now_ms);
    void add_parameter(uint8_t b);
    void finish_csi(uint8_t final_byte);
    void finish_ss3(uint8_t final_byte);
    void emit(uint8_t b) { out_.push_back(b); }
    void emit_extended(uint8_t scan_code);
    int deadline_ms() const;
    // The paste's bytes from `i` on up to its end marker; returns where they stopped.
    size_t paste_bytes(const uint8_t* bytes, size_t i, size_t count);

    State state_ = State::ground;
    int64_t last_byte_ms_ = 0; // when the latest byte of the ESC or sequence came
    // The parameter bytes of the sequence being read; a longer run is kept only as a flag,
    // since no sequence that is understood has one.
    static constexpr int kMaxParameters = 16;
    uint8_t parameters_[kMaxParameters] = {};
    int parameter_count_ = 0;
    bool parameters_overflow_ = false;
    int utf8_left_ = 0; // continuation bytes still expected
    std::deque<uint8_t> out_;
    // The paste: its bytes not yet taken (from paste_taken_ on), how much of the end marker
    // ESC [ 2 0 1 ~ came last, and the bytes that came after its end, still to be decoded.
    std::vector<uint8_t> paste_;
    size_t paste_taken_ = 0;
    int end_matched_ = 0;
    bool holding_ = false;
    std::vector<uint8_t> held_;
    int64_t held_ms_ = 0;
};

} // namespace jex
