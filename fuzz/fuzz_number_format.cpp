// A number on the first line and a number format's code after it: the
// format either shows the number or falls back to its shortest decimal, in
// UTF-8 where the code is, and never more than a number's digits for each
// byte of the code (a field of elapsed time, [h], is hours by the billion)
// and the digits of a double.

#include "payroll/input/number_format.h"
#include "payroll/text/utf8.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace tovanic::payroll;

namespace {

[[noreturn]] void fail(const char *what, std::string_view detail = {}) {
    std::fprintf(stderr, "%s\n  %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// The digits, sign and point of the fixed form of a double, and room to
// spare; the digits of a whole number below 2^53.
constexpr std::size_t kMostNumberBytes = 400;
constexpr std::size_t kMostFieldBytes = 16;

void check(const ShownFormat &format, std::string_view code, double number) {
    std::string shown;
    format.append(shown, number);
    if (shown.size() > code.size() * kMostFieldBytes + kMostNumberBytes)
        fail("more text than the code's fields and a number show", shown);
    if (firstInvalidUtf8(code) == std::string_view::npos &&
        firstInvalidUtf8(shown) != std::string_view::npos)
        fail("text that is not UTF-8 from a code that is", shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view first = input.substr(0, lineEnd);
    const std::string_view code =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
    double number = 0;
    std::from_chars(first.data(), first.data() + first.size(), number);
    if (!std::isfinite(number))
        number = 0; // a workbook's numbers are finite
    check(ShownFormat::ofCode(code), code, number);
    int id = 0;
    std::from_chars(code.data(), code.data() + code.size(), id);
    check(ShownFormat::ofBuiltIn(id), {}, number);
    return 0;
}
