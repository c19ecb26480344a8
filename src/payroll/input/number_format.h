#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

// A number as spreadsheets show and compare it: its decimal of 15
// significant digits, 0.DIGITS × 10^point, the digits without the zeros
// that end them (none at all for 0).
struct FifteenDigits {
    char digits[15];
    int count = 0;
    int point = 0;
};
// Of a finite number's magnitude.
FifteenDigits fifteenDigitsOf(double number);

// What a spreadsheet shows of a number in a cell's number format, as text in
// the C locale, so that it stays machine-readable:
// - dates as 2015-03-01 and date-times as 2015-03-01 09:30:00 whatever their
//   format, times of day as 09:30:00, rounded to the second (or to the
//   decimals of a second the format shows); the serial days of the 1900
//   system, in which day 60 is 1900-02-29, a day no calendar has: it, day 0,
//   negative days and days after 9999-12-31 show as the shortest decimal;
// - elapsed time ([h]:mm) by its format's fields, the hours past 24: 36:00;
// - numbers with the format's digits (00000: 00012), decimals (0.00: 12.50)
//   and literal text, percentages multiplied (0%: 13%), a trailing comma as
//   thousands; rounded half away from zero, from the 15-digit decimal (2.345
//   is 2.35 in 0.00, though its double is below 2.345); without the
//   thousands separators (#,##0.00: 1234.50), which would make a field that
//   readers of amounts refuse; the first section for positive numbers and
//   zero, the second for negative ones (without a sign of its own), the third
//   for zero; colours, and locales in brackets, show nothing, a currency in
//   brackets its symbol ([$¥-804]: ¥);
// - General (G/通用格式 in a Chinese spreadsheet's words), text (@), and what
//   is not understood (fractions, exponents, conditions, other numerals, a
//   code longer than the 255 characters that spreadsheets take) as the
//   shortest decimal.
class ShownFormat {
  public:
    ShownFormat() = default; // General
    static ShownFormat ofCode(std::string_view code);
    // A format that spreadsheets build in; those whose look depends on the
    // spreadsheet's locale (currencies, accounting) are General.
    static ShownFormat ofBuiltIn(int id);

    // The number is its shortest decimal.
    bool general() const { return shape_ == Shape::General; }
    // Appends what the format shows of a finite number.
    void append(std::string &out, double number) const;

  private:
    enum class Part : unsigned char {
        Text,    // literal text
        Zero,    // 0: a digit, 0 where there is none
        Hash,    // #: a digit where there is one
        Space,   // ?: a digit, a space where there is none
        Point,   // the decimal point
        General, // the shortest decimal
        Hours,   // of elapsed time: hours, minutes, seconds, at least `width` digits
        Minutes,
        Seconds,
        Fraction, // of elapsed time: the point and `width` decimals of a second
    };
    enum class Shape : unsigned char { General, Number, Date, DateTime, Time, Elapsed };
    struct Piece {
        Part part;
        unsigned char width = 0; // Hours, Minutes, Seconds, Fraction
        bool total = false;      // Hours, Minutes, Seconds: all of them, not within the next
        std::string text;        // Text

        explicit Piece(Part part, unsigned char width = 0, std::string_view text = {})
            : part(part), width(width), text(text) {}
    };
    struct Section {
        std::vector<Piece> pieces;
        int integers = 0; // digit places before the point (or without one)
        int decimals = 0; // digit places after it
        int shift = 0;    // the power of ten the number is shown multiplied by
    };

    enum class Found : unsigned char { NotTime, Time, NotUnderstood };

    static bool parseNumber(std::string_view code, Section &section);
    Found parseTime(std::string_view code);
    void appendNumber(std::string &out, const Section &section, double magnitude) const;
    bool appendTime(std::string &out, double serial) const;

    Shape shape_ = Shape::General;
    std::vector<Section> sections_; // Number: 1 to 3; Elapsed: 1
    int secondDecimals_ = 0;        // Date, DateTime, Time, Elapsed: 0 to 3
};

} // namespace tovanic::payroll
