#pragma once

#include <string>
#include <string_view>

namespace tovanic::payroll {

// Converts UTF-8 text to another encoding with iconv, piece after piece: a
// character cut between two pieces waits for its end.
class Encoder {
  public:
    // Throws std::invalid_argument when iconv does not know the encoding.
    explicit Encoder(const std::string &encoding);
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // Converts text into out (appended); false (errno set) on a character
    // the encoding does not have.
    bool convert(std::string_view text, std::string &out);

  private:
    void *iconv_;
    std::string pending_; // the start of a character cut short
};

} // namespace tovanic::payroll
