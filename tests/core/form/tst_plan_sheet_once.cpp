// The annual plan writes one sheet, that of the last range that holds. The
// button used to write the sheet of every holding range in turn, each one
// rewriting the last; this test keeps that procedure as its oracle and holds
// the two against each other, field by field, over many presses.
#include "core/form/annual_plan_command.h"
#include "core/form/sheet.h"
#include "core/window_engine/tax/bonus_tax.h"
#include "support/memory_fields.h"
#include "support/work_share.h"

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>

using namespace tovanic;
using tovanic::test::MemoryFields;

namespace {

// One press as a chain of sheet writes: wages cleared, then each holding range
// written over the one before, then the tax of the bonuses already paid.
void pressRangeByRange(Fields &fields) {
    const auto months = monthCount(readAmount(fields, field::kMonthsLeft));
    if (!months)
        writeAmount(fields, field::kMonthsLeft, 12.0);
    const int m = months.value_or(12);
    const double P = std::max(0.0, readAmount(fields, field::kPaidBonuses));
    const double S = std::max(0.0, readAmount(fields, field::kPay));
    const Rooms rooms = placeBonuses(P);

    for (int month = 1; month <= 12; ++month)
        writeAmount(fields, field::wage(month), 0.0);
    Plan plan;
    plan.yuefenshu = m;
    plan.rooms = rooms;
    forEachHoldingRange(PlanCase{S, double(m), rooms}, [&](int, const PlanValues &values) {
        plan.yuexin = values.yuexin;
        plan.shuilv = values.shuilv;
        plan.susuanlv = values.susuanlv;
        plan.jiangjin1 = values.jiangjin1;
        plan.shuilv1 = values.shuilv1;
        plan.susuanlv1 = values.susuanlv1;
        const PlanSheet sheet = rate(plan);
        plan.nianshui = sheet.bonusTax; // the holder carries over to the next range
        writeSheet(sheet, fields);
    });

    const double paid = paidBonuses(rooms, P);
    if (paid <= 0)
        writeAmount(fields, field::kPaidBonuses, 0.0);
    writeAmount(fields, field::kPaidBonusTax, jiangjinshui(paid));
}

std::int64_t pick(std::mt19937_64 &random, std::int64_t most) {
    return std::uniform_int_distribution<std::int64_t>(0, most)(random);
}

std::string text(double amount, const char *format = "%.2f") {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, amount);
    return buffer;
}

// Texts that are no plain amount.
std::string oddText(std::mt19937_64 &random) {
    static const char *kOdd[] = {"", "abc", "-500", "1e400", "&H7FFF", "7元", "2.5", "13"};
    return kOdd[pick(random, 7)];
}

// The bonuses already paid: anywhere, or near a bonus bound.
std::string paidText(std::mt19937_64 &random) {
    static const double kBonusBounds[] = {0, 18000, 54000, 108000, 420000, 660000, 960000};
    switch (pick(random, 3)) {
    case 0:
        return text(pick(random, 120000000) / 100.0);
    case 1:
        return text(kBonusBounds[pick(random, 6)] + (pick(random, 400) - 200) / 100.0);
    case 2:
        return "0";
    default:
        return oddText(random);
    }
}

// The pay: anywhere, or near where plans change for these months and paid
// bonuses: a wage bound times the months plus the room to a bonus bound, with
// a few fen either side (the seams between ranges lie within 0.1 of these).
std::string payText(std::mt19937_64 &random, int m, double P) {
    static const double kWageBounds[] = {3500, 5000, 8000, 12500, 38500, 58500, 83500};
    static const double kBonusBounds[] = {18000, 54000, 108000, 420000, 660000, 960000};
    switch (pick(random, 4)) {
    case 0:
        return text(pick(random, 300000000) / 100.0);
    case 1:
    case 2: {
        const double room = std::max(0.0, kBonusBounds[pick(random, 5)] - std::max(0.0, P));
        return text(kWageBounds[pick(random, 6)] * m + (pick(random, 1) ? room : 0.0) +
                    (pick(random, 40) - 20) / 100.0);
    }
    case 3:
        return text(std::uniform_real_distribution<double>(0, 3e6)(random), "%.17g");
    default:
        return oddText(random);
    }
}

} // namespace

class TestPlanSheetOnce : public QObject {
    Q_OBJECT

  private slots:
    void oneWriteIsTheLastOfTheChain_data();
    void oneWriteIsTheLastOfTheChain();
};

// Eight runs of 15000 presses (a share of them under the sanitizers), each
// from a seed of its own.
void TestPlanSheetOnce::oneWriteIsTheLastOfTheChain_data() {
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed = 1; seed <= 8; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestPlanSheetOnce::oneWriteIsTheLastOfTheChain() {
    QFETCH(unsigned, seed);
    std::mt19937_64 random(seed);
    const int presses = tovanic::test::sharedCount(15000);
    for (int press = 0; press < presses; ++press) {
        MemoryFields once;
        // Every field starts with a text that no amount writes, so that what
        // a press leaves alone shows.
        for (int number : kAllFields)
            once.texts[number] = "before " + std::to_string(number);
        const int m = 1 + press % 12;
        once.texts[field::kMonthsLeft] = press % 7 == 0 ? oddText(random) : std::to_string(m);
        once.texts[field::kPaidBonuses] = paidText(random);
        once.texts[field::kPay] = payText(random, m, readAmount(once, field::kPaidBonuses));
        MemoryFields chain = once;

        annualPlanCommand(once);
        pressRangeByRange(chain);
        if (once.texts != chain.texts) {
            for (int number : kAllFields)
                QCOMPARE(QString::fromStdString(once.text(number)) + " in field " +
                             QString::number(number),
                         QString::fromStdString(chain.text(number)) + " in field " +
                             QString::number(number));
        }
    }
}

QTEST_APPLESS_MAIN(TestPlanSheetOnce)
#include "tst_plan_sheet_once.moc"
