/*
 * Fills at compile time the table of four-digit groups that putCentsInRoom copies from.
 */
#include "payroll/text/cents_text.h"

namespace tovanic::payroll {

namespace {

// Number 42 fills bytes 168 to 171 with "0042", last digit first.
constexpr DigitQuads makeDigitQuads() {
    DigitQuads quads{};
    for (int i = 0; i < 10000; ++i)
        for (int k = 0, rest = i; k < 4; ++k, rest /= 10)
            quads.text[4 * i + 3 - k] = static_cast<char>('0' + rest % 10);
    return quads;
}

} // namespace

constinit const DigitQuads kDigitQuads = makeDigitQuads();

} // namespace tovanic::payroll
