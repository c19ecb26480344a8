#pragma once

#include "payroll/text/errors.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tovanic::payroll {

class Encoder;

// Writes all the bytes to fd, however few each write takes. Throws
// WriteError.
void writeAll(int fd, const char *data, std::size_t size);

// Writes to a file descriptor through one big buffer, converted by the
// encoder when there is one (which must outlive the buffer).
class OutputBuffer {
  public:
    explicit OutputBuffer(int fd, Encoder *encoder = nullptr);
    OutputBuffer(const OutputBuffer &) = delete;
    OutputBuffer &operator=(const OutputBuffer &) = delete;

    void write(std::string_view bytes);
    // Writes out what the buffer holds. Throws WriteError.
    void flush();

  private:
    void emit(std::string_view bytes);

    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
    static constexpr std::size_t kThroughBytes = std::size_t{64} << 10;
    int fd_;
    Encoder *encoder_;
    std::string converted_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

} // namespace tovanic::payroll
