// Long texts in the fields: every field holds at most Qt's standard 32767
// characters and a longer paste is cut there; a text wider than its field is
// its tooltip, a text that fits has none; a text wider than the screen is
// wrapped to it and cut after a few lines; a field's description for screen
// readers is never its text.
#include "core/form/fields.h"
#include "support/window_support.h"
#include "window/tovanic.h"

#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <memory>

using tovanic::test::ModalWatchdog;

namespace {

constexpr int kLimit = 32767;

// Two looks at a field by where Qt itself places the characters, not by
// measuring them again. Whether, showing its text from the start, the field's
// right edge is past the middle of the last character (so that at least half
// of it shows):
bool showsWholeText(QLineEdit &field) {
    const QPoint rightEdge(field.width() - 1, field.height() / 2);
    return field.cursorPositionAt(rightEdge) >= field.text().size();
}

// And whether the field scrolls to show the cursor at the end of the text: it
// does once the text and the cursor are wider than the room for them.
bool scrollsForTheEnd(QLineEdit &field) {
    field.home(false);
    field.repaint(); // the scroll is worked out as the field paints
    const int start = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    field.end(false);
    field.repaint();
    field.home(false);
    const int scrolledStart = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    field.repaint();
    return scrolledStart < start;
}

// A tooltip where the field cuts the text by half a character or more, none
// where not even the cursor after the text is cut; between them, either.
QString tipProblem(QLineEdit &field) {
    const QString tip = field.toolTip();
    if (!tip.isEmpty() && tip != field.text())
        return QStringLiteral("tooltip \"%1\" of \"%2\"").arg(tip, field.text());
    if (!showsWholeText(field) && tip.isEmpty())
        return QStringLiteral("no tooltip for the cut \"%1\"").arg(field.text());
    if (!scrollsForTheEnd(field) && !tip.isEmpty())
        return QStringLiteral("a tooltip for the whole \"%1\"").arg(field.text());
    return {};
}

void type(QLineEdit &field, const QString &text) {
    field.setFocus(Qt::TabFocusReason);
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Delete);
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(&field, text);
    } else { // as an input method commits it
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(&field, &commit);
    }
}

} // namespace

class WindowLongTextsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void everyFieldHasTheStandardLimit_data();
    void everyFieldHasTheStandardLimit();
    void longPasteIsCut_data();
    void longPasteIsCut();
    void cutPasteIsReadAsBefore();
    void planTipsTheClippedFields();
    void typingKeepsTheTipCurrent_data();
    void typingKeepsTheTipCurrent();
    void commandsKeepTheTipCurrent_data();
    void commandsKeepTheTipCurrent();
    void tipAgreesWithTheFieldNearItsWidth_data();
    void tipAgreesWithTheFieldNearItsWidth();
    void longTipIsWrappedToTheScreen_data();
    void longTipIsWrappedToTheScreen();
    void descriptionIsNotTheText_data();
    void descriptionIsNotTheText();

  private:
    tovanic::test::WindowFixture fixture_;
};

void WindowLongTextsTest::init() {
    QVERIFY(fixture_.open(tovanic::test::WindowFixture::WaitFor::Active));
}

void WindowLongTextsTest::cleanup() {
    QCOMPARE(fixture_.close(), 0); // a box was left open
}

void WindowLongTextsTest::everyFieldHasTheStandardLimit_data() {
    QTest::addColumn<int>("number");
    for (int number : tovanic::test::kFieldNumbers)
        QTest::newRow(qPrintable(tovanic::test::fieldName(number))) << number;
}

void WindowLongTextsTest::everyFieldHasTheStandardLimit() {
    QFETCH(int, number);
    QLineEdit *field = tovanic::test::fieldOf(*fixture_.window, number);
    QCOMPARE(field->maxLength(), kLimit);
    field->setText(QString(kLimit + 1, '7'));
    QCOMPARE(field->text(), QString(kLimit, '7'));
}

void WindowLongTextsTest::longPasteIsCut_data() {
    QTest::addColumn<QString>("before");   // the field's text, the cursor at its end
    QTest::addColumn<bool>("selectAll");   // the paste replaces the whole text
    QTest::addColumn<QString>("pasted");   // on the clipboard
    QTest::addColumn<QString>("expected"); // the field's text after Ctrl+V

    QTest::newRow("exactly the limit")
        << "" << false << QString(kLimit, '9') << QString(kLimit, '9');
    QTest::newRow("one over the limit")
        << "" << false << QString(kLimit + 1, '9') << QString(kLimit, '9');
    QTest::newRow("40000 digits") << "" << false << QString(40000, '9') << QString(kLimit, '9');
    QTest::newRow("16 MB of digits")
        << "" << false << QString(16 * 1024 * 1024, '8') << QString(kLimit, '8');
    QTest::newRow("after a typed amount")
        << "12" << false << QString(40000, '5') << "12" + QString(kLimit - 2, '5');
    QTest::newRow("over a selected amount")
        << "100000" << true << QString(40000, '5') << QString(kLimit, '5');
    QTest::newRow("Chinese characters")
        << "" << false << QString(40000, QChar(0x7A0E)) << QString(kLimit, QChar(0x7A0E));
    QTest::newRow("field full already")
        << QString(kLimit, '1') << false << "2345" << QString(kLimit, '1');
}

void WindowLongTextsTest::longPasteIsCut() {
    QFETCH(QString, before);
    QFETCH(bool, selectAll);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);

    QLineEdit *field = tovanic::test::fieldOf(*fixture_.window, 2);
    field->setFocus(Qt::TabFocusReason);
    field->setText(before);
    field->end(false);
    if (selectAll)
        field->selectAll();
    QApplication::clipboard()->setText(pasted);
    QCOMPARE(QApplication::clipboard()->text().size(), pasted.size());

    QElapsedTimer took;
    took.start();
    QTest::keyClick(fixture_.window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents(); // let the field lay out and paint what it took
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));

    QCOMPARE(field->text().size(), expected.size());
    QCOMPARE(field->text(), expected);
    // As typed: the cursor after what was pasted.
    QCOMPARE(field->cursorPosition(), expected.size());
    QApplication::clipboard()->clear();
}

// The reading rule is the one of any text: a pasted amount with a long tail
// still reads as the amount it starts with.
void WindowLongTextsTest::cutPasteIsReadAsBefore() {
    QLineEdit *january = tovanic::test::fieldOf(*fixture_.window, 2);
    january->setFocus(Qt::TabFocusReason);
    QApplication::clipboard()->setText(QString::fromUtf8("8000元") + QString(40000, 'x'));
    QTest::keyClick(fixture_.window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(january->text().size(), kLimit);
    QApplication::clipboard()->clear();

    tovanic::test::BoxSeen seen;
    tovanic::test::answerNextBox(*fixture_.window, seen);
    tovanic::test::press(*tovanic::test::buttonOf(*fixture_.window, "Command6"),
                         tovanic::test::Press::Mouse);
    QCOMPARE(seen.boxes, 1);
    // 8000 − 3500 = 4500 taxable: 1500 at 3% and 3000 at 10%.
    QCOMPARE(tovanic::test::fieldOf(*fixture_.window, 14)->text(), QString("345"));
}

void WindowLongTextsTest::planTipsTheClippedFields() {
    type(*tovanic::test::fieldOf(*fixture_.window, 1), "100000");
    type(*tovanic::test::fieldOf(*fixture_.window, 31), "12");
    type(*tovanic::test::fieldOf(*fixture_.window, 32), "0");
    tovanic::test::BoxSeen seen;
    tovanic::test::answerNextBox(*fixture_.window, seen);
    tovanic::test::press(*tovanic::test::buttonOf(*fixture_.window, "Command1"),
                         tovanic::test::Press::Mouse);
    QCOMPARE(seen.boxes, 1);
    QApplication::processEvents();

    // 100000 over 12 months is no whole wage: its sixteen characters are far
    // wider than a field of 97 pixels in a 16-pixel font.
    QLineEdit *january = tovanic::test::fieldOf(*fixture_.window, 2);
    QVERIFY2(january->text().size() >= 15, qPrintable(january->text()));
    QVERIFY(!showsWholeText(*january));
    QCOMPARE(january->toolTip(), january->text());
    // The inputs fit and carry no tooltip.
    for (int number : {1, 31, 32})
        QVERIFY2(tovanic::test::fieldOf(*fixture_.window, number)->toolTip().isEmpty(),
                 qPrintable(tovanic::test::fieldName(number)));
    // Every field: its text as tooltip where the field cuts it.
    int tipped = 0;
    for (int number : tovanic::test::kFieldNumbers) {
        QLineEdit *field = tovanic::test::fieldOf(*fixture_.window, number);
        const QString problem = tipProblem(*field);
        QVERIFY2(problem.isEmpty(), qPrintable(tovanic::test::fieldName(number) + ": " + problem));
        tipped += !field->toolTip().isEmpty();
    }
    QVERIFY(tipped >= 12); // every month's wage at least

    // Cleared, nothing is cut and no tooltip is left.
    tovanic::test::answerNextBox(*fixture_.window, seen);
    tovanic::test::press(*tovanic::test::buttonOf(*fixture_.window, "Command3"),
                         tovanic::test::Press::Mouse);
    QCOMPARE(seen.boxes, 2);
    for (int number : tovanic::test::kFieldNumbers)
        QVERIFY2(tovanic::test::fieldOf(*fixture_.window, number)->toolTip().isEmpty(),
                 qPrintable(tovanic::test::fieldName(number)));
}

void WindowLongTextsTest::typingKeepsTheTipCurrent_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("erased"); // Backspaces after it
    QTest::addColumn<QString>("tip");
    QTest::newRow("nothing") << "" << 0 << "";
    QTest::newRow("short amount") << "8000" << 0 << "";
    QTest::newRow("long amount") << "6833.33333333333" << 0 << "6833.33333333333";
    QTest::newRow("long amount erased to a short one") << "6833.33333333333" << 10 << "";
    QTest::newRow("long amount erased by one") << "6833.33333333333" << 1 << "6833.3333333333";
    QTest::newRow("Chinese text") << "八千元整八千元整" << 0 << "八千元整八千元整";
    QTest::newRow("two Chinese characters") << "八千" << 0 << "";
}

void WindowLongTextsTest::typingKeepsTheTipCurrent() {
    QFETCH(QString, typed);
    QFETCH(int, erased);
    QFETCH(QString, tip);

    QLineEdit *field = tovanic::test::fieldOf(*fixture_.window, 5);
    type(*field, typed);
    for (int i = 0; i < erased; ++i)
        QTest::keyClick(fixture_.window->windowHandle(), Qt::Key_Backspace);
    field->home(false);
    QCOMPARE(field->toolTip(), tip);
    const QString problem = tipProblem(*field);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void WindowLongTextsTest::commandsKeepTheTipCurrent_data() {
    QTest::addColumn<QStringList>("written"); // one after the other, by the commands' interface
    QTest::addColumn<QString>("tip");
    QTest::newRow("long amount") << QStringList{"8166.66666666667"} << "8166.66666666667";
    QTest::newRow("long, then zero") << QStringList{"8166.66666666667", "0"} << "";
    QTest::newRow("zero, then long")
        << QStringList{"0", "1.23456789012346E+17"} << "1.23456789012346E+17";
    QTest::newRow("overflow text") << QStringList{"溢出"} << "";
}

void WindowLongTextsTest::commandsKeepTheTipCurrent() {
    QFETCH(QStringList, written);
    QFETCH(QString, tip);
    for (const QString &text : written)
        fixture_.window->fields().setText(27, text.toStdString());
    QLineEdit *field = tovanic::test::fieldOf(*fixture_.window, 27);
    QCOMPARE(field->toolTip(), tip);
    const QString problem = tipProblem(*field);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Texts around the width of a field, one character longer in each row: the
// tooltip comes as the field starts to cut the text.
void WindowLongTextsTest::tipAgreesWithTheFieldNearItsWidth_data() {
    QTest::addColumn<QString>("text");
    for (int length = 8; length <= 14; ++length) {
        QTest::addRow("%d eights", length) << QString(length, '8');
        QTest::addRow("%d ones", length) << QString(length, '1');
        QTest::addRow("%d points", length) << QString(length, '.');
    }
    for (int length = 4; length <= 7; ++length)
        QTest::addRow("%d ideographs", length) << QString(length, QChar(0x7A0E));
}

void WindowLongTextsTest::tipAgreesWithTheFieldNearItsWidth() {
    QFETCH(QString, text);
    for (int number : {2, 30, 31}) { // two widths of field
        QLineEdit *field = tovanic::test::fieldOf(*fixture_.window, number);
        fixture_.window->fields().setText(number, text.toStdString());
        const QString problem = tipProblem(*field);
        QVERIFY2(problem.isEmpty(), qPrintable(tovanic::test::fieldName(number) + ": " + problem));
    }
}

void WindowLongTextsTest::longTipIsWrappedToTheScreen_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("a full field of eights") << 2 << QString(kLimit, '8');
    QTest::newRow("a full field of ones, narrow field") << 31 << QString(kLimit, '1');
    QTest::newRow("a full field of ideographs") << 27 << QString(kLimit, QChar(0x7A0E));
    QTest::newRow("5000 digits") << 14 << QString(5000, '5');
    QTest::newRow("words") << 1 << QString::fromUtf8("八千元 8000 ").repeated(3000);
    QTest::newRow("characters beyond the BMP")
        << 26 << QString::fromUcs4(U"\U00020000").repeated(3000);
}

// A text many screens wide: a few lines, none wider than the screen and
// none much narrower, that start the text; the last ends in an ellipsis.
void WindowLongTextsTest::longTipIsWrappedToTheScreen() {
    QFETCH(int, number);
    QFETCH(QString, text);
    QLineEdit *field = tovanic::test::fieldOf(*fixture_.window, number);
    QElapsedTimer took;
    took.start();
    field->setText(text);
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));

    const int screenWidth = field->screen()->availableGeometry().width();
    const QFontMetricsF metrics(QToolTip::font());
    const QStringList lines = field->toolTip().split('\n');
    QVERIFY2(lines.size() >= 2 && lines.size() <= 6, qPrintable(QString::number(lines.size())));
    QString shown;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qreal width = metrics.horizontalAdvance(lines[i]);
        QVERIFY2(width <= screenWidth, qPrintable(QString("line %1: %2").arg(i).arg(width)));
        QVERIFY2(width >= 0.75 * screenWidth,
                 qPrintable(QString("line %1: %2 of %3").arg(i).arg(width).arg(screenWidth)));
        shown += lines[i];
    }
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(lines.back()));
    shown.chop(1);
    QVERIFY(shown.size() > 0);
    QVERIFY2(text.startsWith(shown), qPrintable(shown));
}

void WindowLongTextsTest::descriptionIsNotTheText_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("an amount wider than its field") << 2 << "6833.33333333333";
    QTest::newRow("a full field") << 28 << QString(kLimit, '9');
    QTest::newRow("the months field, a long text") << 31 << QString(200, '1');
    QTest::newRow("an input field, Chinese text") << 32 << "八千元整八千元整八千元整";
}

// A screen reader reads the text as the field's value; its description
// stays what the field holds, whatever the text and its tooltip.
void WindowLongTextsTest::descriptionIsNotTheText() {
    QFETCH(int, number);
    QFETCH(QString, text);
    QLineEdit *field = tovanic::test::fieldOf(*fixture_.window, number);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(field);
    QVERIFY(spoken);
    const QString empty = spoken->text(QAccessible::Description);
    field->setText(text);
    QVERIFY(!field->toolTip().isEmpty()); // the tip is there to be mistaken for it
    const QString description = spoken->text(QAccessible::Description);
    QCOMPARE(description, empty);
    QVERIFY(!description.isEmpty());
    QVERIFY2(!description.contains(text.left(8)), qPrintable(description));
    QCOMPARE(spoken->text(QAccessible::Value), text);
}

QTEST_MAIN(WindowLongTextsTest)
#include "tst_window_long_texts.moc"
