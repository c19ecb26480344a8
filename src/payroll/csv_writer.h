#pragma once

#include "payroll/cents.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// Appends one CSV field, quoted only where it holds a comma, a quote or a
// line break.
void appendField(std::string &line, std::string_view text);
// Appends an amount of cents with two decimals: -1234 as -12.34.
inline void appendCents(std::string &line, Cents amount) {
    // Digits from the last one backwards: at least "0.00".
    char digits[24];
    char *begin = digits + sizeof digits;
    auto magnitude = static_cast<std::uint64_t>(amount);
    if (amount < 0)
        magnitude = 0 - magnitude;
    for (int digit = 0; digit < 3 || magnitude > 0; ++digit) {
        if (digit == 2)
            *--begin = '.';
        *--begin = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    }
    if (amount < 0)
        *--begin = '-';
    line.append(begin, digits + sizeof digits);
}
void appendCount(std::string &line, int number);

// The output could not be written (errno in error).
struct WriteError {
    int error;
};

// Writes to a file descriptor through one big buffer.
class OutputBuffer {
  public:
    explicit OutputBuffer(int fd);
    OutputBuffer(const OutputBuffer &) = delete;
    OutputBuffer &operator=(const OutputBuffer &) = delete;

    void write(std::string_view bytes);
    // Writes out what the buffer holds. Throws WriteError.
    void flush();

  private:
    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

} // namespace tovanic::payroll
