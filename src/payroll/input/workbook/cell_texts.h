#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovanic::payroll::workbook {

// The code unit of an escape _xHHHH_ at `at`, or -1.
long escapeAt(std::string_view text, std::size_t at);

// Workbooks write the characters XML cannot hold as _xHHHH_ (UTF-16 code
// units), and an underscore that would start one as _x005F_.
void decodeEscapes(std::string &text);

// A number cell's value; false when it is no finite number.
bool numberOf(std::string_view value, double &number);

// The text of a string item (<si>, <is>): its <t>, or the <t> of its runs,
// without the phonetic runs; kept up to `most` bytes.
class StringItem {
  public:
    void start(std::string_view name);
    void end(std::string_view name);
    // False when the text went past `most`.
    bool text(std::string_view data, std::size_t most);
    // The text decoded; the item is empty again after.
    std::string take();
    void clear() { take(); }

  private:
    std::string text_;
    int phoneticDepth_ = 0;
    bool inText_ = false;
};

} // namespace tovanic::payroll::workbook
