// One name on the desktop: the desktop entry, the AppStream metainfo and the
// window's X11 class and Wayland app id all name the program alike.
#include "window/application.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

namespace {

QString readSource(const QString &name) {
    QFile file(QStringLiteral(TOVANIC_SOURCE_DIR "/src/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The value of a key of the [Desktop Entry] group, or a null string.
QString entryValue(const QString &entry, const QString &key) {
    bool inGroup = false;
    for (const QString &line : entry.split('\n')) {
        if (line.startsWith('['))
            inGroup = line == "[Desktop Entry]";
        else if (inGroup && line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

class DesktopIdentityTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void namesAreAnnounced();
    void desktopEntryIsTheAnnouncedOne();
    void entryKnowsTheWindowClass();
    void metainfoLaunchesTheEntry();
    void plannerHasAnEntryOfItsOwn();
};

void DesktopIdentityTest::initTestCase() {
    tovanic::nameApplication("1.0");
}

void DesktopIdentityTest::namesAreAnnounced() {
    QCOMPARE(QGuiApplication::desktopFileName(), QString("org.tovanic.tovanic"));
    QCOMPARE(QCoreApplication::applicationName(), QString("tovanic"));
    QCOMPARE(QCoreApplication::applicationVersion(), QString("1.0"));
}

// The entry the program announces, as the desktop looks for it.
void DesktopIdentityTest::desktopEntryIsTheAnnouncedOne() {
    const QString entry = readSource(QGuiApplication::desktopFileName() + ".desktop");
    QVERIFY2(!entry.isEmpty(), "no desktop entry of the announced name");
    QCOMPARE(entryValue(entry, "Type"), QString("Application"));
    QCOMPARE(entryValue(entry, "Exec"), QCoreApplication::applicationName());
}

// Qt's X11 windows take the application name as their class (the instance
// name is -name or the program's file name): the entry expects that class.
void DesktopIdentityTest::entryKnowsTheWindowClass() {
    const QString entry = readSource(QGuiApplication::desktopFileName() + ".desktop");
    QCOMPARE(entryValue(entry, "StartupWMClass"), QCoreApplication::applicationName());
}

void DesktopIdentityTest::metainfoLaunchesTheEntry() {
    const QString name = QGuiApplication::desktopFileName();
    const QString metainfo = readSource(name + ".metainfo.xml");
    QVERIFY2(!metainfo.isEmpty(), "no metainfo of the announced name");
    const QRegularExpression id("<id>([^<]*)</id>");
    QCOMPARE(id.match(metainfo).captured(1), name);
    const QRegularExpression launchable("<launchable type=\"desktop-id\">([^<]*)</launchable>");
    const auto launchables = launchable.globalMatch(metainfo);
    QStringList ids;
    for (auto it = launchables; it.hasNext();)
        ids << it.next().captured(1);
    QCOMPARE(ids, (QStringList{name + ".desktop",
                               QString(tovanic::kPlannerDesktopFileName) + ".desktop"}));
}

// The year planner by the same rules: the entry it announces, which opens
// it and expects its class, beside the first.
void DesktopIdentityTest::plannerHasAnEntryOfItsOwn() {
    tovanic::namePlanner();
    const QString name = QGuiApplication::desktopFileName();
    const QString program = QCoreApplication::applicationName();
    tovanic::nameApplication("1.0");
    QCOMPARE(name, QString("org.tovanic.tovanic.planner"));
    QCOMPARE(program, QString("tovanic-planner"));
    const QString entry = readSource(name + ".desktop");
    QVERIFY2(!entry.isEmpty(), "no desktop entry of the planner's name");
    QCOMPARE(entryValue(entry, "Type"), QString("Application"));
    QCOMPARE(entryValue(entry, "Name"), QString("年度个税规划"));
    QCOMPARE(entryValue(entry, "Exec"), QString("tovanic --planner"));
    QCOMPARE(entryValue(entry, "StartupWMClass"), program);
    QCOMPARE(entryValue(entry, "Icon"),
             entryValue(readSource("org.tovanic.tovanic.desktop"), "Icon"));
}

QTEST_GUILESS_MAIN(DesktopIdentityTest)
#include "tst_desktop_identity.moc"
