#pragma once

#include "payroll/text/errors.h"

#include <cstddef>
#include <string_view>

namespace tovanic::payroll {

// Where the bytes of the input come from.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads at most `most` bytes into `into`: how many, 0 at the end. Throws
    // ReadError.
    virtual std::size_t read(char *into, std::size_t most) = 0;
};

// The bytes of a file descriptor (a file, a pipe, a terminal).
class FileSource : public ByteSource {
  public:
    explicit FileSource(int fd) : fd_(fd) {}
    std::size_t read(char *into, std::size_t most) override;

  private:
    int fd_;
};

// Bytes held in memory, handed out at most `piece` at a time as a pipe might.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes, std::size_t piece = static_cast<std::size_t>(-1))
        : bytes_(bytes), piece_(piece) {}
    std::size_t read(char *into, std::size_t most) override;

  private:
    std::string_view bytes_;
    std::size_t piece_;
};

} // namespace tovanic::payroll
