// The commands' view of the window's fields: texts pass between the QLineEdits
// and UTF-8 unchanged, field by number.
#include "core/form/fields.h"
#include "window/tovanic.h"

#include <QLineEdit>
#include <QTest>

// Checks the numbered access of fields() against the QLineEdits of a real window. Texts written
// through one side are read back through the other, mostly on widgets found by their object name,
// "Text" and the number. Every test function call, and so every data row, builds its own window,
// so no text carries over to the next. The _data slots supply the rows that the slot of the same
// name fetches.
class WindowFieldsTest : public QObject {
    Q_OBJECT

  private slots:
    void textsPassUnchanged_data();
    void textsPassUnchanged();
    void numbersNameTheirOwnField();
    void writtenAmountsShowFromTheirStart();
    void numbersWithoutAFieldAreHarmless_data();
    void numbersWithoutAFieldAreHarmless();
};

void WindowFieldsTest::textsPassUnchanged_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("amount") << QByteArray("8000.5");
    QTest::newRow("yuan sign after") << QByteArray("8000元");
    QTest::newRow("blanks kept") << QByteArray("  45 ");
    QTest::newRow("full-width") << QByteArray("１２３（元）！");
    // Four UTF-8 bytes make one character, which QString holds as two UTF-16 units; the pair must
    // survive both directions.
    QTest::newRow("outside the BMP") << QByteArray("\xF0\x9D\x9F\x98"); // U+1D7D8
    QTest::newRow("overflow text") << QByteArray("溢出");
}

void WindowFieldsTest::textsPassUnchanged() {
    QFETCH(QByteArray, utf8);
    tovanic::Tovanic window;
    tovanic::Fields &fields = window.fields();
    QLineEdit *text26 = window.findChild<QLineEdit *>("Text26");

    fields.setText(26, utf8.toStdString());
    QCOMPARE(text26->text(), QString::fromUtf8(utf8));

    // insert() adds at the cursor, so without the clear() "45" would become "4545".
    text26->clear();
    text26->insert(QString::fromUtf8(utf8)); // as typed
    QCOMPARE(QByteArray::fromStdString(fields.text(26)), utf8);
}

void WindowFieldsTest::numbersNameTheirOwnField() {
    // 29 is left out: it has no field, as the rows further down expect.
    const QList<int> numbers = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32};
    tovanic::Tovanic window;
    tovanic::Fields &fields = window.fields();
    // Everything is written before anything is read. If two numbers shared a field, the later
    // write would replace the earlier text and the comparison would fail; writing and reading in
    // one loop would hide that.
    for (int number : numbers)
        fields.setText(number, "#" + std::to_string(number));
    for (int number : numbers) {
        const QString name = QString("Text%1").arg(number);
        QCOMPARE(window.findChild<QLineEdit *>(name)->text(), QString("#%1").arg(number));
        QCOMPARE(fields.text(number), "#" + std::to_string(number));
    }
}

// A long amount shows from its first digit, not from its last (the cursor
// decides which part of the text a QLineEdit scrolls into view).
void WindowFieldsTest::writtenAmountsShowFromTheirStart() {
    tovanic::Tovanic window;
    tovanic::Fields &fields = window.fields();
    QLineEdit *text2 = window.findChild<QLineEdit *>("Text2");
    // QLineEdit::setText() leaves the cursor at the end, here 5, so the 0 below has to come from
    // fields.setText().
    text2->setText("typed");
    QCOMPARE(text2->cursorPosition(), 5);
    fields.setText(2, "8166.66666666667");
    QCOMPARE(text2->cursorPosition(), 0);
}

void WindowFieldsTest::numbersWithoutAFieldAreHarmless_data() {
    QTest::addColumn<int>("number");
    // 0 and 33 lie just outside the numbers in use, 29 is the gap between them.
    QTest::newRow("0") << 0;
    QTest::newRow("29") << 29;
    QTest::newRow("33") << 33;
    QTest::newRow("-1") << -1;
    QTest::newRow("1000") << 1000;
}

void WindowFieldsTest::numbersWithoutAFieldAreHarmless() {
    QFETCH(int, number);
    tovanic::Tovanic window;
    tovanic::Fields &fields = window.fields();
    // The text is not empty, so a write that strayed into some other field shows in the loop
    // below.
    fields.setText(number, "5");
    QCOMPARE(fields.text(number), std::string());
    for (const QLineEdit *field : window.findChildren<QLineEdit *>())
        QVERIFY2(field->text().isEmpty(), qPrintable(field->objectName()));
}

QTEST_MAIN(WindowFieldsTest)
#include "tst_window_fields.moc"
