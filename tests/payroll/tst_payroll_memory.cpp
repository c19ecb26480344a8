// tovanic-plan holds a bounded number of bytes however wide the rows: a file
// of rows near the 1 MiB record limit, far bigger than that bound, is planned
// in well under 64 MiB; so is a workbook that comes through a FIFO, and one
// whose XML nests without end is refused in as little. The program runs as a
// child of its own, so that its peak resident memory is its own.
#include "support/work_share.h"
#include "support/zip_parts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TOVANIC_TEST_SANITIZED
#define TOVANIC_TEST_SANITIZED 0
#endif

extern char **environ;

class TestPayrollMemory : public QObject {
    Q_OBJECT

  private slots:
    void wideRowsInBoundedMemory();
    void aWorkbookThroughAFifoInBoundedMemory();
    void deeplyNestedXmlInBoundedMemory();
};

namespace {

constexpr long kMostKiB = 64 * 1024;
// 100000 over 12 months with nothing paid, worked by hand: the bonus 18000 at
// 540, wages 6833.33 and 4 cents more at 228.33.
const QByteArray kAmounts = ",100000,12,0";
const QByteArray kPlan = ",6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08";

// Runs tovanic-plan on `input` into `output`, and its messages into
// `errors` if named: its exit status and its peak resident memory in KiB, or
// -1.
std::pair<int, long> runPlan(const QByteArray &input, const QByteArray &output,
                             const QByteArray &errors = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!errors.isEmpty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char program[] = TOVANIC_PLAN_PROGRAM;
    char quiet[] = "--quiet";
    QByteArray inputPath = input;
    char *arguments[] = {program, quiet, inputPath.data(), nullptr};
    pid_t child = -1;
    const int started = posix_spawn(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return {-1, -1};
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return {-1, -1};
    return {WEXITSTATUS(status), usage.ru_maxrss};
}

} // namespace

// Rows with a carried column of 1048000 bytes, their records just inside the
// limit: 96 of them make 96 MiB, which no batch holds at once.
void TestPayrollMemory::wideRowsInBoundedMemory() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QByteArray inputPath = QFile::encodeName(directory.filePath("wide.csv"));
    const QByteArray outputPath = QFile::encodeName(directory.filePath("plan.csv"));
    const int rows = tovanic::test::sharedCount(96);
    const QByteArray wide(1048000, 'w');
    {
        QFile input(QString::fromLocal8Bit(inputPath));
        QVERIFY(input.open(QIODevice::WriteOnly));
        input.write("姓名,备注,待发薪金,剩余月份数,已发一次性奖金总和\n");
        for (int i = 0; i < rows; ++i)
            input.write("员工" + QByteArray::number(i) + ',' + wide + kAmounts + '\n');
    }

    const auto [status, peakKiB] = runPlan(inputPath, outputPath);
    QCOMPARE(status, 0);

    QFile output(QString::fromLocal8Bit(outputPath));
    QVERIFY(output.open(QIODevice::ReadOnly));
    QCOMPARE(output.readLine(),
             QByteArray("姓名,备注,待发薪金,剩余月份数,已发一次性奖金总和,月薪,多一分月数,"
                        "多一分月税,月税,一次性奖金,奖金税,总税,已扣税,全按月薪总税,节税\n"));
    for (int i = 0; i < rows; ++i) {
        const QByteArray line = output.readLine(2 << 20);
        QCOMPARE(line.size(), (QByteArray::number(i).size() + 7 + wide.size() + kAmounts.size() +
                               kPlan.size() + 1));
        QVERIFY(line.startsWith("员工" + QByteArray::number(i) + ",www"));
        QVERIFY(line.endsWith(kAmounts + kPlan + '\n'));
    }
    QVERIFY(output.atEnd());

    // The sanitizers keep memory of their own beside the program's.
    if (TOVANIC_TEST_SANITIZED)
        QSKIP("peak memory is not the program's own under the sanitizers");
    QVERIFY2(peakKiB > 0 && peakKiB < kMostKiB, qPrintable(QString::number(peakKiB) + " KiB"));
}

namespace {

// Runs `make` in a child process of its own, so that the memory it takes
// is never this process's: a program spawned from here counts this one's
// peak as its own.
template <class Make> bool madeInAChild(Make make) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(make() ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Writes the parts that `parts` makes as a zip archive to `path`,
// compressed as `compression` says, in a child process; false when the
// archive is not of [least, most) bytes.
template <class Parts>
bool writeZip(const QString &path, Parts parts, zip_int32_t compression, qsizetype least,
              qsizetype most) {
    return madeInAChild([&] {
        QFile file(path);
        const QByteArray bytes = zipOf(parts(), compression);
        return bytes.size() >= least && bytes.size() < most && file.open(QIODevice::WriteOnly) &&
               file.write(bytes) == bytes.size();
    });
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

const char kSheetStart[] = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                           "2006/main\"><sheetData>";

} // namespace

// A workbook of 96 MiB, a part of it stored as it is, through a FIFO: copied
// to a file that no name reaches, not held, and planned. TMPDIR, where the
// copy is, is left empty.
void TestPayrollMemory::aWorkbookThroughAFifoInBoundedMemory() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(QDir(directory.path()).mkdir("tmp"));
    const QByteArray sheet =
        QByteArray(kSheetStart) +
        "<row><c t=\"inlineStr\"><is><t>pay</t></is></c><c t=\"inlineStr\">"
        "<is><t>months</t></is></c></row>"
        "<row><c><v>100000</v></c><c><v>12</v></c></row></sheetData></worksheet>";
    const QString stored = directory.filePath("stored.xlsx");
    QVERIFY(writeZip(
        stored,
        [&] {
            ZipParts parts = workbookParts({{"Sheet1", sheet}});
            parts.emplace_back("xl/media/image1.png", QByteArray(96 << 20, 'p'));
            return parts;
        },
        ZIP_CM_STORE, 96 << 20, 97 << 20));
    const QByteArray fifo = QFile::encodeName(directory.filePath("piped.xlsx"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // The writer, a process of its own, opens once the program opens its end.
    QByteArray command = "exec cat \"$1\" > \"$2\"";
    QByteArray storedPath = QFile::encodeName(stored), fifoPath = fifo;
    char shell[] = "/bin/sh", dashC[] = "-c", name[] = "sh";
    char *arguments[] = {shell,           dashC,  command.data(), name, storedPath.data(),
                         fifoPath.data(), nullptr};
    pid_t writer = -1;
    QCOMPARE(posix_spawn(&writer, shell, nullptr, nullptr, arguments, environ), 0);

    qputenv("TMPDIR", QFile::encodeName(directory.filePath("tmp")));
    const auto [status, peakKiB] = runPlan(fifo, QFile::encodeName(directory.filePath("plan.csv")),
                                           QFile::encodeName(directory.filePath("errors")));
    qunsetenv("TMPDIR");
    // A writer still waiting for its reader after 10 s is ended.
    int writerStatus = 0;
    for (int waited = 0; ::waitpid(writer, &writerStatus, WNOHANG) == 0; ++waited) {
        if (waited == 1000) {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, &writerStatus, 0);
            break;
        }
        ::usleep(10000);
    }
    QCOMPARE(readAll(directory.filePath("errors")), QByteArray());
    QCOMPARE(status, 0);
    QCOMPARE(readAll(directory.filePath("plan.csv")),
             QByteArray("pay,months,月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,"
                        "已扣税,全按月薪总税,节税\n100000,12") +
                 kPlan + '\n');
    QCOMPARE(QDir(directory.filePath("tmp"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    if (TOVANIC_TEST_SANITIZED)
        QSKIP("peak memory is not the program's own under the sanitizers");
    QVERIFY2(peakKiB > 0 && peakKiB < kMostKiB, qPrintable(QString::number(peakKiB) + " KiB"));
}

// A sheet of 23 million elements each inside the one before, 69 MB that
// deflate to 67 KB: expat would keep every one open, gigabytes of them.
void TestPayrollMemory::deeplyNestedXmlInBoundedMemory() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath("nested.xlsx");
    QVERIFY(writeZip(
        path,
        [] {
            return workbookParts(
                {{"Sheet1", QByteArray(kSheetStart) + QByteArray("<a>").repeated(23000000)}});
        },
        ZIP_CM_DEFAULT, 0, 1 << 20));
    const QByteArray input = QFile::encodeName(path);
    const auto [status, peakKiB] = runPlan(input, QFile::encodeName(directory.filePath("plan.csv")),
                                           QFile::encodeName(directory.filePath("errors")));
    QCOMPARE(readAll(directory.filePath("errors")),
             input + ": xl/worksheets/sheet1.xml: elements nested more than 256 deep\n");
    QCOMPARE(status, 65);
    if (TOVANIC_TEST_SANITIZED)
        QSKIP("peak memory is not the program's own under the sanitizers");
    QVERIFY2(peakKiB > 0 && peakKiB < kMostKiB, qPrintable(QString::number(peakKiB) + " KiB"));
}

QTEST_APPLESS_MAIN(TestPayrollMemory)
#include "tst_payroll_memory.moc"
