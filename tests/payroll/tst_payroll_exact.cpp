/*
 * Checks that tovanic-plan --exact prints the same ten plan columns, text for text, as the plan
 * functions called directly in this process. Amounts are made as decimal text, and that one text
 * goes both into the CSV the program reads and through windowColumns, which parses it and formats
 * the results with amountToText. The larger test plans 6000 generated rows in a single run; the
 * smaller one has a pay with nine decimals and one with blanks around it.
 */
#include "plan_program.h"

#include "core/amount_text.h"
#include "core/window_engine/plan/annual_plan.h"
#include "core/window_engine/tax/wage_tax.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <random>
#include <string>

using namespace tovanic;

class TestPayrollExact : public QObject {
    Q_OBJECT

  private slots:
    void everyColumnIsTheWindowsPlan();
    void anyNumberOfDecimals();
};

namespace {

// Rounding happens here, before either side sees the number, so both start from the same digits.
// The longest text is about 15 characters (10 million with 6 decimals), well inside the buffer.
std::string decimalText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The columns the window's plan gives for one row, as the window writes them.
QList<QByteArray> windowColumns(const std::string &payText, int months,
                                const std::string &paidText) {
    const double S = std::strtod(payText.c_str(), nullptr);
    const double P = paidText.empty() ? 0 : std::strtod(paidText.c_str(), nullptr);
    const AnnualPlan plan = planFor(S, months, P);
    const PlanSheet &sheet = plan.sheet.value();
    // The tax if all of S were paid as equal monthly wages. The saving below is the difference of
    // the two doubles, not of their texts.
    const double allWage = months * yuexinshui(S / months).value();
    QList<QByteArray> columns;
    // The order must be that of the program's columns. Element 11 is read whatever the month
    // count, even when months is 1, and the fixed 0 is the number of months with a cent more.
    for (const std::string &text :
         {amountToText(sheet.wages[11]), std::string("0"),
          amountToText(sheet.monthTaxes[11]), // 多一分月税: no month gets a cent more
          amountToText(sheet.monthTaxes[11]), amountToText(sheet.bonus),
          amountToText(sheet.bonusTax), amountToText(sheet.total), amountToText(plan.paidBonusTax),
          amountToText(allWage), amountToText(allWage - sheet.total)})
        columns << QByteArray::fromStdString(text);
    return columns;
}

} // namespace

// Rows all over the plan ranges and near their seams: pays with 0 to 6
// decimals, every month count, bonuses already paid in every bracket.
void TestPayrollExact::everyColumnIsTheWindowsPlan() {
    // The fixed seed gives the same rows on each run with one standard library, so a failing row
    // can be looked at again.
    std::mt19937_64 random(42);
    const double paidChoices[] = {0,      5000,   18000,    18000.01, 30000,  54000,
                                  60000,  108000, 200000,   420000,   500000, 660000,
                                  700000, 960000, 960000.5, 1500000};
    // Monthly wages and rooms where plans change.
    const double seams[] = {3500, 5000, 8000, 12500, 38500, 58500, 83500};
    const double rooms[] = {0, 18000, 36000, 54000, 90000, 312000, 402000};

    QByteArray input = "编号,待发薪金,剩余月份数,已发一次性奖金总和\n";
    struct Row {
        std::string pay, paid;
        int months;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 6000; ++i) {
        Row row;
        row.months = static_cast<int>(random() % 12) + 1;
        double pay = 0;
        // A third of the rows, 2000, land within 0.2 of a seam: a wage of 8000 over 12 months with
        // a room of 54000 gives 150000, give or take 0.2.
        if (i % 3 == 0) {
            const double seam = seams[random() % std::size(seams)] * row.months +
                                rooms[random() % std::size(rooms)];
            pay = seam + std::uniform_real_distribution<double>(-0.2, 0.2)(random);
        } else {
            // Drawing the exponent evenly gives each power of ten from 0.01 to 10 million the same
            // share, so small pays are not crowded out.
            pay = std::pow(10.0, std::uniform_real_distribution<double>(-2, 7)(random));
        }
        row.pay = decimalText(std::max(pay, 0.0), static_cast<int>(random() % 7));
        if (random() % 4 != 0) {
            double paid = paidChoices[random() % std::size(paidChoices)];
            if (random() % 2)
                paid = std::uniform_real_distribution<double>(0, 1200000)(random);
            row.paid = decimalText(paid, static_cast<int>(random() % 4));
        }
        input += QByteArray::number(i) + ',' + QByteArray::fromStdString(row.pay) + ',' +
                 QByteArray::number(row.months) + ',' + QByteArray::fromStdString(row.paid) + '\n';
        rows.push_back(row);
    }

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath("rows.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(input);
    file.close();

    const PlanRun run = runPlan({"--exact", "--quiet", path});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), qsizetype(rows.size()) + 2); // header, rows, the empty end
    QCOMPARE(lines.back(), QByteArray());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QList<QByteArray> fields = lines[qsizetype(i) + 1].split(',');
        QCOMPARE(fields.size(), qsizetype(4 + 10));
        const QByteArray where =
            "row " + QByteArray::number(qsizetype(i)) + ": " + lines[qsizetype(i) + 1];
        QVERIFY2(fields.mid(4) == windowColumns(rows[i].pay, rows[i].months, rows[i].paid), where);
    }
}

void TestPayrollExact::anyNumberOfDecimals() {
    // 100000.000000001 reads as the double nearest to it, not as 100000.
    const PlanRun run =
        runPlan({"--exact", "--quiet"}, "pay,months\n100000.000000001,12\n 0.5 ,1\n");
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), qsizetype(4));
    QCOMPARE(lines[1],
             "100000.000000001,12," + windowColumns("100000.000000001", 12, "").join(','));
    // The blanks are carried to the output, yet the pay is read as 0.5. The input has no column
    // for bonuses paid, so the paid text is empty and counts as 0.
    QCOMPARE(lines[2], " 0.5 ,1," + windowColumns("0.5", 1, "").join(','));
}

QTEST_GUILESS_MAIN(TestPayrollExact)
#include "tst_payroll_exact.moc"
