#pragma once

#include "core/cents_engine/cents.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tovanic::payroll {

using cents::Cents;
using cents::kMaxCents;

// Appends one CSV field, quoted only where it holds the separator, a quote
// or a line break.
void appendField(std::string &line, std::string_view text, char separator = ',');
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

// The most bytes putCents writes: a sign, 17 digits, the point and 2 more.
inline constexpr std::size_t kMostCentsBytes = 21;

// Writes an amount of cents with two decimals at `at`, -1234 as -12.34, and
// returns where it ends.
inline char *putCents(char *at, Cents amount) {
    std::uint64_t magnitude = static_cast<std::uint64_t>(amount);
    if (amount < 0) {
        magnitude = 0 - magnitude;
        *at++ = '-';
    }
    std::uint64_t yuan = magnitude / 100;
    const auto cents = static_cast<unsigned>(magnitude % 100);
    int digits = 1;
    for (std::uint64_t power = 10; digits < 20 && yuan >= power; power *= 10)
        ++digits;
    char *const point = at + digits;
    // The digits of the yuan from the last ones backwards.
    char *p = point;
    while (yuan >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs.text + 2 * (yuan % 100), 2);
        yuan /= 100;
    }
    if (yuan >= 10)
        std::memcpy(p - 2, kDigitPairs.text + 2 * yuan, 2);
    else
        p[-1] = static_cast<char>('0' + yuan);
    *point = '.';
    std::memcpy(point + 1, kDigitPairs.text + 2 * cents, 2);
    return point + 3;
}

// Appends an amount of cents as putCents writes it.
inline void appendCents(std::string &line, Cents amount) {
    char text[kMostCentsBytes];
    line.append(text, putCents(text, amount));
}
void appendCount(std::string &line, int number);
// Writes a whole number at `at`, at most 11 bytes, and returns where it ends.
inline char *putCount(char *at, int number) {
    return std::to_chars(at, at + 11, number).ptr;
}

// The output could not be written (errno in error).
struct WriteError {
    int error;
};

// Writes all the bytes to fd, however few each write takes. Throws
// WriteError.
void writeAll(int fd, const char *data, std::size_t size);

class Encoder;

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
    int fd_;
    Encoder *encoder_;
    std::string converted_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

} // namespace tovanic::payroll
