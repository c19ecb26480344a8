// The rows of a payroll planned on several worker threads at once, handed
// over in batches, come out in the order read; a bad row in the middle stops
// the output right before it; a workbook's rows are numbered across batches
// as they come; and however many the workers, the memory the batches hold
// stays bounded. Built under ThreadSanitizer too.
#include "payroll/input/cell_text.h"
#include "payroll/input/csv_reader.h"
#include "payroll/input/workbook_reader.h"
#include "payroll/output/csv_rows.h"
#include "payroll/output/output_buffer.h"
#include "payroll/output/workbook_writer.h"
#include "payroll/run/plan_rows.h"
#include "support/work_share.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <exception>
#include <optional>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TOVANIC_TEST_SANITIZED
#define TOVANIC_TEST_SANITIZED 0
#endif

using namespace tovanic::payroll;

class TestPayrollPipeline : public QObject {
    Q_OBJECT

  private slots:
    void rowsComeOutInOrder_data();
    void rowsComeOutInOrder();
    // The rows of fewer threads in a function (and a watchdog) of their own.
    void rowsComeOutInOrderOnFewerThreads_data();
    void rowsComeOutInOrderOnFewerThreads();
    void workbookRowsAcrossBatches_data();
    void workbookRowsAcrossBatches();
    void workersFromTheCpus_data();
    void workersFromTheCpus();
    void oneCpuIsFound();
    void manyWorkersInBoundedMemory();

  private:
    static void checkRows(int workers, int rows, int badRow);
};

namespace {

const QByteArray kHeader = "姓名,待发薪金,剩余月份数,已发一次性奖金总和\n";
const QByteArray kPlanHeader =
    "月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,已扣税,全按月薪总税,节税";

// Rows whose plans were worked by hand: 100000 over 12 months with nothing
// paid (the bonus 18000 at 540, wages 6833.33 and 4 cents more at 228.33),
// 5000 in one month (wage bracket 1, 45) and nothing to pay.
struct KnownRow {
    QByteArray amounts; // 待发薪金,剩余月份数,已发一次性奖金总和
    QByteArray plan;
    long long totalCents, savingCents;
};
const KnownRow kKnownRows[] = {
    {"100000,12,0", "6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08", 327996,
     166008},
    {"5000,1,", "5000.00,0,45.00,45.00,0.00,0.00,45.00,0.00,45.00,0.00", 4500, 0},
    {"0,12,0", "0.00,0,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00", 0, 0},
};

// A payroll of `rows` rows of these plans in a changing order, names of
// changing width, some quoted with a comma inside, so that batches differ in
// size and in work.
struct Payroll {
    QByteArray input, expected;
    long long totalCents = 0, savingCents = 0;
};

Payroll payroll(int rows) {
    Payroll made;
    made.input = kHeader;
    made.expected = kHeader.chopped(1) + ',' + kPlanHeader + '\n';
    for (int i = 0; i < rows; ++i) {
        const KnownRow &row = kKnownRows[(i * 7 + i / 5) % 3];
        const QByteArray name = "员工" + QByteArray(i % 23, 'x') + QByteArray::number(i);
        const bool quoted = i % 11 == 0;
        made.input += (quoted ? '"' + name + ", 部门\"" : name) + ',' + row.amounts + '\n';
        made.expected +=
            (quoted ? '"' + name + ", 部门\"" : name) + ',' + row.amounts + ',' + row.plan + '\n';
        made.totalCents += row.totalCents;
        made.savingCents += row.savingCents;
    }
    return made;
}

QByteArray centsText(long long cents) {
    return QByteArray::number(cents / 100) + '.' +
           QByteArray::number(cents % 100).rightJustified(2, '0');
}

// A file holding `bytes`, read from its start.
bool writeTemporary(QTemporaryFile &file, const QByteArray &bytes) {
    return file.open() && file.write(bytes) == bytes.size() && file.flush() &&
           ::lseek(file.handle(), 0, SEEK_SET) == 0;
}

QByteArray readBack(QTemporaryFile &file) {
    file.seek(0);
    return file.readAll();
}

// The calling thread on the first CPU it may run on, as long as it lives.
class OnOneCpu {
  public:
    OnOneCpu() {
        CPU_ZERO(&before_);
        pinned_ = ::sched_getaffinity(0, sizeof before_, &before_) == 0;
        if (!pinned_)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        pinned_ = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnOneCpu() {
        if (pinned_)
            ::sched_setaffinity(0, sizeof before_, &before_);
    }
    bool pinned() const { return pinned_; }

  private:
    cpu_set_t before_;
    bool pinned_ = false;
};

} // namespace

namespace {

void addRowColumns() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("badRow"); // 0: none
}

} // namespace

void TestPayrollPipeline::rowsComeOutInOrder_data() {
    addRowColumns();
    // Batches hold 2048 rows and twice as many batches as workers are on
    // their way: 40000 rows go round the ring of 4 workers more than twice.
    QTest::newRow("4 workers, 40000 rows") << 4 << 40000 << 0;
    QTest::newRow("4 workers, a bad row 20001 of 40000") << 4 << 40000 << 20001;
}

void TestPayrollPipeline::rowsComeOutInOrder() {
    QFETCH(int, workers);
    QFETCH(int, rows);
    QFETCH(int, badRow);
    checkRows(workers, rows, badRow);
}

void TestPayrollPipeline::rowsComeOutInOrderOnFewerThreads_data() {
    addRowColumns();
    QTest::newRow("3 workers, a bad row 2049, first of a batch") << 3 << 10000 << 2049;
    QTest::newRow("1 worker, a bad row 30000 of 40000") << 1 << 40000 << 30000;
    // 0: as many as the CPUs, here one, where the reading thread plans.
    QTest::newRow("one CPU, 10000 rows") << 0 << 10000 << 0;
    QTest::newRow("one CPU, a bad row 4097 of 10000") << 0 << 10000 << 4097;
}

void TestPayrollPipeline::rowsComeOutInOrderOnFewerThreads() {
    QFETCH(int, workers);
    QFETCH(int, rows);
    QFETCH(int, badRow);
    checkRows(workers, rows, badRow);
}

void TestPayrollPipeline::checkRows(int workers, int rows, int badRow) {
    Payroll planned = payroll(rows);
    if (badRow > 0) {
        // The bad row replaces row badRow, on line badRow + 1; what comes out
        // is the header and the rows before it.
        const Payroll before = payroll(badRow - 1);
        const QByteArray rest = planned.input.mid(payroll(badRow).input.size());
        planned.input = before.input + "坏行,12x,12,0\n" + rest;
        planned.expected = before.expected;
    }

    QTemporaryFile input, output;
    QVERIFY(writeTemporary(input, planned.input));
    QVERIFY(output.open());
    CsvReader reader(input.handle());
    OutputBuffer buffer(output.handle());
    TextOutput text(buffer);
    PlanOptions options;
    options.workers = workers;
    std::optional<OnOneCpu> oneCpu;
    if (workers == 0) {
        oneCpu.emplace();
        QVERIFY(oneCpu->pinned());
    }

    if (badRow == 0) {
        const PlanSummary summary = planRows(reader, "payroll.csv", text, options);
        buffer.flush();
        QCOMPARE(summary.rows, rows);
        QCOMPARE(QByteArray::fromStdString(summary.totalTax), centsText(planned.totalCents));
        QCOMPARE(QByteArray::fromStdString(summary.saving), centsText(planned.savingCents));
    } else {
        // The bad row is told, and the reading goes on to the end.
        const PlanSummary summary = planRows(reader, "payroll.csv", text, options);
        buffer.flush();
        QCOMPARE(summary.badRows, 1);
        QCOMPARE(summary.messages.size(), std::size_t{1});
        QCOMPARE(QByteArray::fromStdString(summary.messages[0]),
                 "payroll.csv:" + QByteArray::number(badRow + 1) +
                     ": 待发薪金: \"12x\" is not an amount (plain digits and at most two "
                     "decimals)");
    }
    const QByteArray written = readBack(output);
    QCOMPARE(written.size(), planned.expected.size());
    QVERIFY(written == planned.expected);
}

void TestPayrollPipeline::workbookRowsAcrossBatches_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<QList<int>>("blank"); // rows of empty cells, by their place among the rows
    QTest::addColumn<bool>("titled");      // a title and an empty line above the header
    // Batches are cut after 2048 records: rows of empty cells, which are
    // skipped, last in a batch and first in the next.
    const QList<int> blank = {2047, 2048, 4095, 4096};
    QTest::newRow("3 workers") << 3 << blank << false;
    QTest::newRow("1 worker") << 1 << blank << false;
    QTest::newRow("one CPU") << 0 << blank << false;
    QTest::newRow("3 workers, no row skipped") << 3 << QList<int>() << false;
    QTest::newRow("3 workers, the header in row 3") << 3 << blank << true;
}

// A payroll of several batches into a workbook: its rows, read back from the
// sheet, are the rows of the input in their order, numbered one after
// another from the row below the header whichever worker made them, the
// skipped ones left out.
void TestPayrollPipeline::workbookRowsAcrossBatches() {
    QFETCH(int, workers);
    QFETCH(QList<int>, blank);
    QFETCH(bool, titled);
    constexpr int kRows = 4400;
    QByteArray input = (titled ? "2026年12月工资表\n\n" : "") + kHeader;
    const std::size_t header = titled ? 1 : 0; // the header's record read back
    const long headerRow = titled ? 3 : 1;
    QList<QByteArray> expected; // each row as the cells read back say it
    for (int i = 0; i < kRows; ++i) {
        if (blank.contains(i)) {
            input += ",,,\n";
            continue;
        }
        const KnownRow &row = kKnownRows[(i * 7 + i / 5) % 3];
        const QByteArray name = "员工" + QByteArray::number(i) + (i % 11 == 0 ? ", 部门" : "");
        input += (i % 11 == 0 ? '"' + name + '"' : name) + ',' + row.amounts + '\n';
        // The amounts as numbers: their decimals without the zeros after the
        // point.
        QByteArray numbers;
        for (QByteArray field : (row.amounts + ',' + row.plan).split(',')) {
            while (field.contains('.') && (field.endsWith('0') || field.endsWith('.')))
                field.chop(1);
            numbers += ',' + field;
        }
        expected << name + numbers;
    }

    QTemporaryFile source, out;
    QVERIFY(writeTemporary(source, input));
    QVERIFY(out.open());
    CsvReader reader(source.handle());
    PlanOptions options;
    options.workers = workers;
    std::optional<OnOneCpu> oneCpu;
    if (workers == 0) {
        oneCpu.emplace();
        QVERIFY(oneCpu->pinned());
    }
    {
        WorkbookOutput workbook(out.handle(), "out.xlsx");
        const PlanSummary summary = planRows(reader, "payroll.csv", workbook, options);
        QCOMPARE(summary.rows, kRows - blank.size());
        QCOMPARE(summary.emptyRows, blank.size());
        workbook.finish();
    }
    oneCpu.reset();

    const QByteArray bytes = readBack(out);
    WorkbookReader back(std::string_view(bytes.constData(), bytes.size()), "out.xlsx");
    SourceRows records;
    while (back.read(records, 1000, std::size_t{1} << 20)) {
    }
    QCOMPARE(records.size(), std::size_t(expected.size()) + header + 1);
    QCOMPARE(records.line(header), headerRow);
    for (std::size_t i = header + 1; i < records.size(); ++i) {
        std::string cells;
        const std::span<const StoredCell> row = records.cellsOf(i);
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (k > 0)
                cells += ',';
            appendCellText(cells, records.cell(row[k]));
        }
        const std::size_t k = i - header - 1; // of the rows
        if (records.line(i) != headerRow + 1 + static_cast<long>(k) ||
            QByteArray::fromStdString(cells) != expected[static_cast<qsizetype>(k)])
            QFAIL(qPrintable(QString("sheet row %1, the %2th: %3")
                                 .arg(records.line(i))
                                 .arg(i + 1)
                                 .arg(QString::fromStdString(cells))));
    }
}

void TestPayrollPipeline::workersFromTheCpus_data() {
    QTest::addColumn<int>("cpus");
    QTest::addColumn<int>("workers");
    QTest::newRow("1 CPU: none, the reading thread plans") << 1 << 0;
    QTest::newRow("2 CPUs: one a CPU") << 2 << 2;
    QTest::newRow("5 CPUs") << 5 << 5;
    QTest::newRow("64 CPUs: no fewer") << 64 << 64;
}

void TestPayrollPipeline::workersFromTheCpus() {
    QFETCH(int, cpus);
    QFETCH(int, workers);
    QCOMPARE(workersFor(cpus), workers);
}

void TestPayrollPipeline::oneCpuIsFound() {
    const OnOneCpu oneCpu;
    QVERIFY(oneCpu.pinned());
    QCOMPARE(usableCpus(), 1);
}

namespace {

// Plans `input` into `output` on `workers` workers: 0 if planned with no bad
// row.
int planFile(const QByteArray &input, const QByteArray &output, int workers) {
    int status = 1;
    const int in = ::open(input.constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in >= 0 && out >= 0) {
        try {
            CsvReader reader(in);
            OutputBuffer buffer(out);
            TextOutput text(buffer);
            PlanOptions options;
            options.workers = workers;
            const PlanSummary summary = planRows(reader, "wide.csv", text, options);
            buffer.flush();
            status = summary.badRows == 0 ? 0 : 1;
        } catch (const std::exception &) {
        }
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return status;
}

// planFile in a child process of its own, so that its peak resident memory
// is its own: the child's exit status and that peak in KiB, or -1. Under the
// sanitizers, which take no new threads after a fork (Qt Test's watchdog is
// one) and whose memory is no measure, in this process, the peak 0.
std::pair<int, long> planInAChild(const QByteArray &input, const QByteArray &output, int workers) {
    if (TOVANIC_TEST_SANITIZED)
        return {planFile(input, output, workers), 0};
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(planFile(input, output, workers));
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return {-1, -1};
    return {WEXITSTATUS(status), usage.ru_maxrss};
}

} // namespace

// 96 rows with a carried column of 1048000 bytes, 96 MiB, on 32 workers,
// more than most machines have CPUs: the ring has two batches a worker, but
// only as many hold room as are on their way, and those fit the pipeline's
// bound, so that the plan takes well under 64 MiB as it does on four.
void TestPayrollPipeline::manyWorkersInBoundedMemory() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QByteArray inputPath = QFile::encodeName(directory.filePath("wide.csv"));
    const QByteArray outputPath = QFile::encodeName(directory.filePath("plan.csv"));
    const int rows = tovanic::test::sharedCount(96);
    const QByteArray wide(1048000, 'w');
    const QByteArray amounts = "100000,12,0";
    {
        QFile input(QString::fromLocal8Bit(inputPath));
        QVERIFY(input.open(QIODevice::WriteOnly));
        input.write("姓名,备注,待发薪金,剩余月份数,已发一次性奖金总和\n");
        for (int i = 0; i < rows; ++i)
            input.write("员工" + QByteArray::number(i) + ',' + wide + ',' + amounts + '\n');
    }

    const auto [status, peakKiB] = planInAChild(inputPath, outputPath, 32);
    QCOMPARE(status, 0);

    QFile output(QString::fromLocal8Bit(outputPath));
    QVERIFY(output.open(QIODevice::ReadOnly));
    QVERIFY(output.readLine().endsWith(',' + kPlanHeader + '\n'));
    const QByteArray plan = ',' + amounts + ',' + kKnownRows[0].plan + '\n';
    for (int i = 0; i < rows; ++i) {
        const QByteArray line = output.readLine(2 << 20);
        QVERIFY(line.startsWith("员工" + QByteArray::number(i) + ",www"));
        QVERIFY(line.endsWith(plan));
    }
    QVERIFY(output.atEnd());

    if (TOVANIC_TEST_SANITIZED)
        QSKIP("peak memory is not the program's own under the sanitizers");
    QVERIFY2(peakKiB > 0 && peakKiB < 64 * 1024, qPrintable(QString::number(peakKiB) + " KiB"));
}

QTEST_APPLESS_MAIN(TestPayrollPipeline)
#include "tst_payroll_pipeline.moc"
