// A console on strings: scripted input and captured output, for running JEXSETUP in-process.
#pragma once

#include <string>

#include "setup/console.h"

namespace jex::setup {

class MemoryConsole : public Console {
  public:
    explicit MemoryConsole(std::string input = "") : input_(std::move(input)) {}

    void write(const uint8_t* bytes, size_t count) override {
        output.append(reinterpret_cast<const char*>(bytes), count);
    }

    std::string output; // every byte written
    size_t bytes_read() const { return next_; }

  protected:
    int input_byte() override {
        return next_ < input_.size() ? int(uint8_t(input_[next_++])) : kEndOfInput;
    }

  private:
    std::string input_;
    size_t next_ = 0;
};

} // namespace jex::setup
