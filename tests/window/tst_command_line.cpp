// The program's options: read without any application object, and as the
// program itself answers them, run without a display.
#include "window/command_line.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Checks the program's command line at two levels. Most tables feed word lists to readCommandLine
// and compare the outcome it returns: exit code, both output texts, the words kept for Qt and the
// window chosen. The others start the real program with QProcess in an environment that has no
// display, so an answer counts only if it comes without opening a window. Tests that expect a
// window wait to see that the process is still alive, and a control test shows that the same
// environment does stop the window when no option helps it.
const QString kUsageStart = "Usage: tovanic [options]\n";
// Compared as a whole, line break included, while kUsageStart is only the beginning of a longer
// text.
const QString kVersion = "tovanic 1.0\n";

// Output checks: a text exactly, a text it starts with, or nothing.
enum class Expect { Nothing, Exactly, StartsWith };

// The QtTest macros return from the function they stand in, so a failed check here leaves this
// helper only. The test function is then marked as failed but its caller goes on to its next
// statement, and both output texts get checked even when the first one is wrong.
void checkText(const QString &actual, Expect expect, const QString &text) {
    switch (expect) {
    case Expect::Nothing:
        QCOMPARE(actual, QString());
        break;
    case Expect::Exactly:
        QCOMPARE(actual, text);
        break;
    case Expect::StartsWith:
        QVERIFY2(actual.startsWith(text), qPrintable(actual));
        break;
    }
}

// The environment of a desktop without any display: a window cannot open.
// Starts the program and expects it still running, its window up, after 2 s;
// then ends it.
void expectWindowStaysUp(const QStringList &arguments, const QProcessEnvironment &environment) {
    // Staying up is judged by time alone: the program passes if waitForFinished runs out after
    // 2000 ms. An early end fails whatever its exit code, so a clean exit with 0 is a failure too.
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(TOVANIC_PROGRAM, arguments);
    QVERIFY(program.waitForStarted(20000));
    const bool ended = program.waitForFinished(2000);
    // The program is ended before the check below, because a failing check returns at once. The
    // second wait collects the killed process, so that none is left running for the next row.
    if (!ended) {
        program.kill();
        program.waitForFinished(20000);
    }
    // On failure the message is what the program wrote on standard error, which is where Qt says
    // why a platform could not start.
    QVERIFY2(!ended, program.readAllStandardError().constData());
}

// Starts from the environment of the test run, so that everything but the display settings stays
// as it was. Both display variables have to go, one for X11 and one for Wayland. Setting
// QT_QPA_PLATFORM to xcb also replaces a value inherited from the test run: with offscreen left
// there, a window would open without a display and the tests built on this would prove nothing.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    return environment;
}

} // namespace

// Lets a test table hold an Expect in a column, for addColumn and QFETCH. The macro specialises a
// Qt template, so it has to stand at global scope, after the enum and before the first table that
// uses it.
Q_DECLARE_METATYPE(Expect)

class CommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest finds these slots by name and runs them in the order declared. A slot ending in _data
    // is not a test: it fills the table for the slot of the same name without the ending, which
    // then runs once for each row. Renaming one of a pair without the other breaks the link.
    void initTestCase();
    void read_data();
    void read();
    void errorsEndWithTheUsage_data();
    void errorsEndWithTheUsage();
    void qtOptionsAsQtReadsThem_data();
    void qtOptionsAsQtReadsThem();
    void windowChosen_data();
    void windowChosen();
    void asProcessWithoutDisplay_data();
    void asProcessWithoutDisplay();
    void failedWriteIsAnError_data();
    void failedWriteIsAnError();
    void qtOptionsReachQt_data();
    void qtOptionsReachQt();
    void windowNeedsADisplay();
    void noArgumentsOpensTheWindow();
};

void CommandLineTest::initTestCase() {
    // Runs once before the tests. Qt would otherwise take the application's name from the test's
    // own executable, while the expected texts speak of tovanic and 1.0.
    QCoreApplication::setApplicationName("tovanic");
    QCoreApplication::setApplicationVersion("1.0");
}

void CommandLineTest::read_data() {
    // The order of the columns is the order in which each row below streams its values, and read()
    // fetches them by these names and types.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("runWindow");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Expect>("outExpect");
    QTest::addColumn<QString>("out");
    QTest::addColumn<Expect>("errExpect");
    QTest::addColumn<QString>("err");

    // The four helpers fix what belongs together in a row. Words that lead to the window give exit
    // code 0 and print nothing on either stream.
    const auto run = [](const char *name, const QStringList &arguments) {
        QTest::newRow(name) << arguments << true << 0 << Expect::Nothing << QString()
                            << Expect::Nothing << QString();
    };
    // Help goes to standard output with exit code 0 and no window. Only the start is compared; the
    // option lines are looked at in errorsEndWithTheUsage.
    const auto help = [](const char *name, const QStringList &arguments) {
        QTest::newRow(name) << arguments << false << 0 << Expect::StartsWith << kUsageStart
                            << Expect::Nothing << QString();
    };
    // The version is compared exactly, so that any text before or after it fails the row.
    const auto version = [](const char *name, const QStringList &arguments) {
        QTest::newRow(name) << arguments << false << 0 << Expect::Exactly << kVersion
                            << Expect::Nothing << QString();
    };
    // An error leaves standard output empty and writes to standard error with exit code 2. For
    // example, the words tovanic --bogus become the row: no window, 2, nothing, and a text
    // starting with "tovanic: Unknown option 'bogus'."
    const auto error = [](const char *name, const QStringList &arguments, const QString &first) {
        QTest::newRow(name) << arguments << false << 2 << Expect::Nothing << QString()
                            << Expect::StartsWith << first;
    };

    run("no arguments", {"tovanic"});
    run("Qt's platform", {"tovanic", "-platform", "offscreen"});
    run("Qt's platform, two dashes and =", {"tovanic", "--platform=offscreen"});
    run("Qt's style and reverse", {"tovanic", "-style", "Fusion", "-reverse"});
    run("X11 instance name", {"tovanic", "-name", "payroll"});
    run("X11 grabs and sync", {"tovanic", "-nograb", "-dograb", "-sync"});
    run("X11 display and geometry", {"tovanic", "-display", ":1", "-geometry", "800x600+0+0"});
    run("X11 options with two dashes", {"tovanic", "--name=payroll", "--nograb", "--sync"});
    help("--help", {"tovanic", "--help"});
    help("-h", {"tovanic", "-h"});
    // With both options given, help is answered and the version is not printed.
    help("help before version", {"tovanic", "--help", "--version"});
    version("--version", {"tovanic", "--version"});
    version("-v", {"tovanic", "-v"});
    // The value offscreen must be taken together with -platform. Read as a word of its own it
    // would be an unexpected argument, and the version would not be reached.
    version("version after a Qt option", {"tovanic", "-platform", "offscreen", "--version"});
    error("unknown long option", {"tovanic", "--bogus"},
          "tovanic: Unknown option 'bogus'.\n\n" + kUsageStart);
    error("unknown short option", {"tovanic", "-x"},
          "tovanic: Unknown option 'x'.\n\n" + kUsageStart);
    // Short options do not combine: -hv is one unknown option named hv, not -h followed by -v.
    error("two short options run together", {"tovanic", "-hv"}, "tovanic: Unknown option 'hv'.");
    // An unknown option outweighs a valid --help, so the row expects exit code 2 and nothing on
    // standard output.
    error("unknown beside help", {"tovanic", "--help", "--bogus"}, "tovanic: Unknown option");
    error("argument", {"tovanic", "pay.txt"},
          "tovanic: Unexpected argument 'pay.txt'.\n\n" + kUsageStart);
    error("Qt option without its value", {"tovanic", "-platform"},
          "tovanic: Missing value after '-platform'.");
    error("X11 name without its value", {"tovanic", "-name"},
          "tovanic: Missing value after '-name'.");
    error("unknown beside X11 options", {"tovanic", "-nograb", "--bogus"},
          "tovanic: Unknown option 'bogus'.");
}

void CommandLineTest::read() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, runWindow);
    QFETCH(int, exitCode);
    QFETCH(Expect, outExpect);
    QFETCH(QString, out);
    QFETCH(Expect, errExpect);
    QFETCH(QString, err);

    // The first word of each list is the program's name, as in argv. The process tests leave it
    // out, since QProcess supplies it.
    const tovanic::CommandLineOutcome outcome = tovanic::readCommandLine(arguments);
    QCOMPARE(outcome.runWindow, runWindow);
    QCOMPARE(outcome.exitCode, exitCode);
    checkText(outcome.standardOutput, outExpect, out);
    checkText(outcome.standardError, errExpect, err);
}

// The usage an error shows is the one --help prints, both options in it.
void CommandLineTest::errorsEndWithTheUsage_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("unknown option") << "--bogus";
    QTest::newRow("argument") << "pay.txt";
}

void CommandLineTest::errorsEndWithTheUsage() {
    QFETCH(QString, argument);
    // The usage is taken from a real --help answer rather than written out here, so a change of
    // its wording needs a change only in the patterns below.
    const QString usage = tovanic::readCommandLine({"tovanic", "--help"}).standardOutput;
    // The " +" in the pattern accepts any number of spaces, so the column of descriptions may move
    // when an option with a longer name is added.
    QVERIFY(usage.contains(QRegularExpression("\n  -h, --help +Print this help and exit.\n")));
    QVERIFY(usage.contains(QRegularExpression("\n  -v, --version +Print the version and exit.\n")));
    // Qt's options stay out of the list of options.
    QVERIFY(!usage.contains("--platform"));
    QVERIFY(!usage.contains("--style"));
    const QString error = tovanic::readCommandLine({"tovanic", argument}).standardError;
    // The message and the usage are parted by one blank line, and nothing may follow the usage.
    QVERIFY2(error.endsWith("\n\n" + usage), qPrintable(error));
}

// QApplication and the X11 platform read an option with one dash (or two)
// and its value in the next word, the QML debugger's joined by '='.
void CommandLineTest::qtOptionsAsQtReadsThem_data() {
    QTest::addColumn<QStringList>("arguments");
    // The expected list keeps the program's name in front, as Qt's application classes expect of
    // their arguments.
    QTest::addColumn<QStringList>("handedOn");
    QTest::newRow("no arguments") << QStringList{"tovanic"} << QStringList{"tovanic"};
    QTest::newRow("platform, two dashes and =") << QStringList{"tovanic", "--platform=offscreen"}
                                                << QStringList{"tovanic", "-platform", "offscreen"};
    QTest::newRow("platform, one dash and =")
        << QStringList{"tovanic", "-platform=xcb"} << QStringList{"tovanic", "-platform", "xcb"};
    QTest::newRow("platform, two dashes, own word") << QStringList{"tovanic", "--platform", "xcb"}
                                                    << QStringList{"tovanic", "-platform", "xcb"};
    QTest::newRow("X11 name and grabs")
        << QStringList{"tovanic", "-name", "payroll", "--nograb", "-dograb", "-sync"}
        << QStringList{"tovanic", "-name", "payroll", "-nograb", "-dograb", "-sync"};
    QTest::newRow("X11 display and geometry")
        << QStringList{"tovanic", "--display=:1", "-geometry", "800x600+0+0"}
        << QStringList{"tovanic", "-display", ":1", "-geometry", "800x600+0+0"};
    QTest::newRow("style joined, reverse")
        << QStringList{"tovanic", "--style=Fusion", "-reverse"}
        << QStringList{"tovanic", "-style", "Fusion", "-reverse"};
    // Only the first = parts the name from the value: --stylesheet=a=b.qss gives -stylesheet and
    // a=b.qss.
    QTest::newRow("value with its own =") << QStringList{"tovanic", "--stylesheet=a=b.qss"}
                                          << QStringList{"tovanic", "-stylesheet", "a=b.qss"};
    // The word after an option that takes a value belongs to it even when it looks like an option,
    // so -x- is not reported as unknown.
    QTest::newRow("value starting with a dash") << QStringList{"tovanic", "-qwindowtitle", "-x-"}
                                                << QStringList{"tovanic", "-qwindowtitle", "-x-"};
    // The reverse of the other rows: two words go in and one joined by = comes out.
    QTest::newRow("QML debugger, its own word")
        << QStringList{"tovanic", "-qmljsdebugger", "port:1234"}
        << QStringList{"tovanic", "-qmljsdebugger=port:1234"};
    // The program's own options are removed together with their values, in both spellings, and
    // --planner is taken with one dash too. Of the seven words only the name and -sync remain.
    QTest::newRow("rules choose the window, not Qt's")
        << QStringList{"tovanic", "--rules", "2019", "-sync", "--rules=2008-03", "-planner"}
        << QStringList{"tovanic", "-sync"};
    // Where no window will run, the list is wholly empty, without even the program's name.
    QTest::newRow("help hands nothing on")
        << QStringList{"tovanic", "-name", "x", "--help"} << QStringList{};
    QTest::newRow("an error hands nothing on")
        << QStringList{"tovanic", "-sync", "--bogus"} << QStringList{};
}

void CommandLineTest::qtOptionsAsQtReadsThem() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, handedOn);
    QCOMPARE(tovanic::readCommandLine(arguments).qtArguments, handedOn);
}

// The window the words ask for: the 2011 one alone, the planner under the
// rules named (the last named), or under those last chosen.
void CommandLineTest::windowChosen_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("planner");
    // An empty text means that no rules were named. The --planner row shows that the planner can
    // be asked for without them, and the --rules rows that naming rules asks for the planner by
    // itself.
    QTest::addColumn<QString>("rules");
    QTest::newRow("alone") << QStringList{"tovanic"} << false << QString();
    QTest::newRow("Qt's options") << QStringList{"tovanic", "-platform", "xcb"} << false
                                  << QString();
    QTest::newRow("rules") << QStringList{"tovanic", "--rules", "2018-10"} << true
                           << QString("2018-10");
    QTest::newRow("rules joined") << QStringList{"tovanic", "--rules=2011-09"} << true
                                  << QString("2011-09");
    QTest::newRow("planner") << QStringList{"tovanic", "--planner"} << true << QString();
}

void CommandLineTest::windowChosen() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, planner);
    QFETCH(QString, rules);
    const tovanic::CommandLineOutcome outcome = tovanic::readCommandLine(arguments);
    // Checked first, since the choice of window matters only when one is to open.
    QVERIFY(outcome.runWindow);
    QCOMPARE(outcome.planner, planner);
    QCOMPARE(outcome.rules, rules);
}

void CommandLineTest::asProcessWithoutDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Expect>("outExpect");
    QTest::addColumn<QString>("out");
    QTest::addColumn<Expect>("errExpect");
    QTest::addColumn<QString>("err");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << Expect::StartsWith << kUsageStart
                            << Expect::Nothing << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << Expect::StartsWith << kUsageStart
                        << Expect::Nothing << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << Expect::Exactly << kVersion
                               << Expect::Nothing << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << Expect::Exactly << kVersion << Expect::Nothing
                        << QString();
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << 2 << Expect::Nothing << QString() << Expect::StartsWith
        << "tovanic: Unknown option 'bogus'.\n\n" + kUsageStart;
    QTest::newRow("argument") << QStringList{"pay.txt"} << 2 << Expect::Nothing << QString()
                              << Expect::StartsWith
                              << "tovanic: Unexpected argument 'pay.txt'.\n\n" + kUsageStart;
    // A name outside the known rules is a usage error like the others: exit code 2, with the
    // message listing the names that are accepted, then the usage.
    QTest::newRow("unknown rules")
        << QStringList{"--rules", "2020"} << 2 << Expect::Nothing << QString() << Expect::StartsWith
        << "tovanic: unknown rules 2020 (the rules are 2008-03, 2011-09, 2018-10, 2019)\n\n" +
               kUsageStart;
    QTest::newRow("rules without a name")
        << QStringList{"--rules"} << 2 << Expect::Nothing << QString() << Expect::StartsWith
        << "tovanic: Missing value after '--rules'.\n\n" + kUsageStart;
}

void CommandLineTest::asProcessWithoutDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(Expect, outExpect);
    QFETCH(QString, out);
    QFETCH(Expect, errExpect);
    QFETCH(QString, err);

    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(TOVANIC_PROGRAM, arguments);
    // A program that opened a window and waited would run into this limit instead of ending.
    QVERIFY2(program.waitForFinished(20000), "the program did not end by itself");
    // Comes before the exit code, which means something only if the process ended normally and did
    // not crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    checkText(QString::fromUtf8(program.readAllStandardOutput()), outExpect, out);
    checkText(QString::fromUtf8(program.readAllStandardError()), errExpect, err);
}

// An answer that cannot be written (standard output to a full disk) is an
// error, told on standard error; a usage error stays one.
void CommandLineTest::failedWriteIsAnError_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    // The words after the last colon are the system's text for ENOSPC, the error that each write
    // to /dev/full gives.
    const QString full = "tovanic: cannot write the output: No space left on device\n";
    QTest::newRow("--help") << QStringList{"--help"} << 1 << full;
    QTest::newRow("-h") << QStringList{"-h"} << 1 << full;
    QTest::newRow("--version") << QStringList{"--version"} << 1 << full;
    QTest::newRow("-v") << QStringList{"-v"} << 1 << full;
    // A usage error writes nothing to standard output, so the full device does not touch it and
    // the code stays 2 rather than 1.
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << 2 << "tovanic: Unknown option 'bogus'.\n\n" + kUsageStart;
}

void CommandLineTest::failedWriteIsAnError() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    // /dev/full is a special file of Linux and some other systems. Where it is absent, the rows
    // are skipped rather than failed.
    if (!QFile::exists("/dev/full"))
        QSKIP("no /dev/full here");

    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    // Has to be set before start(), which hands the file to the new process. Standard error stays
    // a pipe, so that the message can still be read.
    program.setStandardOutputFile("/dev/full");
    program.start(TOVANIC_PROGRAM, arguments);
    QVERIFY2(program.waitForFinished(20000), "the program did not end by itself");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString error = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(error.startsWith(err), qPrintable(error));
}

// Qt's options reach Qt in any spelling the program takes: without a display
// the window opens only where Qt was told the offscreen platform, and the X11
// options that platform leaves alone do not stop it.
void CommandLineTest::qtOptionsReachQt_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--platform=offscreen") << QStringList{"--platform=offscreen"};
    QTest::newRow("-platform=offscreen") << QStringList{"-platform=offscreen"};
    QTest::newRow("--platform offscreen, --style=Fusion")
        << QStringList{"--platform", "offscreen", "--style=Fusion"};
    QTest::newRow("X11 options beside it")
        << QStringList{"-platform", "offscreen", "-name", "payroll", "-nograb", "-dograb", "-sync"};
}

void CommandLineTest::qtOptionsReachQt() {
    QFETCH(QStringList, arguments);
    // The environment asks for xcb, and Qt lets -platform override that variable. If the option
    // were lost on the way, Qt would try xcb, fail without a display and end the program within
    // the wait.
    expectWindowStaysUp(arguments, withoutDisplay());
}

// The control for the rows above: in the same environment the window itself
// cannot start, so they really ran without a display.
void CommandLineTest::windowNeedsADisplay() {
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(TOVANIC_PROGRAM, QStringList());
    QVERIFY2(program.waitForFinished(20000), "the program ran without a display");
    // Either sign of failure counts: Qt aborts when it cannot start its platform, which shows as a
    // crash, but an ordinary exit with a code other than 0 is accepted too.
    QVERIFY(program.exitStatus() == QProcess::CrashExit || program.exitCode() != 0);
}

// Without arguments the window opens (here offscreen) and the program runs on.
void CommandLineTest::noArgumentsOpensTheWindow() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Chosen through the environment and not by an option, so that the argument list can stay
    // empty. It also replaces whatever platform the test run itself was given.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    expectWindowStaysUp(QStringList(), environment);
}

// Makes a main() with a QCoreApplication only, so the test itself needs no display. The moc file
// is included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
