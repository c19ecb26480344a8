#pragma once

#include "payroll/cents.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// Appends one CSV field, quoted only where it holds a comma, a quote or a
// line break.
void appendField(std::string &line, std::string_view text);
// "00", "01", ... "99": two digits at a time.
inline constexpr struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
} kDigitPairs;

// Appends an amount of cents with two decimals: -1234 as -12.34.
inline void appendCents(std::string &line, Cents amount) {
    // Digits from the last ones backwards: at least "0.00".
    char digits[24];
    char *const end = digits + sizeof digits;
    char *begin = end - 2;
    std::uint64_t magnitude = static_cast<std::uint64_t>(amount);
    if (amount < 0)
        magnitude = 0 - magnitude;
    std::memcpy(begin, kDigitPairs.text + 2 * (magnitude % 100), 2);
    magnitude /= 100;
    *--begin = '.';
    while (magnitude >= 100) {
        begin -= 2;
        std::memcpy(begin, kDigitPairs.text + 2 * (magnitude % 100), 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        begin -= 2;
        std::memcpy(begin, kDigitPairs.text + 2 * magnitude, 2);
    } else {
        *--begin = static_cast<char>('0' + magnitude);
    }
    if (amount < 0)
        *--begin = '-';
    line.append(begin, end);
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
