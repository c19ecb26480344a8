#pragma once

#include <array>
#include <optional>
#include <string>

namespace tovanic {

// The window's text fields as the commands see them: a field is named by its
// number (1 to 32, 29 unused) and holds UTF-8 text, read and replaced whole.
class Fields {
  public:
    virtual ~Fields() = default;
    virtual std::string text(int field) const = 0;
    virtual void setText(int field, const std::string &text) = 0;
};

// Every field number in window order, January to December in the month grid.
inline constexpr std::array<int, 31> kAllFields = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                   12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                                   23, 24, 25, 26, 27, 28, 30, 31, 32};

namespace field {
inline constexpr int kPay = 1;           // pay still to be paid this year
inline constexpr int kPlanBonus = 26;    // the plan's one-time bonus
inline constexpr int kPlanBonusTax = 27; // tax that bonus adds
inline constexpr int kTotalTax = 28;
inline constexpr int kPaidBonusTax = 30; // tax withheld on the bonuses already paid
inline constexpr int kMonthsLeft = 31;
inline constexpr int kPaidBonuses = 32; // also the bonus the bonus-tax command taxes

// Month 1 (January) to 12 (December).
constexpr int wage(int month) {
    return month + 1;
}
constexpr int monthTax(int month) {
    return month + 13;
}
} // namespace field

// Reads a field's amount by the reading rule.
double readAmount(const Fields &fields, int field);
// Writes an amount (or the empty text for no value) by the number-to-text rule.
void writeAmount(Fields &fields, int field, std::optional<double> amount);

} // namespace tovanic
