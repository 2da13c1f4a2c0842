// The console of JEXSETUP: keys in, bytes out, and the file-name line input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace jex::setup {

constexpr int kEndOfInput = -1;

class Console {
  public:
    virtual ~Console() = default;

    // The next key byte, without echo; kEndOfInput when no more input can come.
    int read_byte();

    // A file name typed at a prompt, without its line end; nullopt at the end of input or when
    // Control-C was typed. The default reads bytes as they come: the name ends at a CR or an LF
    // (an LF right behind the CR is taken as part of the same line end) and is echoed as typed.
    virtual std::optional<std::string> read_line();

    virtual void write(const uint8_t* bytes, size_t count) = 0;

  protected:
    // The next byte of input, or kEndOfInput.
    virtual int input_byte() = 0;

  private:
    bool skip_lf_ = false; // the previous line ended with a CR; an LF now belongs to it
};

} // namespace jex::setup
