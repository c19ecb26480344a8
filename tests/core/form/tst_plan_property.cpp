#include "core/form/annual_plan_command.h"
#include "core/window_engine/plan/plan_ranges.h"
#include "support/memory_fields.h"
#include "support/work_share.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

using namespace tovanic;
using tovanic::test::MemoryFields;

// An oracle that knows nothing of the plan ranges: the lowest tax of any split
// of the pay S into m equal wages and one bonus b, found exactly.
namespace oracle {

using Fen = std::int64_t; // amounts in fen (0.01 yuan)
using Tax = std::int64_t; // taxes in units of 0.0001 yuan: fen times whole percents

struct Row {
    Fen upper; // the bracket holds amounts up to and including this; -1: no bound
    int percent;
    Tax quickDeduction; // in 0.0001 yuan
};

constexpr Tax yuan(Fen amount) {
    return amount * 10000;
}

// Wage brackets 0 to 7, bounded by the wage; bonus brackets 1 to 7.
constexpr std::array<Row, 8> kWage = {{{350000, 0, 0},
                                       {500000, 3, 0},
                                       {800000, 10, yuan(105)},
                                       {1250000, 20, yuan(555)},
                                       {3850000, 25, yuan(1005)},
                                       {5850000, 30, yuan(2755)},
                                       {8350000, 35, yuan(5505)},
                                       {-1, 45, yuan(13505)}}};
constexpr std::array<Row, 7> kBonus = {{{1800000, 3, 0},
                                        {5400000, 10, yuan(105)},
                                        {10800000, 20, yuan(555)},
                                        {42000000, 25, yuan(1005)},
                                        {66000000, 30, yuan(2755)},
                                        {96000000, 35, yuan(5505)},
                                        {-1, 45, yuan(13505)}}};
constexpr Fen kAllowance = 350000;

// m times the wage tax of a wage of pay / m (pay >= 0): the bracket of the
// wage is found by comparing pay with m times the bound.
Tax wagesTax(Fen pay, int m) {
    for (const Row &row : kWage)
        if (row.upper < 0 || pay <= m * row.upper)
            return row.percent == 0 ? 0
                                    : (pay - m * kAllowance) * row.percent - m * row.quickDeduction;
    return 0;
}

Tax bonusTax(Fen bonus) {
    for (const Row &row : kBonus)
        if (row.upper < 0 || bonus <= row.upper)
            return bonus * row.percent - row.quickDeduction;
    return 0;
}

// The tax of the split with bonus b, over the tax that P has borne already.
Tax splitTax(Fen S, int m, Fen P, Fen b) {
    return wagesTax(S - b, m) + bonusTax(P + b) - bonusTax(P);
}

// Between two neighbouring breakpoints both taxes are linear in b, the wage
// tax is continuous and the bonus tax only jumps upwards just past a bound,
// so the lowest tax is found at a breakpoint.
Tax lowestTax(Fen S, int m, Fen P) {
    std::vector<Fen> breakpoints = {0, S};
    for (const Row &row : kWage)
        if (row.upper >= 0)
            breakpoints.push_back(S - m * row.upper);
    for (const Row &row : kBonus)
        if (row.upper >= 0)
            breakpoints.push_back(row.upper - P);
    Tax lowest = splitTax(S, m, P, 0);
    for (Fen b : breakpoints)
        if (b >= 0 && b <= S)
            lowest = std::min(lowest, splitTax(S, m, P, b));
    return lowest;
}

// The true tax of a plan given in doubles, by the same brackets. A double that
// lies on a bound within 1e-6 counts as on it: wage and bonus are sums and
// quotients of doubles, and P plus a room that tops a bracket may come out one
// bit above the bound.
constexpr long double kOnBound = 1e-6L;

long double wageTaxOf(long double wage) {
    for (const Row &row : kWage)
        if (row.upper < 0 || wage <= row.upper / 100.0L + kOnBound)
            return (wage - kAllowance / 100.0L) * row.percent / 100.0L -
                   row.quickDeduction / 10000.0L;
    return 0;
}

long double bonusTaxOf(long double bonus) {
    for (const Row &row : kBonus)
        if (row.upper < 0 || bonus <= row.upper / 100.0L + kOnBound)
            return bonus * row.percent / 100.0L - row.quickDeduction / 10000.0L;
    return 0;
}

long double planTax(long double wage, int m, long double bonus, Fen P) {
    const long double paid = P / 100.0L;
    return m * wageTaxOf(wage) + bonusTaxOf(paid + bonus) - bonusTaxOf(paid);
}

} // namespace oracle

namespace {

using oracle::Fen;

std::string fenText(Fen amount) {
    const Fen magnitude = amount < 0 ? -amount : amount;
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", amount < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100));
    return text;
}

double amountOf(const std::string &text) {
    return std::strtod(text.c_str(), nullptr);
}

// Inputs spread over every bracket, every plan range and the bounds between them.
class Inputs {
  public:
    explicit Inputs(std::uint64_t seed) : random_(seed) {}

    Fen paid() {
        static constexpr Fen kBounds[] = {0,        1800000,  5400000, 10800000,
                                          42000000, 66000000, 96000000};
        switch (below(10)) {
        case 0:
            return 0;
        case 1:
        case 2:
        case 3:
            return kBounds[below(7)] + Fen(below(3)) - 1; // a bound, or a fen either side
        case 4:
            return -Fen(1 + below(10000000)); // counts as nothing paid
        default: {
            const int bracket = int(below(7));
            const Fen lower = kBounds[bracket];
            const Fen upper = bracket < 6 ? kBounds[bracket + 1] : 300000000;
            return lower + Fen(below(std::uint64_t(upper - lower + 1)));
        }
        }
    }

    int months() { return 1 + int(below(12)); }

    // A pay near one of the bounds that the plan may change at, or anywhere.
    Fen pay(int m, Fen P) {
        if (below(4) == 0)
            return Fen(below(std::uint64_t(m * 8350000 + 150000000)));
        const std::vector<double> bounds = candidateBounds(m, std::max<Fen>(P, 0));
        const double bound = bounds[below(bounds.size())];
        static constexpr Fen kNudges[] = {-1, 0, 1, 9, 10, 11};
        const Fen pay = Fen(std::floor(bound * 100)) + Fen(below(2)) + kNudges[below(6)];
        return std::max<Fen>(pay, 0);
    }

  private:
    std::uint64_t below(std::uint64_t n) { return random_() % n; }

    // Wage bounds times m plus a room that tops a bonus bracket, and the
    // break-even pays (a x m + b) / r plus such a room, in yuan.
    static std::vector<double> candidateBounds(int m, Fen P) {
        static constexpr double kWageBounds[] = {0, 3500, 5000, 8000, 12500, 38500, 58500, 83500};
        static constexpr double kBonusTops[] = {18000, 54000, 108000, 420000, 660000, 960000};
        struct BreakEven {
            double a, b, r;
        };
        static constexpr BreakEven kBreakEvens[] = {
            {1425, 1155, 0.15}, {800, 1155, 0.1},     {4850, 2250, 0.1},
            {1925, 2250, 0.05}, {13200, 4950, 0.2},   {4850, 4950, 0.1},
            {1925, 4950, 0.05}, {11275, 19250, 0.15}, {8350, 7250, 0.1}};
        std::vector<double> rooms = {0};
        for (double top : kBonusTops)
            if (top * 100 >= double(P))
                rooms.push_back(top - double(P) / 100);
        std::vector<double> bounds;
        for (double room : rooms) {
            for (double wage : kWageBounds)
                bounds.push_back(wage * m + room);
            for (const BreakEven &e : kBreakEvens) {
                bounds.push_back((e.a * m + e.b) / e.r + room);
                bounds.push_back((e.a * m + e.b) / e.r + room + 0.1);
            }
        }
        return bounds;
    }

    std::mt19937_64 random_;
};

struct Finding {
    std::string pay, months, paid;
    QString what;
};

} // namespace

class TestPlanProperty : public QObject {
    Q_OBJECT

  private slots:
    void oracleKnowsTheSchedule();
    void everyInputGetsTheLowestTax();
};

// The oracle itself against figures worked out by hand.
void TestPlanProperty::oracleKnowsTheSchedule() {
    using namespace oracle;
    QCOMPARE(bonusTax(1800000), yuan(540));
    QCOMPARE(bonusTax(1800100), Tax(16951000)); // 1695.1
    QCOMPARE(bonusTax(96000000), yuan(330495));
    QCOMPARE(bonusTax(96000100), Tax(4184954500)); // 418495.45
    QCOMPARE(wagesTax(500000, 1), yuan(45));
    QCOMPARE(wagesTax(500001, 1), Tax(450010)); // 45.001
    QCOMPARE(wagesTax(12 * 8350000, 12), yuan(12 * 22495));
    // P 0, m 1, S 35200.1: the break-even of wage 17200.1 with bonus 18000
    // (2960.025) and wage 8000 with bonus 27200.1 (345 + 2615.01).
    QCOMPARE(splitTax(3520010, 1, 0, 1800000), Tax(29600250));
    QCOMPARE(splitTax(3520010, 1, 0, 2720010), Tax(29600100));
    QCOMPARE(lowestTax(3520010, 1, 0), Tax(29600100));
    // P 30000, m 1, S 100000: wage 22000 and bonus 78000 (3620 + 18150).
    QCOMPARE(lowestTax(10000000, 1, 3000000), yuan(21770));
    // P 0, m 12, S 100000: 12 x 228.33.. + 540 = 3280.
    QCOMPARE(lowestTax(10000000, 12, 0), yuan(3280));
    // Nothing to split.
    QCOMPARE(lowestTax(0, 12, 0), Tax(0));
}

void TestPlanProperty::everyInputGetsTheLowestTax() {
    constexpr int kInputs = 100000;
    constexpr long double kSlack = 0.025L; // the 0.1 left above each break-even
    Inputs inputs(20111001);
    std::vector<Finding> planless, costly, unbalanced, misreported;
    std::map<int, int> shownRanges;
    MemoryFields fields;

    for (int i = 0; i < kInputs; ++i) {
        const Fen P = inputs.paid();
        const int m = inputs.months();
        const Fen S = inputs.pay(m, P);
        const Finding input{fenText(S), std::to_string(m), fenText(P), {}};

        // Which range shows, to see that the inputs reach every one: counted
        // over every input, so that the inputs are the same in every build.
        int shown = 0;
        forEachHoldingRange(PlanCase{amountOf(input.pay), double(m),
                                     placeBonuses(std::max(0.0, amountOf(input.paid)))},
                            [&](int number, const PlanValues &) { shown = number; });
        ++shownRanges[shown];
        if (!tovanic::test::isShared(i))
            continue;

        // One sheet for all presses, as on the window; the sentinels show
        // whether this press wrote a plan.
        fields.texts[field::kPay] = input.pay;
        fields.texts[field::kMonthsLeft] = input.months;
        fields.texts[field::kPaidBonuses] = input.paid;
        fields.texts[field::kPlanBonus] = "no plan";
        fields.texts[field::kTotalTax] = "no plan";
        annualPlanCommand(fields);

        if (fields.text(field::kPlanBonus) == "no plan" ||
            fields.text(field::kTotalTax) == "no plan") {
            planless.push_back(input);
            continue;
        }
        // December is a wage month for every m.
        const double wage = amountOf(fields.text(field::wage(12)));
        const double bonus = amountOf(fields.text(field::kPlanBonus));
        const long double pay = S / 100.0L;
        const Fen paid = std::max<Fen>(P, 0);
        Finding finding = input;
        const long double sum = (long double)wage * m + bonus;
        if (qAbs(sum - pay) > 1e-6L) {
            finding.what = QString("wages and bonus add up to %1").arg(double(sum), 0, 'f', 9);
            unbalanced.push_back(finding);
        }
        const long double truth = oracle::planTax(wage, m, bonus, paid);
        const long double lowest = oracle::lowestTax(S, m, paid) / 10000.0L;
        if (truth > lowest + kSlack) {
            finding.what = QString("range %1: tax %2, lowest %3")
                               .arg(shown)
                               .arg(double(truth), 0, 'f', 6)
                               .arg(double(lowest), 0, 'f', 4);
            costly.push_back(finding);
        }
        const long double total = amountOf(fields.text(field::kTotalTax));
        if (qAbs(total - truth) > 1e-6L) {
            finding.what = QString("range %1: Text28 %2, true tax %3")
                               .arg(shown)
                               .arg(QString::fromStdString(fields.text(field::kTotalTax)))
                               .arg(double(truth), 0, 'f', 9);
            misreported.push_back(finding);
        }
    }

    const auto report = [](const char *title, const std::vector<Finding> &findings) {
        if (findings.empty())
            return;
        qWarning("%s: %zu inputs, for example:", title, findings.size());
        for (std::size_t i = 0; i < std::min<std::size_t>(findings.size(), 10); ++i)
            qWarning("  S %s, m %s, P %s %s", findings[i].pay.c_str(), findings[i].months.c_str(),
                     findings[i].paid.c_str(), qPrintable(findings[i].what));
    };
    report("no plan", planless);
    report("wages and bonus do not add up to the pay", unbalanced);
    report("tax above the lowest", costly);
    report("total tax shown is not the plan's tax", misreported);

    QString unreached;
    for (int number = 1; number <= int(kPlanRanges.size()); ++number)
        if (shownRanges[number] < 20)
            unreached += QString(" %1 (%2)").arg(number).arg(shownRanges[number]);
    QVERIFY2(unreached.isEmpty(), qPrintable("ranges seldom shown:" + unreached));

    QCOMPARE(planless.size(), std::size_t(0));
    QCOMPARE(unbalanced.size(), std::size_t(0));
    QCOMPARE(costly.size(), std::size_t(0));
    QCOMPARE(misreported.size(), std::size_t(0));
}

QTEST_APPLESS_MAIN(TestPlanProperty)
#include "tst_plan_property.moc"
