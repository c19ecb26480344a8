// Arbitrary bytes through the reading rule; every amount read goes through the
// writing rule, and the text written must be one the rule can give, for that
// amount, and must read back as the same amount at 15 significant digits.

#include "amount_form.h"
#include "core/amount_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

using namespace tovanic::fuzz;

namespace {

[[noreturn]] void fail(const char *what, double amount, std::string_view text) {
    std::fprintf(stderr, "%s\n  amount %.17g (%a)\n  text   \"%.*s\"\n", what, amount, amount,
                 static_cast<int>(text.size()), text.data());
    std::abort();
}

int radixDigit(char c, unsigned radix) {
    unsigned value = radix;
    if (c >= '0' && c <= '9')
        value = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
        value = static_cast<unsigned>(c - 'a') + 10;
    else if (c >= 'A' && c <= 'F')
        value = static_cast<unsigned>(c - 'A') + 10;
    return value < radix ? static_cast<int>(value) : -1;
}

// A second reading of the text, by the C library: the longest beginning of
// the text that has the form of a number, handed to strtod. No value where
// the reading is the program's own choice (a "&H"/"&O" number beyond 32 bits).
std::optional<double> referenceAmount(std::string_view input) {
    std::string text;
    for (char c : input)
        if (c != ' ' && c != '\t' && c != '\n')
            text.push_back(c);

    if (text.size() >= 2 && text[0] == '&' &&
        std::string_view("HhOo").find(text[1]) != std::string_view::npos) {
        const unsigned radix = (text[1] == 'H' || text[1] == 'h') ? 16 : 8;
        std::uint64_t value = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const int digit = radixDigit(text[i], radix);
            if (digit < 0)
                break;
            value = value * radix + static_cast<unsigned>(digit);
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        if (value <= 0xFFFF)
            return value >= 0x8000 ? static_cast<double>(value) - 65536.0
                                   : static_cast<double>(value);
        return value >= 0x80000000u ? static_cast<double>(value) - 4294967296.0
                                    : static_cast<double>(value);
    }

    std::string number;
    std::size_t pos = 0;
    const auto copyDigits = [&] {
        std::size_t count = 0;
        while (pos < text.size() && isDecimalDigit(text[pos])) {
            number.push_back(text[pos++]);
            ++count;
        }
        return count;
    };
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        number.push_back(text[pos++]);
    std::size_t mantissaDigits = copyDigits();
    if (pos < text.size() && text[pos] == '.') {
        number.push_back(text[pos++]);
        mantissaDigits += copyDigits();
    }
    if (mantissaDigits == 0)
        return 0.0;
    if (pos < text.size() && std::string_view("EeDd").find(text[pos]) != std::string_view::npos) {
        std::size_t exponentPos = pos + 1;
        std::string exponent = "e";
        if (exponentPos < text.size() && (text[exponentPos] == '+' || text[exponentPos] == '-'))
            exponent.push_back(text[exponentPos++]);
        pos = exponentPos;
        std::string mantissa;
        mantissa.swap(number);
        if (copyDigits() > 0)
            mantissa += exponent + number;
        number.swap(mantissa);
    }
    const double value = std::strtod(number.c_str(), nullptr);
    // Up to 1.79769313486232E+308, the text the largest double is written as,
    // a number reads as the largest double; long double tells how far it is.
    if (std::isinf(value)) {
        const long double magnitude = std::fabs(std::strtold(number.c_str(), nullptr));
        const long double limit = 1.79769313486232e308L;
        if (magnitude < limit * (1 - 1e-18L))
            return std::copysign(std::numeric_limits<double>::max(), value);
        if (magnitude <= limit * (1 + 1e-18L))
            return std::nullopt; // too close to the limit for long double to tell
    }
    return value;
}

// The writing rule for one amount, checked against the amount itself.
void checkWritten(double amount) {
    const std::string text = tovanic::amountToText(amount);
    const AmountText written = parseAmountText(text);
    if (written.kind == AmountText::Invalid)
        fail(written.why, amount, text);
    if (!std::isfinite(amount)) {
        if (written.kind != AmountText::Overflow)
            fail("an amount that is not finite is not written as overflow", amount, text);
        return;
    }
    if (amount == 0) {
        if (written.kind != AmountText::Zero)
            fail("zero is not written as \"0\"", amount, text);
        return;
    }
    if (written.kind != AmountText::Number)
        fail("a finite amount that is not zero is written as zero or overflow", amount, text);

    const Nearest15 nearest = nearest15(amount);
    if (written.number != nearest.first && !(nearest.tie && written.number == nearest.second))
        fail("the text is not the amount rounded to 15 significant digits", amount, text);

    // The round trip: the text reads back as the same amount at 15 digits.
    const double back = tovanic::textToAmount(text);
    if (!std::isfinite(back) || back == 0 || decimalForm(back, 15) != written.number)
        fail("the text does not read back as the same amount at 15 digits", back, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    const double amount = tovanic::textToAmount(input);
    if (std::isnan(amount))
        fail("the reading rule gives NaN", amount, input);
    if (const std::optional<double> expected = referenceAmount(input)) {
        if (!(amount == *expected)) {
            std::fprintf(stderr, "strtod on the number's beginning gives %.17g (%a)\n", *expected,
                         *expected);
            fail("the reading rule disagrees with strtod", amount, input);
        }
    }
    checkWritten(amount);

    // The writing rule also meets doubles the reading rule hardly ever gives:
    // the first eight bytes as the bits of a double (NaN and subnormals too).
    if (size >= sizeof(double)) {
        double bits;
        std::memcpy(&bits, data, sizeof bits);
        checkWritten(bits);
    }
    return 0;
}
