// Hostile texts in every field of the real window, then every button of the
// command protocol pressed by a real click: no crash, no hang, the message of
// each command, every button enabled again, and every field a command writes
// holding a text the number-to-text rule can write.
#include "core/amount_text.h"
#include "support/window_support.h"
#include "window/tovanic.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using tovanic::test::ModalWatchdog;

namespace {

using tovanic::test::kButtonNames;
const QStringList kProtocolButtons = {"Command1", "Command6", "Command2", "Command3"};
const QList<int> &kFields = tovanic::test::kFieldNumbers;

const QString kCompletion = QString::fromUtf8("      完成！");
const QString kCleared = QString::fromUtf8("     清零完成！");
const QString kOverflow = QString::fromUtf8("溢出");

// What a command may do to each field, from the fields' roles.
struct Writes {
    QList<int> always;         // written every time
    QMap<int, QString> resets; // written only with this text, when the old one is unusable
    QList<int> mayBeEmpty;     // written with no value where the plan has none
};

QList<int> fieldRange(int first, int last) {
    QList<int> fields;
    for (int field = first; field <= last; ++field)
        fields << field;
    return fields;
}

Writes writesOf(const QString &button) {
    Writes writes;
    if (button == "Command1") { // annual plan: the sheet and the tax withheld
        writes.always = fieldRange(2, 28) << 30;
        writes.resets = {{31, "12"}, {32, "0"}};
        writes.mayBeEmpty = fieldRange(14, 28);
    } else if (button == "Command6") { // month taxes and their total
        writes.always = fieldRange(14, 25) << 28;
        for (int field : fieldRange(2, 13))
            writes.resets[field] = "0";
    } else if (button == "Command2") { // the tax of the bonus
        writes.always = {30};
        writes.resets = {{32, "0"}};
    } else { // clear
        writes.always = kFields;
    }
    return writes;
}

// Worked out from the writing rule, not from the program's writer: "0", the
// overflow text, a plain decimal without leading or trailing zeros for powers
// of ten from -4 to 14, or d.dddE+XX beyond them; at most 15 significant
// digits; and it reads back as an amount that writes the same text.
bool isWrittenAmount(const QString &text) {
    if (text == "0" || text == kOverflow)
        return true;
    static const QRegularExpression plain(R"(^-?(0|[1-9][0-9]*)(\.([0-9]*[1-9]))?$)");
    static const QRegularExpression exponent(R"(^-?([1-9])(\.([0-9]*[1-9]))?E([+-])([0-9]+)$)");
    QString significant;
    if (const auto match = plain.match(text); match.hasMatch()) {
        const QString integer = match.captured(1);
        const QString fraction = match.captured(3);
        if (integer == "0") {
            if (fraction.isEmpty()) // "-0": zero is written without a sign
                return false;
            const qsizetype zeros = fraction.indexOf(QRegularExpression("[1-9]"));
            if (zeros > 3) // the first digit's power is below -4
                return false;
            significant = fraction.mid(zeros);
        } else {
            if (integer.size() > 15) // the first digit's power is above 14
                return false;
            significant = integer + fraction;
        }
    } else if (const auto match = exponent.match(text); match.hasMatch()) {
        const int power = match.captured(5).toInt();
        if (match.captured(5) != QString::number(power).rightJustified(2, '0'))
            return false;
        if (match.captured(4) == "+" ? power < 15 : power < 5)
            return false;
        significant = match.captured(1) + match.captured(3);
    } else {
        return false;
    }
    if (significant.size() > 15)
        return false;
    const std::string written = text.toStdString();
    return tovanic::amountToText(tovanic::textToAmount(written)) == written;
}

QString shortened(const QString &text) {
    return text.size() <= 40 ? text : text.left(40) + QStringLiteral("… (%1)").arg(text.size());
}

} // namespace

class HostileInputTest : public QObject {
    Q_OBJECT

  private slots:
    void writtenAmountRule_data();
    void writtenAmountRule();
    void everyButtonSurvives_data();
    void everyButtonSurvives();
    // Texts of 100000 characters apart, in a function (and a watchdog) of
    // their own: laying them out in 31 fields is most of the test's time.
    void everyButtonSurvivesLongTexts_data();
    void everyButtonSurvivesLongTexts();

  private:
    static void addPlanInputsColumns();
    static void pressEveryButton(const QString &text, const QStringList &planInputs);
};

// The check the window test relies on, on texts whose answer is known.
void HostileInputTest::writtenAmountRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("written");
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("integer") << "45" << true;
    QTest::newRow("negative fraction") << "-12.5" << true;
    QTest::newRow("small plain") << "0.0001" << true;
    QTest::newRow("small exponent") << "5E-05" << true;
    QTest::newRow("large exponent") << "1.23456789012346E+17" << true;
    QTest::newRow("fifteen digits") << "999999999999999" << true;
    QTest::newRow("residue") << "5.55111512312578E-17" << true;
    QTest::newRow("overflow") << QString::fromUtf8("溢出") << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("negative zero") << "-0" << false;
    QTest::newRow("leading zero") << "012" << false;
    QTest::newRow("trailing zero") << "1.50" << false;
    QTest::newRow("sixteen digits") << "1234567890123456" << false;
    QTest::newRow("plain beyond 14") << "1000000000000000" << false;
    QTest::newRow("plain below -4") << "0.00005" << false;
    QTest::newRow("exponent within range") << "1E+05" << false;
    QTest::newRow("lower-case exponent") << "1e+20" << false;
    QTest::newRow("one-digit exponent") << "1E+5" << false;
    QTest::newRow("exponent with a leading zero") << "1E+020" << false;
    QTest::newRow("fifteen digits of fraction") << "0.123456789012345" << true;
    QTest::newRow("sixteen digits of fraction") << "0.1234567890123456" << false;
    QTest::newRow("digits that read otherwise") << "0.3000000000000001" << false;
    QTest::newRow("blank") << " 45" << false;
    QTest::newRow("letters") << "12abc" << false;
}

void HostileInputTest::writtenAmountRule() {
    QFETCH(QString, text);
    QFETCH(bool, written);
    QCOMPARE(isWrittenAmount(text), written);
}

void HostileInputTest::addPlanInputsColumns() {
    QTest::addColumn<QString>("text");           // in every field
    QTest::addColumn<QStringList>("planInputs"); // then, if given, in Text1, Text31 and Text32
}

void HostileInputTest::everyButtonSurvivesLongTexts_data() {
    addPlanInputsColumns();
    const auto add = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << QStringList();
    };
    add("100000 digits", QString(100000, '9'));
    add("100000 letters", QString(100000, 'x'));
    add("100000-digit fraction", "0." + QString(99998, '3'));
    add("100000 Chinese characters", QString(100000, QChar(0x7A0E)));
    QTest::newRow("infinite pay and bonus")
        << QString(100000, '9') << QStringList{"1e999", "12", "1e999"};
}

void HostileInputTest::everyButtonSurvivesLongTexts() {
    QFETCH(QString, text);
    QFETCH(QStringList, planInputs);
    pressEveryButton(text, planInputs);
}

void HostileInputTest::everyButtonSurvives_data() {
    addPlanInputsColumns();
    const auto add = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << QStringList();
    };
    const auto plan = [](const char *name, const QString &text, const QStringList &inputs) {
        QTest::newRow(name) << text << inputs;
    };

    add("empty", "");
    add("blanks, tabs and line feeds", " \t\n \t\n");
    add("Chinese amount", QString::fromUtf8("八千元整"));
    add("amount in yuan", QString::fromUtf8("8000元"));
    add("Arabic with Arabic-Indic digits", QString::fromUtf8("٣٥٠٠ ريال"));
    add("Hebrew", QString::fromUtf8("שכר 5000"));
    add("right-to-left marks", QString::fromUtf8("\u200F5000\u200E\u202E1\u202C"));
    add("emoji", QString::fromUtf8("💰💴🧧"));
    add("emoji after an amount", QString::fromUtf8("5000💰"));
    add("combining marks", QString::fromUtf8("5\u03010\u03000\u03080\u20DD"));
    add("full-width digits", QString::fromUtf8("８０００"));
    add("Devanagari and Thai", QString::fromUtf8("५००० ๕๐๐๐"));
    add("beyond the double range", "1e999");
    add("below minus the double range", "-1e999");
    add("below the smallest double", "1e-999");
    add("exponent of 30 digits", "1D" + QString(30, '9'));
    add("400 digits", "1" + QString(399, '0'));
    add("largest double", "1.7976931348623157e308");
    add("smallest subnormal", "4.9406564584124654e-324");
    add("&H without digits", "&H");
    add("&H 16 bits", "&HFFFF");
    add("&H 32 bits", "&HFFFFFFFF");
    add("&H beyond 32 bits", "&H100000000");
    add("&H of 40 digits", "&h" + QString(40, 'F'));
    add("&O 32 bits", "&O37777777777");
    add("&O beyond 32 bits", "&o" + QString(30, '7'));
    add("&O with a non-octal digit", "&O78");
    add("NUL inside", QString("12") + QChar(0) + "34");
    add("tab, CR and LF", "\t5000\r\n\r\n");
    add("escape sequence", "\x1b[31m5000\x1b[0m");
    add("every control character", [] {
        QString text;
        for (char16_t c = 1; c < 32; ++c)
            text += QChar(c);
        return text + QChar(0x7F) + QChar(0x85) + QChar(0x2028);
    }());
    add("lone high surrogate", QString(QChar(0xD800)) + "5000");
    add("lone low surrogate", "5000" + QString(QChar(0xDFFF)));
    add("reversed surrogate pair", QString(QChar(0xDC00)) + QChar(0xD800));
    add("byte-order mark", QString::fromUtf8("\uFEFF5000"));
    add("non-characters", QString(QChar(0xFFFF)) + QChar(0xFFFE));
    add("sign only", "-");
    add("point only", ".");
    add("exponent without digits", "1e+");
    add("negative amount", "-5000");
    add("negative zero", "-0");
    add("nan and infinity", "nan inf Infinity");
    // The plan's inputs at the ends of the double range, the other fields hostile.
    plan("largest pay and bonus over 3 months", "1e308", {"1.7976931348623157e308", "3", "1e308"});
    plan("infinite pay over 1 month", "-1e999", {"1e999", "1", "0"});
    plan("minus infinite bonus", "1e999", {"100000", "12", "-1e999"});
    plan("months by &H, bonus beyond 32 bits", "&H", {"100000", "&HC", "&H100000000"});
    plan("tiny pay, months 12.0000000000000001", "1e-999",
         {"4.9406564584124654e-324", "12.0000000000000001", "1e-300"});
}

void HostileInputTest::everyButtonSurvives() {
    QFETCH(QString, text);
    QFETCH(QStringList, planInputs);
    pressEveryButton(text, planInputs);
}

void HostileInputTest::pressEveryButton(const QString &text, const QStringList &planInputs) {
    ModalWatchdog watchdog;
    tovanic::Tovanic window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QMap<int, QLineEdit *> fields;
    for (int number : kFields) {
        fields[number] = tovanic::test::fieldOf(window, number);
        QVERIFY(fields[number]);
        fields[number]->setText(text);
    }
    for (int i = 0; i < planInputs.size(); ++i)
        fields[QList<int>{1, 31, 32}[i]]->setText(planInputs[i]);

    for (const QString &button : kProtocolButtons) {
        QMap<int, QString> before;
        for (int number : kFields)
            before[number] = fields[number]->text();

        tovanic::test::BoxSeen seen;
        tovanic::test::answerNextBox(window, seen);
        QElapsedTimer took;
        took.start();
        QTest::mouseClick(window.findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY2(took.elapsed() < 30000, qPrintable(button + " took too long"));

        QCOMPARE(seen.boxes, 1);
        QCOMPARE(seen.text, button == "Command3" ? kCleared : kCompletion);
        QCOMPARE(seen.greyed, QStringList{button}); // only its own button, while its box shows
        QVERIFY(!QApplication::activeModalWidget());
        for (const QString &name : kButtonNames)
            QVERIFY2(window.findChild<QPushButton *>(name)->isEnabled(), qPrintable(name));
        QVERIFY(window.isVisible());

        const Writes writes = writesOf(button);
        for (int number : kFields) {
            const QString now = fields[number]->text();
            const QByteArray what = QStringLiteral("%1 Text%2: \"%3\" -> \"%4\"")
                                        .arg(button)
                                        .arg(number)
                                        .arg(shortened(before[number]), shortened(now))
                                        .toUtf8();
            if (writes.always.contains(number)) {
                if (button == "Command3")
                    QVERIFY2(now == "0", what);
                else
                    QVERIFY2(isWrittenAmount(now) ||
                                 (now.isEmpty() && writes.mayBeEmpty.contains(number)),
                             what);
            } else if (writes.resets.contains(number)) {
                QVERIFY2(now == before[number] || now == writes.resets[number], what);
            } else {
                QVERIFY2(now == before[number], what); // nothing lost
            }
        }
    }
    QCOMPARE(watchdog.fired(), 0);
}

QTEST_MAIN(HostileInputTest)
#include "tst_hostile_input.moc"
