#pragma once

#include "payroll/cents.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace tovanic::payroll {

// The output could not be written (errno in error).
struct WriteError {
    int error;
};

// Writes CSV to a file descriptor through one big buffer: a field is quoted
// only where it holds a comma, a quote or a line break, and records end in LF.
class CsvWriter {
  public:
    explicit CsvWriter(int fd);
    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;

    void raw(std::string_view bytes);
    void field(std::string_view text); // a comma first unless it starts the record
    void cents(Cents amount);          // -1234 as -12.34
    void count(int number);
    void endRecord();
    // Writes out what the buffer holds. Throws WriteError.
    void flush();

  private:
    void separate();
    void put(const char *bytes, std::size_t size);

    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool recordStarted_ = false;
};

} // namespace tovanic::payroll
