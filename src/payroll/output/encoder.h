#pragma once

#include <string>
#include <string_view>

namespace tovanic::payroll {

// Whether an encoding holds every character, as the Unicode ones and
// GB18030 do: a text written in it needs no check.
bool holdsEveryCharacter(std::string_view encoding);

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

    // Where the first character of a whole text is that the encoding does
    // not have (npos: none), found by converting it apart from what convert
    // is doing. Throws std::bad_alloc.
    std::size_t firstNotHeld(std::string_view text);

    const std::string &encoding() const { return encoding_; }

  private:
    std::string encoding_;
    void *iconv_;
    void *checking_ = nullptr; // a second conversion, for firstNotHeld
    std::string pending_;      // the start of a character cut short
};

} // namespace tovanic::payroll
