/*
 * Checks the command that reads the bonuses already paid from one field and writes the tax on them
 * into another. A table of typed texts covers both sides of several bracket bounds as well as
 * input that is empty, negative, not a number or too large. Two further tests watch which fields
 * get written, and one of them also calls the tax function directly.
 */
#include "core/form/bonus_tax_command.h"
#include "core/window_engine/tax/bonus_tax.h"
#include "support/memory_fields.h"

#include <QtTest>

using namespace tovanic;

class TestBonusTaxCommand : public QObject {
    Q_OBJECT

  private slots:
    void bonusTaxCommand_data();
    void bonusTaxCommand();
    void bonusTaxTouchesOnlyItsFields();
    void jiangjinshuiTaxesNothingBelowZero();
};

void TestBonusTaxCommand::bonusTaxCommand_data() {
    QTest::addColumn<QString>("before");
    // The amount field after the press. It differs from the text before only where the amount is
    // not above 0 and had not been typed as "0".
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("tax");
    // Amount x rate - quick deduction (subtracted once), by hand from the bonus brackets.
    QTest::newRow("empty") << ""
                           << "0"
                           << "0";
    QTest::newRow("0") << "0"
                       << "0"
                       << "0";
    QTest::newRow("-500") << "-500"
                          << "0"
                          << "0";
    QTest::newRow("no leading number") << "奖金"
                                       << "0"
                                       << "0";
    QTest::newRow("1") << "1"
                       << "1"
                       << "0.03";
    // A bound belongs to the lower bracket: 18000 x 3 % = 540.
    QTest::newRow("18000") << "18000"
                           << "18000"
                           << "540";
    // One yuan more puts the whole amount into the 10 % bracket: 1800.1 - 105 = 1695.1. The tax
    // jumps by 1155.1 because the quick deduction is taken off once and not twelve times.
    QTest::newRow("18001") << "18001"
                           << "18001"
                           << "1695.1";
    QTest::newRow("20000") << "20000"
                           << "20000"
                           << "1895";
    QTest::newRow("54000") << "54000"
                           << "54000"
                           << "5295";
    QTest::newRow("100000") << "100000"
                            << "100000"
                            << "19445";
    QTest::newRow("108000") << "108000"
                            << "108000"
                            << "21045";
    QTest::newRow("420000") << "420000"
                            << "420000"
                            << "103995";
    QTest::newRow("660000") << "660000"
                            << "660000"
                            << "195245";
    QTest::newRow("960000") << "960000"
                            << "960000"
                            << "330495";
    // The same kind of jump at the last bound: 960001 x 45 % - 13505 = 418495.45, against 330495
    // for 960000.
    QTest::newRow("960001") << "960001"
                            << "960001"
                            << "418495.45";
    QTest::newRow("1000000") << "1000000"
                             << "1000000"
                             << "436495";
    QTest::newRow("text after the number stays") << "18000元"
                                                 << "18000元"
                                                 << "540";
    // Blanks are skipped even between digits, so this reads as 18000, and the text is left as
    // typed.
    QTest::newRow("blanks stay") << " 1 8000 "
                                 << " 1 8000 "
                                 << "540";
    // 1e999 is beyond the range of a double. The tax field says so in words, and the amount stays
    // for the user to correct.
    QTest::newRow("too large to read") << "1e999"
                                       << "1e999"
                                       << "溢出";
    // Too large as well, but below zero, so it is handled like any negative amount and gives 0
    // instead of the overflow text.
    QTest::newRow("too large negative") << "-1e999"
                                        << "0"
                                        << "0";
}

void TestBonusTaxCommand::bonusTaxCommand() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, tax);
    test::MemoryFields fields;
    fields.texts[field::kPaidBonuses] = before.toStdString();
    // A leftover that matches no expected tax, so a press that writes nothing fails.
    fields.texts[field::kPaidBonusTax] = "old";
    tovanic::bonusTaxCommand(fields);
    QCOMPARE(QString::fromStdString(fields.text(field::kPaidBonuses)), after);
    QCOMPARE(QString::fromStdString(fields.text(field::kPaidBonusTax)), tax);
    QCOMPARE(fields.writes[field::kPaidBonusTax], 1);
}

void TestBonusTaxCommand::bonusTaxTouchesOnlyItsFields() {
    test::MemoryFields fields;
    for (int number : kAllFields)
        fields.texts[number] = "-1";
    tovanic::bonusTaxCommand(fields);
    for (int number : kAllFields) {
        const bool own = number == field::kPaidBonuses || number == field::kPaidBonusTax;
        QCOMPARE(fields.writes.count(number) > 0, own);
    }
}

void TestBonusTaxCommand::jiangjinshuiTaxesNothingBelowZero() {
    // Without the cut at zero, 3 % of -20 would come out as a negative tax of -0.6.
    QCOMPARE(jiangjinshui(-20), 0.0);
    QCOMPARE(jiangjinshui(20000), 1895.0);
    // The button writes the amount back only when it is 0 or less.
    test::MemoryFields fields;
    fields.texts[field::kPaidBonuses] = "-20";
    tovanic::bonusTaxCommand(fields);
    fields.texts[field::kPaidBonuses] = "20000";
    tovanic::bonusTaxCommand(fields);
    // Two presses but one write: -20 was replaced, 20000 was left alone. The counts are not
    // cleared in between.
    QCOMPARE(fields.writes[field::kPaidBonuses], 1);
    QCOMPARE(fields.text(field::kPaidBonusTax), std::string("1895"));
}

QTEST_APPLESS_MAIN(TestBonusTaxCommand)
#include "tst_bonus_tax_command.moc"
