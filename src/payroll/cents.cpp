#include "payroll/cents.h"

#include "core/plan/annual_plan.h"
#include "core/tax/schedule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tovanic::payroll {

namespace {

// A bracket of the schedule in integers: every rate is a whole percent and
// every bound and deduction a whole number of yuan, so a tax is a whole
// number of hundredths of a cent.
struct CentBracket {
    Cents upper;      // up to and including, in cents
    Cents lowerCents; // the amount the rate starts from: the allowance for wages, 0 for bonuses
    int percent;
    Cents deduction; // quick deduction in hundredths of a cent
};

constexpr Cents kNoUpper = std::numeric_limits<Cents>::max();

Cents toCents(double yuan) {
    return std::isinf(yuan) ? kNoUpper : std::llround(yuan * 100);
}

template <std::size_t N>
std::array<CentBracket, N> inCents(const std::array<Bracket, N> &table, double base) {
    std::array<CentBracket, N> rows{};
    for (std::size_t i = 0; i < N; ++i)
        rows[i] = {toCents(table[i].upper), toCents(base),
                   static_cast<int>(std::lround(table[i].rate * 100)),
                   toCents(table[i].quickDeduction) * 100};
    return rows;
}

template <std::size_t N> Cents taxCents(const std::array<CentBracket, N> &rows, Cents amount) {
    for (const CentBracket &row : rows) {
        if (amount > row.upper)
            continue;
        // The tax is never below 0 (it rises from 0 continuously across each
        // wage bound and jumps up at each bonus bound), so adding half a cent
        // and truncating rounds half up.
        const Cents hundredths = (amount - row.lowerCents) * row.percent - row.deduction;
        return (hundredths + 50) / 100;
    }
    return 0; // not reached: the last bracket has no upper bound
}

const std::array<CentBracket, 8> &wageRows() {
    static const auto rows = inCents(kWageBrackets, kMonthlyAllowance);
    return rows;
}

const std::array<CentBracket, 7> &bonusRows() {
    static const auto rows = inCents(kBonusBrackets, 0);
    return rows;
}

// The wages and taxes of pay less bonus spread over the months, the rest's
// cents one each on the first months.
struct Split {
    Cents bonus, wage;
    int centMoreMonths;
    Cents wageTax, bonusTax, total;
};

Split split(Cents pay, int months, Cents paid, Cents paidTax, Cents bonus) {
    Split s{};
    s.bonus = bonus;
    const Cents rest = pay - bonus;
    s.wage = rest / months;
    s.centMoreMonths = static_cast<int>(rest % months);
    s.wageTax = wageTaxCents(s.wage);
    const Cents monthTaxes =
        (months - s.centMoreMonths) * s.wageTax +
        (s.centMoreMonths > 0 ? s.centMoreMonths * wageTaxCents(s.wage + 1) : 0);
    s.bonusTax = bonusTaxCents(paid + bonus) - paidTax;
    s.total = monthTaxes + s.bonusTax;
    return s;
}

} // namespace

Cents wageTaxCents(Cents wage) {
    return taxCents(wageRows(), wage);
}

Cents bonusTaxCents(Cents bonus) {
    return taxCents(bonusRows(), bonus);
}

Cents nearestCent(double amount) {
    if (!(amount > 0))
        return 0;
    if (amount >= 1e16)
        return std::numeric_limits<Cents>::max() / 2; // beyond any amount a row may hold
    // amount = mantissa / 2^shift exactly, mantissa below 2^53.
    int exponent = 0;
    const double fraction = std::frexp(amount, &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;
    const std::uint64_t hundredfold = mantissa * 100; // below 2^60
    if (shift <= 0)
        return static_cast<Cents>(hundredfold << -shift);
    if (shift >= 64)
        return 0; // below a sixteenth of a cent
    const std::uint64_t whole = hundredfold >> shift;
    const std::uint64_t remainder = hundredfold & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return static_cast<Cents>(whole + (remainder >= half ? 1 : 0));
}

std::optional<CentsPlan> planInCents(Cents pay, int months, Cents paidBonuses) {
    // An integer below 2^53 divided by 100.0 is the double nearest to the
    // decimal amount, as reading the text would give.
    const AnnualPlan plan =
        planFor(static_cast<double>(pay) / 100.0, months, static_cast<double>(paidBonuses) / 100.0);
    if (!plan.sheet)
        return std::nullopt;

    const Cents paidTax = bonusTaxCents(paidBonuses);
    const Cents nearest = std::min(nearestCent(plan.sheet->bonus), pay);
    Split chosen = split(pay, months, paidBonuses, paidTax, nearest);
    // One cent less can stay below a bracket bound the nearest cent crosses;
    // on a tie the nearest cent stays.
    if (nearest > 0) {
        const Split lower = split(pay, months, paidBonuses, paidTax, nearest - 1);
        if (lower.total < chosen.total)
            chosen = lower;
    }
    const Split allWage = split(pay, months, paidBonuses, paidTax, 0);

    CentsPlan row;
    row.wage = chosen.wage;
    row.centMoreMonths = chosen.centMoreMonths;
    row.wageTax = chosen.wageTax;
    row.centMoreWageTax = chosen.centMoreMonths > 0 ? wageTaxCents(chosen.wage + 1) : chosen.wageTax;
    row.bonus = chosen.bonus;
    row.bonusTax = chosen.bonusTax;
    row.total = chosen.total;
    row.paidBonusTax = paidTax;
    row.allWageTotal = allWage.total;
    row.saving = allWage.total - chosen.total;
    return row;
}

} // namespace tovanic::payroll
