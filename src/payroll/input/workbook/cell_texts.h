#pragma once

#include "payroll/input/workbook/xml_part.h"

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
// without the phonetic runs; kept up to `most` bytes. One item after another
// in the same room.
class StringItem {
  public:
    void start(Element element);
    void end(Element element);
    // False when the text went past `most`.
    bool text(std::string_view data, std::size_t most);
    // The text decoded, until the item is cleared.
    std::string_view decoded();
    void clear();

  private:
    std::string text_;
    int phoneticDepth_ = 0;
    bool inText_ = false;
    bool decoded_ = false;
};

} // namespace tovanic::payroll::workbook
