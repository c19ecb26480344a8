// Qt's own texts in Chinese: the context menu of a field of the window once
// the program's translation loader has run, and nothing changed without the file.
#include "window/tovanic.h"
#include "window/translation.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The texts of the context menu of field Text1, without separators and without
// the shortcuts after the tab (those depend on the platform's key bindings).
QStringList contextMenuTexts() {
    tovanic::Tovanic window;
    QLineEdit *field = window.findChild<QLineEdit *>("Text1");
    field->setText("8000");
    const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section('\t', 0, 0);
    return texts;
}

} // namespace

class QtTranslationTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void missingFileChangesNothing();
    void contextMenuInChinese_data();
    void contextMenuInChinese();
};

// Whatever the locale: an English one must not keep the texts English.
void QtTranslationTest::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void QtTranslationTest::missingFileChangesNothing() {
    const QStringList before = contextMenuTexts();
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QVERIFY(!tovanic::installQtTranslation(*qApp, empty.path()));
    QCOMPARE(contextMenuTexts(), before);
}

void QtTranslationTest::contextMenuInChinese_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::newRow("undo") << 0 << "&Undo"
                          << "撤消(&U)";
    QTest::newRow("redo") << 1 << "&Redo"
                          << "重做(&R)";
    QTest::newRow("cut") << 2 << "Cu&t"
                         << "剪切(&T)";
    QTest::newRow("copy") << 3 << "&Copy"
                          << "复制(&C)";
    QTest::newRow("paste") << 4 << "&Paste"
                           << "粘贴(&P)";
    QTest::newRow("delete") << 5 << "Delete"
                            << "删除";
    QTest::newRow("select all") << 6 << "Select All"
                                << "全选";
}

void QtTranslationTest::contextMenuInChinese() {
    QFETCH(int, index);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    // Once for all rows, as the program does it once at start.
    static const bool installed = tovanic::installQtTranslation(*qApp);
    QVERIFY2(installed, "qtbase_zh_CN.qm is not installed (package qt6-translations-l10n)");

    QCOMPARE(QCoreApplication::translate("QLineEdit", english.toUtf8().constData()), chinese);
    const QStringList texts = contextMenuTexts();
    QCOMPARE(texts.size(), 7);
    QCOMPARE(texts[index], chinese);
}

QTEST_MAIN(QtTranslationTest)
#include "tst_qt_translation.moc"
