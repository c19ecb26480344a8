#pragma once

// What a field may show after the program has written an amount into it,
// worked out by hand from the writing rule and independent of the program's
// own writer: "0", the overflow text, a plain decimal for powers of ten from
// -4 to 14, or the exponent form below and above that.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tovanic::fuzz {

inline constexpr std::string_view kOverflow = "溢出";

// A decimal number as the writing rule shows it: sign, significant digits
// (first and last not 0) and the power of ten of the first digit.
struct DecimalForm {
    bool negative = false;
    std::string digits;
    int power = 0;

    bool operator==(const DecimalForm &) const = default;
};

// The text of a field after a write, taken apart.
struct AmountText {
    enum Kind { Invalid, Zero, Overflow, Number } kind = Invalid;
    DecimalForm number;    // for Number
    const char *why = "";  // for Invalid
    bool exponent = false; // for Number: written in the exponent form
};

inline bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

inline AmountText invalidText(const char *why) {
    AmountText result;
    result.why = why;
    return result;
}

// Takes a text apart by the writing rule's forms; anything the rule cannot
// write is Invalid, with the reason.
inline AmountText parseAmountText(std::string_view text) {
    AmountText result;
    if (text == kOverflow) {
        result.kind = AmountText::Overflow;
        return result;
    }
    if (text == "0") {
        result.kind = AmountText::Zero;
        return result;
    }

    std::size_t pos = 0;
    const auto digitRun = [&] {
        const std::size_t start = pos;
        while (pos < text.size() && isDecimalDigit(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    };

    DecimalForm &number = result.number;
    if (pos < text.size() && text[pos] == '-') {
        number.negative = true;
        ++pos;
    }
    const std::string_view integer = digitRun();
    if (integer.empty())
        return invalidText("no integer digit");
    if (integer.size() > 1 && integer.front() == '0')
        return invalidText("leading zero");
    std::string_view fraction;
    const bool hasPoint = pos < text.size() && text[pos] == '.';
    if (hasPoint) {
        ++pos;
        fraction = digitRun();
        if (fraction.empty())
            return invalidText("point without digits");
        if (fraction.back() == '0')
            return invalidText("trailing zero in the fraction");
    }

    if (pos < text.size() && text[pos] == 'E') {
        ++pos;
        if (integer.size() != 1 || integer.front() == '0')
            return invalidText("exponent form needs one leading digit 1 to 9");
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-'))
            return invalidText("exponent without sign");
        const bool negativePower = text[pos++] == '-';
        const std::string_view powerDigits = digitRun();
        if (pos != text.size())
            return invalidText("characters after the exponent");
        if (powerDigits.size() < 2 || powerDigits.size() > 3)
            return invalidText("exponent of other than two or three digits");
        if (powerDigits.size() == 3 && powerDigits.front() == '0')
            return invalidText("three-digit exponent with a leading zero");
        int power = 0;
        for (char c : powerDigits)
            power = power * 10 + (c - '0');
        number.power = negativePower ? -power : power;
        if (number.power > -5 && number.power < 15)
            return invalidText("exponent form for a power of ten from -4 to 14");
        if (number.power > 308 || number.power < -324)
            return invalidText("power of ten beyond any double");
        number.digits = std::string(integer) + std::string(fraction);
        result.exponent = true;
    } else {
        if (pos != text.size())
            return invalidText("characters after the number");
        if (integer != "0") {
            number.power = static_cast<int>(integer.size()) - 1;
            number.digits = std::string(integer) + std::string(fraction);
        } else {
            if (!hasPoint)
                return invalidText("negative zero");
            const std::size_t zeros = fraction.find_first_not_of('0');
            number.power = -static_cast<int>(zeros) - 1;
            number.digits = std::string(fraction.substr(zeros));
        }
        if (number.power < -4 || number.power > 14)
            return invalidText("plain form for a power of ten beyond -4 to 14");
    }
    number.digits.erase(number.digits.find_last_not_of('0') + 1);
    if (number.digits.size() > 15)
        return invalidText("more than 15 significant digits");
    result.kind = AmountText::Number;
    return result;
}

// Whether a field's text is one the writing rule can give for some amount.
inline bool isAmountText(std::string_view text) {
    return parseAmountText(text).kind != AmountText::Invalid;
}

// The decimal form of a finite, non-zero double after the C library has
// rounded it to `significant` digits.
inline DecimalForm decimalForm(double value, int significant) {
    std::string buffer(static_cast<std::size_t>(significant) + 32, '\0');
    const int length =
        std::snprintf(buffer.data(), buffer.size(), "%.*e", significant - 1, std::fabs(value));
    buffer.resize(static_cast<std::size_t>(length));
    const std::size_t mark = buffer.find('e');
    DecimalForm form;
    form.negative = std::signbit(value);
    for (std::size_t i = 0; i < mark; ++i)
        if (buffer[i] != '.')
            form.digits.push_back(buffer[i]);
    form.digits.erase(form.digits.find_last_not_of('0') + 1);
    form.power = std::atoi(buffer.c_str() + mark + 1);
    return form;
}

// The decimal numbers of 15 significant digits nearest to a finite, non-zero
// double: one, or two when the double lies exactly half-way between them
// (the writing rule does not say which way a tie goes).
struct Nearest15 {
    DecimalForm first;
    DecimalForm second;
    bool tie = false;
};

inline Nearest15 nearest15(double value) {
    Nearest15 result;
    result.first = decimalForm(value, 15);
    // Every double has at most 767 significant decimal digits, so this is exact.
    const DecimalForm exact = decimalForm(value, 800);
    if (exact.digits.size() != 16 || exact.digits.back() != '5')
        return result;
    // Exactly half-way: the two neighbours are the 15 digits cut off and that plus one unit.
    result.tie = true;
    DecimalForm down = exact;
    down.digits.pop_back();
    DecimalForm up = down;
    std::size_t i = up.digits.size();
    while (i > 0 && up.digits[i - 1] == '9')
        up.digits[--i] = '0';
    if (i == 0) {
        up.digits.insert(up.digits.begin(), '1');
        ++up.power;
    } else {
        ++up.digits[i - 1];
    }
    for (DecimalForm *form : {&down, &up})
        form->digits.erase(form->digits.find_last_not_of('0') + 1);
    result.first = down;
    result.second = up;
    return result;
}

} // namespace tovanic::fuzz
