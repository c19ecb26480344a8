/*
 * Runs the tovanic-plan program as a child process and compares its exit status, standard output,
 * standard error and the files it leaves with exact expected bytes. The data functions fill tables
 * of cases; the tests mostly lay out a fresh temporary folder with a payroll and an earlier plan,
 * run the program there, and afterwards check the folder's listing as well. Runs that need an open
 * input, another user, a changed environment or a small address space go through helpers beside
 * runPlan or start a QProcess themselves. The expected plans are shared constants, so a change to
 * the program's columns or rounding shows in many tests at once. One reader thread, made before
 * the first test and joined after the last, serves the FIFO test.
 */
#include "plan_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#ifndef TOVANIC_TEST_SANITIZED
// The macro is used as a value in ordinary if statements, so it has to be defined in each build. 0
// keeps the address-space limit of runInSmallSpace and lets the out-of-memory test run; any other
// value lifts the limit and skips that test.
#define TOVANIC_TEST_SANITIZED 0
#endif

// Qt Test runs the private slots in the order of their declaration, with initTestCase before them
// and cleanupTestCase after them. A slot whose name ends in _data fills a table, and the slot of
// the same name without the ending runs once for each row of it, so the two have to agree on the
// column names and types that QFETCH asks for.
class TestPayrollCli : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void badRowsStopWithTheirPlace_data();
    void badRowsStopWithTheirPlace();
    void badArgumentsAndFiles_data();
    void badArgumentsAndFiles();
    void rowsBeforeAnErrorReachStandardOutput();
    void manyRowsComeOutInOrderUpToAnError();
    void everyBadRowIsTold_data();
    void everyBadRowIsTold();
    void aHundredMessagesAtMost();
    void checkWritesNoPlan_data();
    void checkWritesNoPlan();
    void emptyRowsAreSkipped_data();
    void emptyRowsAreSkipped();
    void quotedFieldsAreCarriedThrough();
    void byteOrderMarkAndCrlfAreRead_data();
    void byteOrderMarkAndCrlfAreRead();
    void byteOrderMarkOnRequest();
    void aByteOrderMarkIsKept_data();
    void aByteOrderMarkIsKept();
    void headersInEitherLanguageAndAnyOrder_data();
    void headersInEitherLanguageAndAnyOrder();
    void separatorsAreKept_data();
    void separatorsAreKept();
    void aSeparatorGivenIsTheOneUsed();
    void encodingsGiveTheSamePlan_data();
    void encodingsGiveTheSamePlan();
    void encodingsNamed_data();
    void encodingsNamed();
    void textInNoEncodingIsTold_data();
    void textInNoEncodingIsTold();
    void zeroAndLeadingZerosAreRead_data();
    void zeroAndLeadingZerosAreRead();
    void unseenCharactersAreEscaped_data();
    void unseenCharactersAreEscaped();
    void outputFileAndSummary();
    void outputToAFifoIsWrittenThrough();
    void outputToADeviceIsWrittenThrough();
    void outputThroughALinkReplacesItsTarget();
    void outputKeepsItsMode_data();
    void outputKeepsItsMode();
    void outputKeepsItsOwner();
    void aKilledRunLeavesNoFileBehind();
    void outputKeepsItsAttributes_data();
    void outputKeepsItsAttributes();
    void anOutThatMayNotBeWrittenIsRefused_data();
    void anOutThatMayNotBeWrittenIsRefused();
    void hardLinksStayOneFile();
    void temporaryFolderTroubleIsToldInOneLine_data();
    void temporaryFolderTroubleIsToldInOneLine();
    void optionForms_data();
    void optionForms();
    void optionErrors_data();
    void optionErrors();
    void helpAndVersion();
    void helpAndVersionThatCannotBeWritten_data();
    void helpAndVersionThatCannotBeWritten();
    void outOfMemoryIsToldAndLeavesOutAsItWas_data();
    void outOfMemoryIsToldAndLeavesOutAsItWas();
    void aWorkbookThroughAPipeStopsAtItsLimit_data();
    void aWorkbookThroughAPipeStopsAtItsLimit();
    void aWorkbookThroughAPipeWithNowhereToCopyIt();
    void anEncodingWithoutTheColumnNamesIsRefusedBeforeReading_data();
    void anEncodingWithoutTheColumnNamesIsRefusedBeforeReading();
    void anyEncodingForACheck();

  private:
    // Reads the FIFO of outputToAFifoIsWrittenThrough; its thread is started
    // before any program is, for threads started after a fork trouble
    // ThreadSanitizer.
    class FifoReader;
    // FifoReader is only declared at this point. unique_ptr allows that as long as the class is
    // complete wherever the pointer is made, reset or destroyed, so those places have to stay
    // below the definition.
    std::unique_ptr<FifoReader> fifoReader_;
};

// A thread that reads what it is given to read: a file descriptor, made
// non-blocking, until the writer is gone or, where none ever came, until
// told that none will.
class TestPayrollCli::FifoReader {
  public:
    FifoReader() : thread_([this] { run(); }) {}
    // The flag is set under the mutex, so the thread cannot miss it between testing its condition
    // and going to sleep. A thread in the middle of reading sees it on its next turn: the
    // descriptor does not block and a wait lasts about 20 ms at most, so join returns soon.
    ~FifoReader() {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // Hands over a descriptor without giving up ownership: nothing in this class closes it, so the
    // caller keeps it open until finish has returned. One descriptor is read at a time; a second
    // call belongs after the finish of the first.
    void read(int fd) {
        {
            const std::lock_guard lock(mutex_);
            fd_ = fd;
            // The results of an earlier round are cleared together with the handing over. A done_
            // left set would let the next finish return before the new descriptor had been read.
            ended_ = done_ = false;
            read_.clear();
        }
        changed_.notify_all();
    }
    // What was read, once the writer will write no more.
    QByteArray finish() {
        // Call this when the writer has ended. Setting ended_ turns a read of 0 bytes with nothing
        // read before it from "no writer has come yet" into the end; without it the thread would
        // go on waiting for a program that never opened the FIFO, and this call with it.
        std::unique_lock lock(mutex_);
        ended_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return done_; });
        return read_;
    }

  private:
    // One round of the outer loop takes a descriptor, reads it to its end and publishes the bytes.
    // The mutex is held except around the reading and waiting, so read, finish and the destructor
    // are not held up by a slow writer.
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return quit_ || fd_ >= 0; });
            if (quit_)
                return;
            // Taking the descriptor out leaves -1 behind, so the next round waits for another call
            // of read instead of starting on the same descriptor again.
            const int fd = std::exchange(fd_, -1);
            QByteArray read;
            for (;;) {
                // Both flags are copied before the lock is let go, and before the read. The order
                // matters for ended: a 0 that comes from a read begun after the writer's end is
                // final, whereas a flag looked up after the read could have been set in between,
                // and bytes written meanwhile would be lost.
                const bool ended = ended_, quit = quit_;
                lock.unlock();
                char buffer[4096];
                // On a FIFO opened without blocking, 0 means that no process has it open for
                // writing, and -1 with EAGAIN that a writer is there but has written nothing new.
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0)
                    read.append(buffer, n);
                // The reading is over on quit, on a real error, or on a 0 that can be trusted as
                // the end: one after some bytes have come, or one after the caller said that no
                // writer will follow. A 0 before the first byte is no end by itself, since the
                // program may not have opened the FIFO yet. EAGAIN and EINTR just mean another
                // try.
                const bool over = quit || (n == 0 && (!read.isEmpty() || ended)) ||
                                  (n < 0 && errno != EAGAIN && errno != EINTR);
                if (!over && n <= 0) {
                    // Waits up to 10 ms for bytes, short enough for quit_ and ended_ to be looked
                    // at again soon.
                    pollfd wait{fd, POLLIN, 0};
                    ::poll(&wait, 1, 10);
                    // poll can return at once for a FIFO whose writer has gone, so a 0 also gets a
                    // pause of 10 ms. Without it the loop would spin until finish is called.
                    if (n == 0)
                        ::usleep(10000);
                }
                lock.lock();
                if (over)
                    break;
            }
            // The bytes and done_ change under one lock, so finish, once woken, finds the complete
            // text. The same condition variable serves both directions, which is why each waiter
            // tests its own condition again.
            read_ = read;
            done_ = true;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    // -1 stands for nothing to read; run sleeps while it is negative.
    int fd_ = -1;
    // ended_ is the caller's word that no more will be written, done_ the thread's word that read_
    // is complete, and quit_ the order to return. All three are guarded by mutex_, like fd_ and
    // read_.
    bool ended_ = false, done_ = false, quit_ = false;
    QByteArray read_;
    std::thread thread_; // last, started once the rest is made
};

void TestPayrollCli::initTestCase() {
    fifoReader_ = std::make_unique<FifoReader>();
}

void TestPayrollCli::cleanupTestCase() {
    fifoReader_.reset();
}

namespace {

// Ends with its line feed, so rows can be added directly. Where the plan's columns are to follow
// on the same line, the tests take the line feed off with chopped(1).
const QByteArray kHeader = "姓名,待发薪金,剩余月份数,已发一次性奖金总和\n";
// The ten columns that the program adds after the input's own, with no line end and no comma in
// front. The tests of other separators replace its commas.
const QByteArray kPlanHeader =
    "月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,已扣税,全按月薪总税,节税";
// Plans worked by hand: 100000 over 12 months with nothing paid (the bonus
// 18000 at 540, wages 6833.33 and 4 cents at 228.33), and 5000 in one month
// (a wage in wage bracket 1, 45).
const QByteArray kPlan100000 =
    "6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08";
// A pay of 5000 in one month with the paid bonus left empty or 0: all of it is wages, so the total
// and the tax of all wages are both 45.00 and the saving is 0.00.
const QByteArray kPlan5000 = "5000.00,0,45.00,45.00,0.00,0.00,45.00,0.00,45.00,0.00";
const QByteArray kPlanNothing = "0.00,0,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00";
// What the -o target holds before a run. It resembles no plan, so a target that was replaced, cut
// short or partly written shows in the comparison.
const QByteArray kUntouched = "an earlier plan\n";
const QByteArray kTwoRows = kHeader + "张三,100000,12,0\n李四,5000,1,\n";
// Built from the constants above it. Objects of one source file are initialized in the order they
// are written, so this one has to stay below those it uses.
const QByteArray kTwoPlans = kHeader.chopped(1) + ',' + kPlanHeader + "\n张三,100000,12,0," +
                             kPlan100000 + "\n李四,5000,1,," + kPlan5000 + '\n';

// QVERIFY and QCOMPARE return from the function they stand in, here from this helper alone. A
// failed write marks the test as failed, but the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

} // namespace

void TestPayrollCli::badRowsStopWithTheirPlace_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("message");
    // No options at all: amounts are read and planned in cents, in contrast to the row with
    // --exact.
    const QStringList cents;
    const QByteArray notCents = " is not an amount (plain digits and at most two decimals)\n";

    // The amount is quoted, so its comma does not separate fields. The row keeps its four fields
    // and the fault is found in the amount, not in the field count.
    QTest::newRow("thousands comma") << kHeader + "张三,\"12,000\",12,0\n"
                                     << cents << "pay.csv:2: 待发薪金: \"12,000\"" + notCents;
    QTest::newRow("unit") << kHeader + "张三,8000元,12,0\n"
                          << cents << "pay.csv:2: 待发薪金: \"8000元\"" + notCents;
    QTest::newRow("full-width digits") << kHeader + "张三,１２,12,0\n"
                                       << cents << "pay.csv:2: 待发薪金: \"１２\"" + notCents;
    QTest::newRow("exponent") << kHeader + "张三,1e4,12,0\n"
                              << cents << "pay.csv:2: 待发薪金: \"1e4\"" + notCents;
    QTest::newRow("three decimals") << kHeader + "张三,100.001,12,0\n"
                                    << cents << "pay.csv:2: 待发薪金: \"100.001\"" + notCents;
    QTest::newRow("point without decimals") << kHeader + "张三,100.,12,0\n"
                                            << cents << "pay.csv:2: 待发薪金: \"100.\"" + notCents;
    QTest::newRow("empty pay") << kHeader + "张三,,12,0\n"
                               << cents << "pay.csv:2: 待发薪金: \"\"" + notCents;
    QTest::newRow("negative pay")
        << kHeader + "张三,-5,12,0\n"
        << cents << QByteArray("pay.csv:2: 待发薪金: \"-5\" is negative (amounts are 0 or more)\n");
    // Negative whatever its decimals; zero may have a sign, not three decimals.
    QTest::newRow("negative with three decimals")
        << kHeader + "张三,-1.234,12,0\n"
        << cents
        << QByteArray("pay.csv:2: 待发薪金: \"-1.234\" is negative (amounts are 0 or more)\n");
    QTest::newRow("signed zero with three decimals")
        << kHeader + "张三,-0.000,12,0\n"
        << cents << "pay.csv:2: 待发薪金: \"-0.000\"" + notCents;
    QTest::newRow("blank inside") << kHeader + "张三,1 000,12,0\n"
                                  << cents << "pay.csv:2: 待发薪金: \"1 000\"" + notCents;
    QTest::newRow("blank after the sign") << kHeader + "张三,- 5,12,0\n"
                                          << cents << "pay.csv:2: 待发薪金: \"- 5\"" + notCents;
    // The largest amount is 999999999999.99, so this one is a single cent above it.
    QTest::newRow("too large")
        << kHeader + "张三,1000000000000,12,0\n"
        << cents
        << QByteArray("pay.csv:2: 待发薪金: \"1000000000000\" is too large (at most "
                      "999999999999.99)\n");
    QTest::newRow("months 13")
        << kHeader + "张三,100,13,0\n"
        << cents
        << QByteArray("pay.csv:2: 剩余月份数: \"13\" is not a month count (a whole number from 1 "
                      "to 12)\n");
    // The zeros in front add nothing to the value: this is 1000000000000 again, one cent too much.
    // The message repeats the text as it stood in the file, zeros included.
    QTest::newRow("too large after zeros")
        << kHeader + "张三,0001000000000000.00,12,0\n"
        << cents
        << QByteArray("pay.csv:2: 待发薪金: \"0001000000000000.00\" is too large (at most "
                      "999999999999.99)\n");
    QTest::newRow("months 2.5")
        << kHeader + "张三,100,2.5,0\n"
        << cents
        << QByteArray("pay.csv:2: 剩余月份数: \"2.5\" is not a month count (a whole number from "
                      "1 to 12)\n");
    QTest::newRow("paid not an amount")
        << kHeader + "张三,100,12,none\n"
        << cents << "pay.csv:2: 已发一次性奖金总和: \"none\"" + notCents;
    // --exact allows more decimals but no exponent either, and its message describes the form that
    // this mode reads.
    QTest::newRow("exponent in exact mode")
        << kHeader + "张三,1e4,12,0\n"
        << QStringList{"--exact"}
        << QByteArray("pay.csv:2: 待发薪金: \"1e4\" is not an amount (plain digits, optionally a "
                      "point and decimals)\n");
    // The record of 李四 starts on line 3 and ends on line 4.
    QTest::newRow("line of a record after one spanning lines")
        << kHeader + "张三,100,12,0\n\"李\n四\",100,12,0\n王五,100,0,0\n"
        << cents
        << QByteArray("pay.csv:5: 剩余月份数: \"0\" is not a month count (a whole number from 1 "
                      "to 12)\n");
    // A line feed inside a quoted field would break the message in two. It is shown as a backslash
    // and n, so each fault stays on one line.
    QTest::newRow("line breaks shown as escapes")
        << kHeader + "张三,\"1\n2\",12,0\n"
        << cents << "pay.csv:2: 待发薪金: \"1\\n2\"" + notCents;

    QTest::newRow("no pay column")
        << QByteArray("姓名,剩余月份数\n张三,12\n") << cents
        << QByteArray("pay.csv:1: no column 待发薪金 (or pay) in the header (rows 1 to 2 looked "
                      "at)\n");
    QTest::newRow("no months column")
        << QByteArray("pay\n100\n") << cents
        << QByteArray("pay.csv:1: no column 剩余月份数 (or months) in the header (rows 1 to 2 "
                      "looked at)\n");
    // pay and 待发薪金 are two names of one column, so a header with both names it twice. The message
    // quotes the second as it is written and then gives the column's own name.
    QTest::newRow("a column named twice")
        << QByteArray("pay,months,待发薪金\n1,1,1\n") << cents
        << QByteArray(
               "pay.csv:1: 待发薪金: \"待发薪金\" names the column 待发薪金 a second time\n");
    QTest::newRow("empty input") << QByteArray() << cents
                                 << QByteArray("pay.csv:1: no header line (the input is empty)\n");

    QTest::newRow("fewer fields") << kHeader + "张三,100,12,0\n李四,100,12\n"
                                  << cents
                                  << QByteArray("pay.csv:3: 3 fields where the header has 4\n");
    // The comma at the end of the row begins a fifth field, which is empty but counts.
    QTest::newRow("more fields") << kHeader + "张三,100,12,0,\n"
                                 << cents
                                 << QByteArray("pay.csv:2: 5 fields where the header has 4\n");
    // A line with nothing on it is refused between rows, unlike a row of separators alone, which
    // emptyRowsAreSkipped expects to be passed over and counted.
    QTest::newRow("empty line between rows")
        << kHeader + "张三,100,12,0\n\n李四,100,12,0\n"
        << cents
        << QByteArray("pay.csv:3: an empty line between rows (only the last lines may be empty)\n");
    QTest::newRow("unclosed quote")
        << kHeader + "张三,100,12,0\n\"李四,100,12,0\n"
        << cents
        << QByteArray("pay.csv:3: 姓名: a quoted field has no closing quote before the end of "
                      "the input\n");
    QTest::newRow("quote inside an unquoted field")
        << kHeader + "张\"三\",100,12,0\n"
        << cents
        << QByteArray("pay.csv:2: 姓名: a quote inside a field that is not quoted, after \"张\" "
                      "(quote the field and double the quote)\n");
    QTest::newRow("text after the closing quote")
        << kHeader + "\"张\"三,100,12,0\n"
        << cents
        << QByteArray("pay.csv:2: 姓名: \"张\" is followed by text after its closing quote\n");
    QTest::newRow("carriage return alone")
        << kHeader + "张三\r,100,12,0\n"
        << cents
        << QByteArray("pay.csv:2: 姓名: a carriage return that is not followed by a line feed\n");
    // 张三 in GB 2312, as an old spreadsheet might save it.
    QTest::newRow("not UTF-8") << kHeader + "\xD5\xC5\xC8\xFD,100,12,0\n"
                               << cents
                               << QByteArray("pay.csv:2: 姓名: not UTF-8 text (byte 0xD5); name "
                                             "the file's encoding with --encoding\n");
    // The three bytes would encode U+D800, half of a surrogate pair. UTF-8 leaves surrogates out,
    // so a decoder that only looks at the pattern of the lead and following bytes would let them
    // pass.
    QTest::newRow("surrogate is not UTF-8")
        << kHeader + "张三,100,12,0\n李四,100,12,\xED\xA0\x80\n"
        << cents
        << QByteArray("pay.csv:3: 已发一次性奖金总和: not UTF-8 text (byte 0xED); name the file's "
                      "encoding with --encoding\n");
    // The name of the column is the very text that cannot be read, so the message gives its number
    // instead.
    QTest::newRow("not UTF-8 in the header")
        << QByteArray("\xFF,pay,months\n") << cents
        << QByteArray("pay.csv:1: column 1: not UTF-8 text (byte 0xFF); name the file's encoding "
                      "with --encoding\n");
}

// Each bad input stops the program with status 65 and one line naming the
// file, the line, the column and the text, and leaves the -o target as it was.
void TestPayrollCli::badRowsStopWithTheirPlace() {
    QFETCH(QByteArray, input);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, message);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("pay.csv"), input);
    writeFile(directory.filePath("plan.csv"), kUntouched);

    const PlanRun run =
        runPlan(options + QStringList{"-o", "plan.csv", "pay.csv"}, {}, directory.path());
    QCOMPARE(run.err, message);
    QCOMPARE(run.status, 65);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(readFile(directory.filePath("plan.csv")), kUntouched);
    // Hidden files are listed too, so an unfinished file left beside plan.csv would show. The
    // extra parentheses keep the commas in the braces from splitting the arguments of the macro.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"pay.csv", "plan.csv"}));
}

// The cases fall into three groups by status: 2 for a mistake in the arguments, 66 for an input
// that cannot be opened or read, and 73 for an output that cannot be made.
void TestPayrollCli::badArgumentsAndFiles_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");
    // The text before the line break is the message of getopt_long, so the hint to --help follows
    // on a line of its own. The program's own messages carry the hint at the end of the same line.
    QTest::newRow("unknown option") << QStringList{"--fast", "-o", "plan.csv", "pay.csv"} << 2
                                    << QByteArray("tovanic-plan: unrecognized option '--fast'\n"
                                                  "(see tovanic-plan --help)\n");
    QTest::newRow("-o without a name") << QStringList{"pay.csv", "-o"} << 2
                                       << QByteArray("tovanic-plan: option requires an argument -- "
                                                     "'o'\n(see tovanic-plan --help)\n");
    QTest::newRow("two input files")
        << QStringList{"-o", "plan.csv", "pay.csv", "pay.csv"} << 2
        << QByteArray(
               "tovanic-plan: more than one input file: pay.csv (see tovanic-plan --help)\n");
    // The two names are spelled differently but lead to one file, so comparing the words would not
    // find it. The test also checks that pay.csv still holds its rows.
    QTest::newRow("output is the input")
        << QStringList{"-o", "./pay.csv", "pay.csv"} << 2
        << QByteArray("tovanic-plan: the output ./pay.csv is the input file (see tovanic-plan "
                      "--help)\n");
    QTest::newRow("input cannot be opened")
        << QStringList{"-o", "plan.csv", "missing.csv"} << 66
        << QByteArray("tovanic-plan: cannot open missing.csv: No such file or directory\n");
    // A folder can be opened for reading, and the error comes with the first read. Hence "cannot
    // read" and not "cannot open", with the same status.
    QTest::newRow("input cannot be read")
        << QStringList{"-o", "plan.csv", "folder"} << 66
        << QByteArray("tovanic-plan: cannot read folder: Is a directory\n");
    QTest::newRow("output cannot be made")
        << QStringList{"-o", "missing/plan.csv", "pay.csv"} << 73
        << QByteArray("tovanic-plan: cannot create a file beside missing/plan.csv: No such file or "
                      "directory\n");
}

void TestPayrollCli::badArgumentsAndFiles() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QByteArray input = kHeader + "张三,100000,12,0\n";
    writeFile(directory.filePath("pay.csv"), input);
    writeFile(directory.filePath("plan.csv"), kUntouched);
    // The input of the case that reads a folder. It does not appear in the listing at the end,
    // which asks for files alone.
    QVERIFY(QDir(directory.path()).mkdir("folder"));

    const PlanRun run = runPlan(arguments, {}, directory.path());
    QCOMPARE(run.err, message);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(readFile(directory.filePath("plan.csv")), kUntouched);
    QCOMPARE(readFile(directory.filePath("pay.csv")), input);
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"pay.csv", "plan.csv"}));
}

void TestPayrollCli::rowsBeforeAnErrorReachStandardOutput() {
    const PlanRun run = runPlan({}, kHeader + "张三,100000,12,0\n李四,x,12,0\n");
    QCOMPARE(run.status, 65);
    QCOMPARE(run.err, QByteArray("<stdin>:3: 待发薪金: \"x\" is not an amount (plain digits and at "
                                 "most two decimals)\n"));
    QCOMPARE(run.out,
             kHeader.chopped(1) + ',' + kPlanHeader + "\n张三,100000,12,0," + kPlan100000 + '\n');
}

// Thousands of rows, planned a few thousand at a time beside the reading,
// come out in the order read; a bad row far down stops them right there.
void TestPayrollCli::manyRowsComeOutInOrderUpToAnError() {
    const int goodRows = 9000;
    QByteArray input = kHeader;
    QByteArray expected = kHeader.chopped(1) + ',' + kPlanHeader + '\n';
    for (int i = 0; i < goodRows; ++i) {
        // The name is quoted in the input, though the blank in it needs no quotes. The expected
        // output therefore drops the first and last character with mid(1, size - 2).
        const QByteArray name = "\"员工 " + QByteArray::number(i) + "\"";
        // Every third row is the dear one, from i = 0 to 8997, which makes 3000 of 9000.
        // Neighbouring rows differ in name and often in plan, so rows out of order or plans given
        // to the wrong row show up.
        const bool big = i % 3 == 0;
        input += name + (big ? ",100000,12,0\n" : ",5000,1,\n");
        expected += name.mid(1, name.size() - 2) +
                    (big ? ",100000,12,0," + kPlan100000 : ",5000,1,," + kPlan5000) + '\n';
    }
    const PlanRun planned = runPlan({}, input);
    // 3000 rows at 3279.96 (saving 1660.08) and 6000 at 45.
    QCOMPARE(planned.status, 0);
    QCOMPARE(planned.out, expected);
    // 3000 x 3279.96 = 9839880.00 and 6000 x 45.00 = 270000.00 make 10109880.00; 3000 x 1660.08 =
    // 4980240.00 is the saving. A row lost or counted twice between batches would change the sums.
    QCOMPARE(planned.err,
             "tovanic-plan: 9000 rows planned; sum of 总税 10109880.00, sum of 节税 4980240.00\n");

    const PlanRun stopped = runPlan({}, input + "末尾,100000,12,1e4\n" + input.mid(kHeader.size()));
    QCOMPARE(stopped.status, 65);
    QCOMPARE(stopped.err,
             QByteArray("<stdin>:9002: 已发一次性奖金总和: \"1e4\" is not an amount (plain "
                        "digits and at most two decimals)\n"));
    QCOMPARE(stopped.out, expected);
}

void TestPayrollCli::everyBadRowIsTold_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("to standard output") << QStringList{};
    QTest::newRow("to a file") << QStringList{"-o", "plan.csv"};
    QTest::newRow("unrounded amounts") << QStringList{"--exact"};
}

// Three bad rows, with good and empty ones between them: all three are told
// in the order of their lines, and only the row before the first reaches
// standard output.
void TestPayrollCli::everyBadRowIsTold() {
    QFETCH(QStringList, options);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("plan.csv"), kUntouched);
    writeFile(directory.filePath("pay.csv"), kHeader + "张三,100000,12,0\n"
                                                       "李四,-5,12,0\n"
                                                       "王五,5000,1,\n"
                                                       ",,,\n"
                                                       "赵六,5000,1\n"
                                                       "钱七,5000,13,0\n"
                                                       "孙八,5000,1,\n");
    const PlanRun run = runPlan(options + QStringList{"pay.csv"}, {}, directory.path());
    QCOMPARE(run.status, 65);
    const bool exact = options.contains("--exact");
    QCOMPARE(run.err, QByteArray("pay.csv:3: 待发薪金: \"-5\" is negative (amounts are 0 or more)\n"
                                 "pay.csv:6: 3 fields where the header has 4\n"
                                 "pay.csv:7: 剩余月份数: \"13\" is not a month count (a whole "
                                 "number from 1 to 12)\n"));
    if (options.contains("-o")) {
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(readFile(directory.filePath("plan.csv")), kUntouched);
    } else if (!exact) {
        QCOMPARE(run.out, kHeader.chopped(1) + ',' + kPlanHeader + "\n张三,100000,12,0," +
                              kPlan100000 + '\n');
    } else {
        // Two lines, the header and the row of 张三. The unrounded amounts are not compared here,
        // only that the output stops at the same row as in cents.
        QCOMPARE(run.out.count('\n'), 2);
    }
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"pay.csv", "plan.csv"}));
}

// 105 bad rows far apart: the first 100 are told, then how many more.
void TestPayrollCli::aHundredMessagesAtMost() {
    QByteArray input = kHeader;
    QByteArray expected;
    for (int i = 0; i < 105; ++i) {
        // Fifty good rows before each bad one spread the faults over more than 5000 lines, so the
        // count of messages has to be kept across the whole input and not begun anew along the
        // way.
        for (int k = 0; k < 50; ++k)
            input += "好,5000,1,0\n";
        input += "坏,5000,0,0\n";
        // The header, then 51 rows to each bad one: it is on line 1 + 51 (i + 1).
        if (i < 100)
            expected += "<stdin>:" + QByteArray::number(1 + 51 * (i + 1)) +
                        ": 剩余月份数: \"0\" is not a month count (a whole number from 1 to 12)\n";
    }
    expected += "tovanic-plan: and 5 more bad rows not shown (105 in all)\n";
    const PlanRun run = runPlan({"--check"}, input);
    QCOMPARE(run.status, 65);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, expected);
}

void TestPayrollCli::checkWritesNoPlan_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("clean")
        << kHeader + "张三,100000,12,0\n李四,5000,1,\n"
        << 0
        << QByteArray("tovanic-plan: 2 rows checked; sum of 总税 3324.96, sum of 节税 1660.08\n");
    QTest::newRow("two bad rows")
        << kHeader + "张三,x,12,0\n李四,5000,1,\n王五,5000,1,y\n"
        << 65
        << QByteArray("<stdin>:2: 待发薪金: \"x\" is not an amount (plain digits and at most "
                      "two decimals)\n"
                      "<stdin>:4: 已发一次性奖金总和: \"y\" is not an amount (plain digits and at "
                      "most two decimals)\n");
    QTest::newRow("bad header") << QByteArray("pay\n1\n") << 65
                                << QByteArray("<stdin>:1: no column 剩余月份数 (or months) in the "
                                              "header (rows 1 to 2 looked at)\n");
}

void TestPayrollCli::checkWritesNoPlan() {
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    // --bom asks for a byte-order mark at the start of the output. It is given here so that the
    // empty standard output proves that a check does not write even that.
    const PlanRun run = runPlan({"--check", "--bom"}, input);
    QCOMPARE(run.err, message);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
}

void TestPayrollCli::emptyRowsAreSkipped_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("skipped");
    const QByteArray rows = kHeader + "张三,100000,12,0\n";
    QTest::newRow("two at the end") << rows + "李四,5000,1,\n,,,\n,,,\n"
                                    << QByteArray("2 empty rows");
    QTest::newRow("one between, CRLF") << rows + ",,,\r\n李四,5000,1,\r\n"
                                       << QByteArray("1 empty row");
    // A row counts as empty whatever its number of fields and whether they are quoted: these two
    // have three fields where the header has four. The same number of fields with something in one
    // of them is an error in everyBadRowIsTold.
    QTest::newRow("quoted empty cells and fewer commas") << rows + "\"\",,\"\",\n,,\n李四,5000,1,\n"
                                                         << QByteArray("2 empty rows");
}

void TestPayrollCli::emptyRowsAreSkipped() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, skipped);
    const PlanRun run = runPlan({}, input);
    QCOMPARE(run.status, 0);
    // Skipped rows are counted apart and do not add to the 2 rows planned. The output below has no
    // trace of them, neither an empty line nor a plan of zeros.
    QCOMPARE(run.err, "tovanic-plan: 2 rows planned; sum of 总税 3324.96, sum of 节税 1660.08; " +
                          skipped + " skipped\n");
    QCOMPARE(run.out, kHeader.chopped(1) + ',' + kPlanHeader + "\n张三,100000,12,0," + kPlan100000 +
                          "\n李四,5000,1,," + kPlan5000 + '\n');
}

// Fields come out as they went in, quoted only where they need it.
void TestPayrollCli::quotedFieldsAreCarriedThrough() {
    // Each field tries one rule. A comma, a doubled quote or a line break keeps its quotes in the
    // output, and the CR LF inside the field stays as it is. The empty quoted name and "quoted but
    // plain" come out bare. The blanks around 5000 do not hinder reading it as an amount, yet they
    // are written back.
    const QByteArray input = "\"备注, 说明\",pay,months,\"\"\n"
                             "\"逗号, 引号 \"\"好\"\" 和\r\n换行\",100000,12,a\n"
                             "\"quoted but plain\",\" 5000 \",1,\"\"\"\"\n"
                             " blanks kept ,0,12,\n";
    const PlanRun run = runPlan({"--quiet"}, input);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, "\"备注, 说明\",pay,months,," + kPlanHeader + "\n" +
                          "\"逗号, 引号 \"\"好\"\" 和\r\n换行\",100000,12,a," + kPlan100000 + "\n" +
                          "quoted but plain, 5000 ,1,\"\"\"\"," + kPlan5000 + "\n" +
                          " blanks kept ,0,12,," + kPlanNothing + "\n");
}

void TestPayrollCli::byteOrderMarkAndCrlfAreRead_data() {
    QTest::addColumn<QByteArray>("input");
    const QByteArray plain = kHeader + "张三,100000,12,0\n李四,5000,1,\n";
    // The CR LF form is made from the LF form, so the two differ in nothing but the line ends and
    // can share one expected plan.
    QByteArray crlf = plain;
    crlf.replace("\n", "\r\n");
    QTest::newRow("LF") << plain;
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + plain;
    QTest::newRow("CRLF") << crlf;
    QTest::newRow("byte-order mark and CRLF") << "\xEF\xBB\xBF" + crlf;
    QTest::newRow("no line end at the end") << plain.chopped(1);
    // Empty lines are accepted here because nothing follows them; the same line between two rows
    // is an error in badRowsStopWithTheirPlace.
    QTest::newRow("empty last lines") << plain + "\n\n";
    QTest::newRow("empty last line, CRLF") << crlf + "\r\n";
}

void TestPayrollCli::byteOrderMarkAndCrlfAreRead() {
    QFETCH(QByteArray, input);
    const PlanRun run = runPlan({"--quiet", "-"}, input);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // The mark is kept (aByteOrderMarkIsKept), the line ends are LF.
    const QByteArray mark = input.startsWith("\xEF\xBB\xBF") ? "\xEF\xBB\xBF" : "";
    QCOMPARE(run.out, mark + kHeader.chopped(1) + ',' + kPlanHeader + "\n张三,100000,12,0," +
                          kPlan100000 + "\n李四,5000,1,," + kPlan5000 + '\n');
}

void TestPayrollCli::byteOrderMarkOnRequest() {
    // The input has a mark already and --bom asks for one. A single mark is expected, not two.
    const PlanRun run = runPlan({"--quiet", "--bom"}, "\xEF\xBB\xBFpay,months\n5000,1\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, "\xEF\xBB\xBFpay,months," + kPlanHeader + "\n5000,1," + kPlan5000 + '\n');
}

void TestPayrollCli::headersInEitherLanguageAndAnyOrder_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("row"); // 100000 to pay over 12 months, 30000 paid
    QTest::newRow("Chinese") << QByteArray("待发薪金,剩余月份数,已发一次性奖金总和")
                             << QByteArray("100000,12,30000");
    QTest::newRow("English") << QByteArray("pay,months,paid_bonus")
                             << QByteArray("100000,12,30000");
    // The names are matched without regard to capitals, and the columns are found by name, so the
    // row's values stand in another order and give the same plan.
    QTest::newRow("English in capitals, other order")
        << QByteArray("Paid_Bonus,MONTHS,Pay") << QByteArray("30000,12,100000");
    // Blanks and a tab around a name are passed over in matching but written back with the header.
    // 工号 is a column the program does not know; its 007 is carried through as text and keeps its
    // zeros.
    QTest::newRow("both, blanks around, other order")
        << QByteArray(" 剩余月份数 ,工号,paid_bonus,\t待发薪金")
        << QByteArray("12,007,30000,100000");
}

void TestPayrollCli::headersInEitherLanguageAndAnyOrder() {
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, row);
    const PlanRun run = runPlan({"--quiet"}, header + '\n' + row + '\n');
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // Wages of 7999.94 (344.994, 344.99), the bonus 4000.72 at 10% on top of
    // the 30000 paid (3295.072 - 2895, 400.07).
    QCOMPARE(run.out,
             header + ',' + kPlanHeader + '\n' + row +
                 ",7999.94,0,344.99,344.99,4000.72,400.07,4539.95,2895.00,4940.04,400.09\n");
}

void TestPayrollCli::separatorsAreKept_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("separator");
    // In the first two rows the program has to find the separator in the input by itself; in the
    // rest it is told.
    QTest::newRow("semicolon, found") << QStringList{} << QByteArray(";");
    QTest::newRow("tab, found") << QStringList{} << QByteArray("\t");
    QTest::newRow("comma given") << QStringList{"-d", ","} << QByteArray(",");
    QTest::newRow("semicolon given") << QStringList{"--delimiter=;"} << QByteArray(";");
    QTest::newRow("bar given") << QStringList{"-d|"} << QByteArray("|");
    QTest::newRow("tab given as tab") << QStringList{"-d", "tab"} << QByteArray("\t");
    // In the source this is an escaped backslash, so the program receives two characters, a
    // backslash and a t. The next row passes a real tab.
    QTest::newRow("tab given as backslash t")
        << QStringList{"--delimiter", "\\t"} << QByteArray("\t");
    QTest::newRow("tab given as itself") << QStringList{"-d", "\t"} << QByteArray("\t");
}

// The same payroll with each separator: the rows come out with it, a field
// quoted where it holds that separator and only there.
void TestPayrollCli::separatorsAreKept() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, separator);
    // Joins fields that already have the quotes they need. A whole group of columns, such as the
    // plan's, may be passed as one field if its own separators have been replaced before.
    const auto joined = [&](const QList<QByteArray> &fields) {
        return fields.join(separator) + '\n';
    };
    // A character that separates fields in other rows of the table but not in this one. The field
    // that holds it has to come out without quotes, while the field with the separator in use
    // keeps them.
    const QByteArray other = separator == "," ? ";" : ",";
    const QByteArray input = joined({"姓名", "待发薪金", "剩余月份数", "备注"}) +
                             joined({"张三", "100000", "12", "\"a" + separator + "b\""}) +
                             joined({"李四", "5000", "1", "c" + other + "d"});
    // Copies, since replace changes the array it is called on. The amounts contain no commas of
    // their own, so each comma replaced is a separator.
    QByteArray plan100000 = kPlan100000, plan5000 = kPlan5000, planHeader = kPlanHeader;
    plan100000.replace(",", separator);
    plan5000.replace(",", separator);
    planHeader.replace(",", separator);
    const QByteArray expected =
        joined({"姓名", "待发薪金", "剩余月份数", "备注", planHeader}) +
        joined({"张三", "100000", "12", "\"a" + separator + "b\"", plan100000}) +
        joined({"李四", "5000", "1", "c" + other + "d", plan5000});
    const PlanRun run = runPlan(options + QStringList{"-q"}, input);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, expected);
}

void TestPayrollCli::aSeparatorGivenIsTheOneUsed() {
    // With the comma given, "pay;months" is one column name, and no pay column is found. A
    // separator found from the input would have made this run succeed, so the option has to switch
    // the finding off.
    const PlanRun comma = runPlan({"-d", ","}, "pay;months\n5000;1\n");
    QCOMPARE(comma.status, 65);
    QCOMPARE(comma.err, QByteArray("<stdin>:1: no column 待发薪金 (or pay) in the header (rows 1 "
                                   "to 2 looked at)\n"));
    // The bar is accepted with -d but not found without it, so the whole line is one name again.
    const PlanRun bar = runPlan({}, "pay|months\n5000|1\n");
    QCOMPARE(bar.status, 65);
    QCOMPARE(bar.err, QByteArray("<stdin>:1: no column 待发薪金 (or pay) in the header (rows 1 to "
                                 "2 looked at)\n"));
    // A separator is one character, or a tab by name. Two characters are a usage error, told with
    // status 2 and the list of those allowed.
    const PlanRun unknown = runPlan({"-d", "::"}, "pay,months\n5000,1\n");
    QCOMPARE(unknown.status, 2);
    QCOMPARE(unknown.err, QByteArray("tovanic-plan: unknown separator \"::\" (, ; tab |) (see "
                                     "tovanic-plan --help)\n"));
}

namespace {

// UTF-8 text in another encoding, as iconv converts it; "(no such encoding)"
// or "(cannot convert)" when it cannot.
QByteArray encoded(const QByteArray &text, const char *to, const char *from = "UTF-8") {
    // iconv_open takes the target first and the source second, the same order as this function's
    // parameters. Failure is the value -1 cast to the handle's type, not a null pointer.
    const iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "(no such encoding)";
    // Four bytes out for each byte in are more than the conversions here need: a one-byte ASCII
    // character becomes two bytes in UTF-16, and the three UTF-8 bytes of 㐀 become four in
    // GB18030. The 16 bytes more leave room for a very short text.
    QByteArray out(text.size() * 4 + 16, '\0');
    // iconv declares its input as a pointer to non-const characters though it does not change
    // them, hence the cast.
    char *in = const_cast<char *>(text.constData());
    std::size_t inLeft = static_cast<std::size_t>(text.size());
    char *at = out.data();
    std::size_t outLeft = static_cast<std::size_t>(out.size());
    // iconv moves the pointers and counts down what is left on both sides. Its result is the
    // number of characters converted in a way that cannot be undone, so only -1 is an error.
    const std::size_t result = ::iconv(cd, &in, &inLeft, &at, &outLeft);
    ::iconv_close(cd);
    if (result == static_cast<std::size_t>(-1))
        return "(cannot convert)";
    // outLeft is the room not used; what remains after taking it off is the length written.
    // Without this the zero bytes of the buffer would end up in the expected text.
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

// The payroll of two rows and its plan, worked out by hand, with `separator`.
QByteArray payroll(const QByteArray &separator) {
    // A copy of the constant, for replace works in place.
    QByteArray text = kTwoRows;
    return text.replace(",", separator);
}
QByteArray payrollPlan(const QByteArray &separator) {
    QByteArray text = kTwoPlans;
    return text.replace(",", separator);
}

} // namespace

void TestPayrollCli::encodingsGiveTheSamePlan_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("utf8"); // the plan in UTF-8
    const QByteArray comma = ",", tab = "\t";
    // GB18030 contains GBK with the same bytes, so input of this kind is answered in GB18030. For
    // these characters the two encodings give the same plan.
    QTest::newRow("GBK, found") << encoded(payroll(comma), "GBK")
                                << encoded(payrollPlan(comma), "GB18030") << payrollPlan(comma);
    // 㐀 is U+3400, which GBK does not have and GB18030 writes in four bytes. It has to pass
    // through both the finding of the encoding and the writing.
    QTest::newRow("GB18030, found, with a name beyond GBK")
        << encoded(payroll(comma).replace("李四", "李㐀"), "GB18030")
        << encoded(payrollPlan(comma).replace("李四", "李㐀"), "GB18030")
        << payrollPlan(comma).replace("李四", "李㐀");
    // The names UTF-16LE and UTF-16BE make iconv write no byte-order mark, so the mark is put in
    // front by hand: FF FE for little-endian, FE FF for big-endian.
    QTest::newRow("UTF-16LE with a mark and tabs, as a spreadsheet saves it")
        << "\xFF\xFE" + encoded(payroll(tab), "UTF-16LE")
        << "\xFF\xFE" + encoded(payrollPlan(tab), "UTF-16LE") << payrollPlan(tab);
    // Big-endian input is answered in little-endian: the expected output starts with FF FE and is
    // encoded as UTF-16LE.
    QTest::newRow("UTF-16BE with a mark")
        << "\xFE\xFF" + encoded(payroll(comma), "UTF-16BE")
        << "\xFF\xFE" + encoded(payrollPlan(comma), "UTF-16LE") << payrollPlan(comma);
    QTest::newRow("UTF-8 with a mark") << "\xEF\xBB\xBF" + payroll(comma)
                                       << "\xEF\xBB\xBF" + payrollPlan(comma) << payrollPlan(comma);
}

// Each encoding of the same payroll gives its plan, written in the input's
// encoding; read back as UTF-8 it is the plan of the UTF-8 file.
void TestPayrollCli::encodingsGiveTheSamePlan() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, utf8);
    // encoded returns a text in parentheses when iconv does not know an encoding or cannot
    // convert. No payroll starts with a parenthesis, so the failure is told here and not as a
    // puzzling message from the program.
    QVERIFY(!input.startsWith('('));
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("pay.csv"), input);
    const PlanRun run = runPlan({"-o", "plan.csv", "pay.csv"}, {}, directory.path());
    QCOMPARE(
        run.err,
        QByteArray("tovanic-plan: 2 rows planned; sum of 总税 3324.96, sum of 节税 1660.08\n"));
    QCOMPARE(run.status, 0);
    const QByteArray written = readFile(directory.filePath("plan.csv"));
    QCOMPARE(written, output);

    // The second run takes the same bytes through standard input and names UTF-8 for the output.
    // Naming it also drops the mark, which is why the utf8 column has none even where the input
    // starts with one.
    const PlanRun asUtf8 = runPlan({"-q", "--output-encoding=UTF-8", "-"}, input);
    QCOMPARE(asUtf8.status, 0);
    QCOMPARE(asUtf8.out, utf8);
}

void TestPayrollCli::encodingsNamed_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    const QByteArray comma = ",";
    QTest::newRow("UTF-8 in, GB18030 out")
        << QStringList{"--output-encoding", "GB18030"} << payroll(comma)
        << encoded(payrollPlan(comma), "GB18030");
    // UTF-16 without a byte order in its name comes out little-endian and with a mark, though
    // --bom is not given. GB18030 in the next row gets its mark only because the option asks for
    // it.
    QTest::newRow("UTF-8 in, UTF-16 out")
        << QStringList{"--output-encoding=UTF-16"} << payroll(comma)
        << "\xFF\xFE" + encoded(payrollPlan(comma), "UTF-16LE");
    // GB18030's mark is 84 31 95 33.
    QTest::newRow("GBK named, GB18030 out with its mark")
        << QStringList{"--encoding", "GBK", "--output-encoding", "GB18030", "--bom"}
        << encoded(payroll(comma), "GBK")
        << "\x84\x31\x95\x33" + encoded(payrollPlan(comma), "GB18030");
    // Big5 is never guessed: as UTF-8 or GB18030 these bytes are another text.
    QTest::newRow("Big5 named") << QStringList{"--encoding=BIG5", "--output-encoding=UTF-8"}
                                << encoded("pay,months,名\n5000,1,王\n", "BIG5")
                                << "pay,months,名," + kPlanHeader + "\n5000,1,王," + kPlan5000 +
                                       '\n';
}

void TestPayrollCli::encodingsNamed() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QVERIFY(!input.startsWith('('));
    const PlanRun run = runPlan(options + QStringList{"-q"}, input);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, output);
}

void TestPayrollCli::aByteOrderMarkIsKept_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    const QByteArray mark = "\xEF\xBB\xBF";
    const QByteArray input = "pay,months\n5000,1\n";
    const QByteArray plan = "pay,months," + kPlanHeader + "\n5000,1," + kPlan5000 + '\n';
    QTest::newRow("UTF-8 found from its mark") << QStringList{} << mark + input << mark + plan;
    QTest::newRow("UTF-8 without a mark") << QStringList{} << input << plan;
    // The encoding's name is accepted in small letters and without the hyphen, and naming the
    // input's encoding does not lose its mark.
    QTest::newRow("UTF-8 named, with a mark")
        << QStringList{"--encoding=utf8"} << mark + input << mark + plan;
    QTest::newRow("a mark, the output's encoding named")
        << QStringList{"--output-encoding", "UTF-8"} << mark + input << plan;
    // 84 31 95 33 would be GB18030's mark.
    QTest::newRow("a mark, GB18030 named for the output")
        << QStringList{"--output-encoding", "GB18030"} << mark + input << encoded(plan, "GB18030");
}

// A UTF-8 input that starts with a byte-order mark, as spreadsheets save
// UTF-8 CSV, gives an output that starts with one, in its encoding; an
// output encoding named takes the mark only with --bom.
void TestPayrollCli::aByteOrderMarkIsKept() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    // Here the expected output is what encoded made, so the check for a failed conversion is on it
    // and not on the input.
    QVERIFY(!output.startsWith('('));
    const PlanRun run = runPlan(options + QStringList{"-q"}, input);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, output);
}

void TestPayrollCli::textInNoEncodingIsTold_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");
    const QByteArray suggestion = "; name the file's encoding with --encoding\n";
    // The byte 0xFF begins no character in UTF-8 or in GB18030, so neither can be found. The
    // message speaks of UTF-8 and can name the column.
    QTest::newRow("neither UTF-8 nor GB18030")
        << QStringList{} << QByteArray("pay,months,name\n5000,1,a\n5000,1,\xFF\n") << 65
        << "<stdin>:3: name: not UTF-8 text (byte 0xFF)" + suggestion;
    QTest::newRow("not the encoding named")
        << QStringList{"--encoding", "GBK"}
        << QByteArray("pay,months,name\n5000,1,a\n5000,1,b\n5000,1,\xFF\n") << 65
        << "<stdin>:4: not GBK text (byte 0xFF)" + suggestion;
    QTest::newRow("UTF-16 cut inside a character")
        << QStringList{} << "\xFF\xFE" + encoded("pay,months\n5000,1\n", "UTF-16LE") + "x" << 65
        << "<stdin>:3: not UTF-16LE text (byte 0x78)" + suggestion;
    // A name that iconv does not know is a mistake in the arguments, hence status 2 and a message
    // without a line, although the input itself is good.
    QTest::newRow("unknown encoding")
        << QStringList{"--encoding=NO-SUCH-CODE"} << QByteArray("pay,months\n5000,1\n") << 2
        << QByteArray(
               "tovanic-plan: unknown encoding \"NO-SUCH-CODE\" (see tovanic-plan --help)\n");
}

void TestPayrollCli::textInNoEncodingIsTold() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    const PlanRun run = runPlan(options + QStringList{"-q"}, input);
    QCOMPARE(run.err, message);
    QCOMPARE(run.status, status);
}

void TestPayrollCli::zeroAndLeadingZerosAreRead_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("plan");
    // A minus sign is refused on amounts below zero, not on zero itself. The row is written back
    // with the sign as it was given.
    QTest::newRow("-0") << QStringList{} << QByteArray("-0,12") << kPlanNothing;
    QTest::newRow("-0.00 with blanks") << QStringList{} << QByteArray(" -0.00 ,12") << kPlanNothing;
    // With --exact the plan's amounts are not padded to two decimals, so a plan of nothing is ten
    // bare zeros and not 0.00.
    QTest::newRow("-000.0 unrounded")
        << QStringList{"--exact"} << QByteArray("-000.0,12") << QByteArray("0,0,0,0,0,0,0,0,0,0");
    // The count is read by its value, whatever the number of zeros in front: 0012 is 12, within 1
    // to 12, and comes out as 0012.
    QTest::newRow("months 0012") << QStringList{} << QByteArray("100000,0012") << kPlan100000;
    QTest::newRow("months 00012") << QStringList{} << QByteArray("100000,00012") << kPlan100000;
    QTest::newRow("months 0000001") << QStringList{} << QByteArray("5000,0000001") << kPlan5000;
}

void TestPayrollCli::zeroAndLeadingZerosAreRead() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, plan);
    // This header has no column for the paid bonus. It may be left out, and the plans are those of
    // a paid bonus of 0.
    const PlanRun run = runPlan(options + QStringList{"-q"}, "pay,months\n" + row + '\n');
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, "pay,months," + kPlanHeader + '\n' + row + ',' + plan + '\n');
}

void TestPayrollCli::unseenCharactersAreEscaped_data() {
    QTest::addColumn<QByteArray>("months");
    QTest::addColumn<QByteArray>("shown");
    // The literal is split because a hex escape takes in all the hex digits that follow it:
    // written in one piece, \xA012 would be read as a single number too large for a character.
    QTest::newRow("no-break space") << QByteArray("\xC2\xA0"
                                                  "12")
                                    << QByteArray("\\u00A012");
    QTest::newRow("ideographic space") << QByteArray("12\xE3\x80\x80") << QByteArray("12\\u3000");
    QTest::newRow("zero-width space") << QByteArray("1\xE2\x80\x8B"
                                                    "2")
                                      << QByteArray("1\\u200B2");
    QTest::newRow("control byte") << QByteArray("\x01"
                                                "12")
                                  << QByteArray("\\x0112");
    // The bytes C2 85 are the UTF-8 form of U+0085, which is shown by its number in Unicode and
    // not by its two bytes.
    QTest::newRow("C1 control") << QByteArray("\xC2\x85"
                                              "12")
                                << QByteArray("\\u008512");
    // Characters that can be seen stay as they are, even where they are not ASCII, so the message
    // shows what the user wrote.
    QTest::newRow("Chinese digits kept") << QByteArray("十二") << QByteArray("十二");
}

void TestPayrollCli::unseenCharactersAreEscaped() {
    QFETCH(QByteArray, months);
    QFETCH(QByteArray, shown);
    // Shown as it is, a no-break space before 12 would make the message seem to refuse a plain 12.
    // The escape shows what is wrong with the field.
    const PlanRun run = runPlan({}, "pay,months\n5000," + months + '\n');
    QCOMPARE(run.status, 65);
    QCOMPARE(run.err, "<stdin>:2: months: \"" + shown +
                          "\" is not a month count (a whole number from 1 to 12)\n");
}

void TestPayrollCli::outputFileAndSummary() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("pay.csv"), kHeader + "张三,100000,12,0\n李四,5000,1,\n");
    writeFile(directory.filePath("plan.csv"), kUntouched);
    // The file name comes before the option, and the option is in its long form with the value
    // joined.
    const PlanRun run = runPlan({"pay.csv", "--output=plan.csv"}, {}, directory.path());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(
        run.err,
        QByteArray("tovanic-plan: 2 rows planned; sum of 总税 3324.96, sum of 节税 1660.08\n"));
    QCOMPARE(readFile(directory.filePath("plan.csv")), kHeader.chopped(1) + ',' + kPlanHeader +
                                                           "\n张三,100000,12,0," + kPlan100000 +
                                                           "\n李四,5000,1,," + kPlan5000 + '\n');
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"pay.csv", "plan.csv"}));

    // The summary says "1 row" and not "1 rows"; both forms are compared, here and above.
    const PlanRun one = runPlan({}, "pay,months\n5000,1\n");
    QCOMPARE(one.err,
             QByteArray("tovanic-plan: 1 row planned; sum of 总税 45.00, sum of 节税 0.00\n"));
    // Without rounding, twelve wages of 6833.333... are taxed 2740 and the bonus 540, 3280 in all,
    // against 4940 for all wages: 1660 saved. In cents the same payroll gives 3279.96 and 1660.08,
    // so the two modes cannot be mistaken for each other.
    const PlanRun exact = runPlan({"--exact"}, "pay,months\n100000,12\n");
    QCOMPARE(exact.err,
             QByteArray("tovanic-plan: 1 row planned; sum of 总税 3280, sum of 节税 1660\n"));
    const PlanRun quiet = runPlan({"-q"}, "pay,months\n5000,1\n");
    QCOMPARE(quiet.err, QByteArray());
}

// A FIFO named by -o is written to, not replaced by a file.
void TestPayrollCli::outputToAFifoIsWrittenThrough() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QByteArray fifo = QFile::encodeName(directory.filePath("plan.fifo"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // Open for reading before the program starts, so that neither waits for
    // the other; the thread reads until the writer is gone, or until the
    // program ends without having written.
    const int fd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QProcess process;
    process.setWorkingDirectory(directory.path());
    // The program is started here and not through runPlan, since the FIFO has to be read while the
    // program runs.
    process.start(QStringLiteral(TOVANIC_PLAN_PROGRAM), {"-q", "-o", "plan.fifo"});
    QVERIFY(process.waitForStarted(10000));
    // The thread reads while this one waits for the program. If nobody read, a program that found
    // the FIFO full would wait in its write and would not end.
    fifoReader_->read(fd);
    process.write(kTwoRows);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60000);
    // finish has its place between the program's end and the close: after the end a read of 0
    // bytes is final, and the thread may use the descriptor until finish returns. It also stands
    // before the check of finished, so a failing test does not leave the thread reading a closed
    // descriptor.
    const QByteArray read = fifoReader_->finish();
    ::close(fd);
    QVERIFY(finished);
    PlanRun run;
    run.err = process.readAllStandardError();
    // A program ended by a signal has no exit code. -1 cannot be mistaken for one, since exit
    // codes run from 0 to 255.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(read, kTwoPlans);
    // lstat looks at what stands under the name itself. It has to be a FIFO still, not a file put
    // in its place.
    struct stat after {};
    QCOMPARE(::lstat(fifo.constData(), &after), 0);
    QVERIFY(S_ISFIFO(after.st_mode));
    // QDir leaves FIFOs out unless QDir::System is asked for. With it the list holds whatever is
    // in the folder, so a file made beside the FIFO would show.
    QCOMPARE(QDir(directory.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"plan.fifo"});
}

void TestPayrollCli::outputToADeviceIsWrittenThrough() {
    struct stat before {};
    QCOMPARE(::stat("/dev/null", &before), 0);
    QVERIFY(S_ISCHR(before.st_mode));
    const PlanRun run = runPlan({"-o", "/dev/null"}, kTwoRows);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(
        run.err,
        QByteArray("tovanic-plan: 2 rows planned; sum of 总税 3324.96, sum of 节税 1660.08\n"));
    struct stat after {};
    QCOMPARE(::stat("/dev/null", &after), 0);
    QVERIFY(S_ISCHR(after.st_mode));
    // The same inode and device number show that /dev/null is the very node it was. This matters
    // most when the tests run as root, who could replace it.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
}

// -o through a link, itself relative, to a link in another folder: the last
// file is replaced, both links stay links.
void TestPayrollCli::outputThroughALinkReplacesItsTarget() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(QDir(directory.path()).mkdir("kept"));
    writeFile(directory.filePath("kept/plan.csv"), kUntouched);
    // A relative link leads on from its own folder, so this one means kept/plan.csv. Taken from
    // the working folder, plan.csv would be the first link again and the chain a loop.
    QCOMPARE(::symlink("plan.csv", QFile::encodeName(directory.filePath("kept/latest.csv"))), 0);
    // The chain is plan.csv to kept/latest.csv to kept/plan.csv. The new file therefore belongs in
    // kept, and that folder is the one whose listing is checked for leftovers.
    QCOMPARE(::symlink("kept/latest.csv", QFile::encodeName(directory.filePath("plan.csv"))), 0);
    writeFile(directory.filePath("pay.csv"), kTwoRows);
    const PlanRun run = runPlan({"-q", "-o", "plan.csv", "pay.csv"}, {}, directory.path());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QVERIFY(QFileInfo(directory.filePath("plan.csv")).isSymLink());
    QVERIFY(QFileInfo(directory.filePath("kept/latest.csv")).isSymLink());
    QCOMPARE(readFile(directory.filePath("kept/plan.csv")), kTwoPlans);
    QCOMPARE(QDir(directory.filePath("kept")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"latest.csv", "plan.csv"}));
}

void TestPayrollCli::outputKeepsItsMode_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("owner and group may read") << 0640 << 0640;
    QTest::newRow("others only") << 0604 << 0604;
    // The bits that let a program run as the file's owner or group are not carried over to the new
    // content; the other permissions are. The numbers are octal: 04755 becomes 0755.
    QTest::newRow("set-user-id dropped") << 04755 << 0755;
    QTest::newRow("set-group-id dropped") << 02770 << 0770;
}

void TestPayrollCli::outputKeepsItsMode() {
    QFETCH(int, before);
    QFETCH(int, after);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("pay.csv"), kTwoRows);
    writeFile(directory.filePath("plan.csv"), kUntouched);
    const QByteArray plan = QFile::encodeName(directory.filePath("plan.csv"));
    // chmod sets exactly these bits. The mode a file is created with would have the process's
    // umask taken off first.
    QCOMPARE(::chmod(plan.constData(), static_cast<mode_t>(before)), 0);
    const PlanRun run = runPlan({"-q", "-o", "plan.csv", "pay.csv"}, {}, directory.path());
    QCOMPARE(run.status, 0);
    QCOMPARE(readFile(directory.filePath("plan.csv")), kTwoPlans);
    struct stat kept {};
    QCOMPARE(::stat(plan.constData(), &kept), 0);
    // The mask 07777 keeps the permissions and the set-user-id, set-group-id and sticky bits and
    // drops the file type, which st_mode holds as well.
    QCOMPARE(static_cast<int>(kept.st_mode & 07777), after);
}

void TestPayrollCli::outputKeepsItsOwner() {
    if (::geteuid() != 0)
        QSKIP("only root may give a file to another owner");
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("pay.csv"), kTwoRows);
    writeFile(directory.filePath("plan.csv"), kUntouched);
    const QByteArray plan = QFile::encodeName(directory.filePath("plan.csv"));
    // The numbers need no accounts behind them; chown takes any. They differ from each other, so a
    // user and group swapped would show, and from root's 0, which a newly made file would have.
    QCOMPARE(::chown(plan.constData(), 4321, 8765), 0);
    const PlanRun run = runPlan({"-q", "-o", "plan.csv", "pay.csv"}, {}, directory.path());
    QCOMPARE(run.status, 0);
    struct stat kept {};
    QCOMPARE(::stat(plan.constData(), &kept), 0);
    QCOMPARE(kept.st_uid, uid_t{4321});
    QCOMPARE(kept.st_gid, gid_t{8765});
}

// Killed outright while it reads a pipe that is kept open, the program
// leaves the folder of -o as it was.
void TestPayrollCli::aKilledRunLeavesNoFileBehind() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // O_TMPFILE makes a file without a name in a folder. Such a file goes when its last descriptor
    // is closed, even by SIGKILL. Where the file system cannot make one, a killed program has no
    // way to clear up after itself, and the test is skipped.
    const int probe = ::open(QFile::encodeName(directory.path()).constData(),
                             O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0)
        QSKIP("the file system of the test's folder makes no unnamed files");
    ::close(probe);
    writeFile(directory.filePath("plan.csv"), kUntouched);

    QProcess process;
    process.setWorkingDirectory(directory.path());
    process.start(QStringLiteral(TOVANIC_PLAN_PROGRAM), {"-o", "plan.csv"});
    QVERIFY(process.waitForStarted(10000));
    QByteArray rows = kHeader;
    // Each row is 19 bytes long, 380000 in all. That is more than the 64 KiB that a Linux pipe
    // holds by default, so the rows can only go through if the program is reading them.
    for (int i = 0; i < 20000; ++i)
        rows += "张三,100000,12,0\n";
    process.write(rows);
    QVERIFY(process.waitForBytesWritten(30000));
    QTest::qWait(300); // the rows read and planned, the pipe still open
    // The program has to be waiting for more input at the moment it is killed. Had it ended by
    // itself, the checks below would say nothing about a killed run.
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    QVERIFY(process.waitForFinished(10000));
    // QProcess reports an end by a signal as CrashExit, so this shows that the kill ended the run
    // and not an error of the program's own.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(readFile(directory.filePath("plan.csv")), kUntouched);
    QCOMPARE(QDir(directory.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"plan.csv"});
}

namespace {

// The user that the tests run tovanic-plan as, when they run as root, where
// root may do what others may not: nobody.
constexpr uid_t kNobody = 65534;

// How tovanic-plan is run: in `directory`, with `environment` (NAME=VALUE)
// added, as nobody where asked, after `wrapper` (a command and its
// arguments) where given. Its standard input is left open and unwritten, so
// that a program that reads it does not end.
struct RunIn {
    QString directory;
    QStringList environment = {};
    bool asNobody = false;
    QStringList wrapper = {};
};

// A program that does not start, or has to be killed after 15 s, gives a PlanRun that was never
// filled in. The comparisons in the calling test then fail on it, and the warning says why.
PlanRun runWithInputOpen(const QStringList &arguments, const RunIn &how) {
    QProcess process;
    process.setWorkingDirectory(how.directory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The name is the part before the first equals sign and the value all of the rest, so a value
    // may contain equals signs: TMPDIR=/x/a=b sets TMPDIR to /x/a=b. A variable that is already
    // there is replaced.
    for (const QString &setting : how.environment)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    process.setProcessEnvironment(environment);
    if (how.asNobody)
        process.setChildProcessModifier([] {
            // This runs in the child between fork and exec. The order matters: after setuid the
            // process is no longer root and may not change its groups, so it would keep root's.
            // _exit ends the child without running the exit handlers it has inherited from the
            // test.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(126);
        });
    const QString program = QStringLiteral(TOVANIC_PLAN_PROGRAM);
    // The wrapper's first word is the command; its other words come next, then the program and its
    // arguments. The wrapper is expected to end by running the words that follow its own.
    if (how.wrapper.isEmpty())
        process.start(program, arguments);
    else
        process.start(how.wrapper.first(), how.wrapper.mid(1) + QStringList{program} + arguments);
    PlanRun run;
    if (!process.waitForStarted(10000))
        return run;
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(5000);
        qWarning("tovanic-plan did not finish within 15 s: it read its standard input?");
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// Whether the test runs as root and nobody can run tovanic-plan where it
// was built.
bool nobodyCanRun() {
    // Without root the question does not arise, and the callers test for root themselves.
    if (::geteuid() != 0)
        return false;
    // The program is tried once, and the answer is kept for later calls. The folder it was built
    // in may be closed to other users, such as a build in root's home, and then nobody cannot
    // start it.
    static const bool can =
        runWithInputOpen({"--version"}, {QDir::tempPath(), {}, true}).status == 0;
    return can;
}

// The extended attributes of the file at `path` that tovanic-plan is to
// copy: the user's and the system's (ACLs), not the security labels, which
// are the system's to give.
QMap<QByteArray, QByteArray> attributesOf(const QString &path) {
    const QByteArray file = QFile::encodeName(path);
    QMap<QByteArray, QByteArray> attributes;
    QByteArray names(4096, '\0');
    // listxattr fills the buffer with names that each end in a zero byte, and returns the length
    // or -1. A failure is treated as no names. The split leaves an empty piece after the last zero
    // byte, which the test of the prefixes passes over.
    const ssize_t size = ::listxattr(file.constData(), names.data(), names.size());
    for (const QByteArray &name : names.left(size > 0 ? size : 0).split('\0')) {
        if (!name.startsWith("user.") && !name.startsWith("system."))
            continue;
        QByteArray value(4096, '\0');
        // A value longer than the buffer makes getxattr fail. It is then recorded as
        // "(unreadable)", so the attribute is not silently left out of the comparison.
        const ssize_t got = ::getxattr(file.constData(), name.constData(), value.data(), 4096);
        attributes.insert(name, got >= 0 ? value.left(got) : "(unreadable)");
    }
    return attributes;
}

// An ACL as Linux keeps it in system.posix_acl_access: the version, 2, then
// each entry's tag, permissions and user or group (none: 0xFFFFFFFF),
// little-endian, in the order of their tags.
struct AclEntry {
    quint16 tag;
    quint16 permissions;
    quint32 id;
};
// The tags rise in the order the entries have to be in: owner, named user, owning group, mask,
// others.
constexpr quint16 kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclMask = 0x10,
                  kAclOther = 0x20;
// The id of an entry that names no user or group of its own.
constexpr quint32 kAclNoId = 0xFFFFFFFF;

// Builds the bytes one by one, lowest first, so the result does not depend on the machine's byte
// order or on the padding of AclEntry. The version gives 02 00 00 00; read and write for user
// 65534 give 02 00 06 00 FE FF 00 00.
QByteArray aclValue(std::initializer_list<AclEntry> entries) {
    QByteArray value;
    const auto put = [&value](quint32 number, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value += static_cast<char>((number >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const AclEntry &entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return value;
}

// -1 for a file that cannot be looked at, which equals no mode and so fails the comparison.
int modeOf(const QString &path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

} // namespace

void TestPayrollCli::outputKeepsItsAttributes_data() {
    QTest::addColumn<bool>("acl");
    QTest::newRow("a comment") << false;
    QTest::newRow("a comment and an ACL that lets one more user write") << true;
}

// A replaced OUT keeps its extended attributes and its ACL. The ACL is the
// one that setfacl -m u:65534:rw gives a file of mode 0640: user::rw-,
// user:65534:rw-, group::r--, mask::rw-, other::---; the mode then shows
// 0660, the mask in the group's bits, while the group itself may only read.
void TestPayrollCli::outputKeepsItsAttributes() {
    QFETCH(bool, acl);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("pay.csv"), kTwoRows);
    writeFile(directory.filePath("plan.csv"), kUntouched);
    const QString planPath = directory.filePath("plan.csv");
    const QByteArray plan = QFile::encodeName(planPath);
    // The mode is set before the ACL. On a file with an ACL, chmod changes the mask entry, and the
    // value compared later would no longer be the one set.
    QCOMPARE(::chmod(plan.constData(), 0640), 0);
    const QByteArray comment = "十二月的工资，勿删";
    if (::setxattr(plan.constData(), "user.comment", comment.constData(), comment.size(), 0) != 0)
        QSKIP(qPrintable("the file system of the test's folder keeps no extended attributes: " +
                         QString::fromLocal8Bit(std::strerror(errno))));
    QMap<QByteArray, QByteArray> attributes{{"user.comment", comment}};
    int mode = 0640;
    if (acl) {
        // The permissions are the usual digits: 6 is read and write, 4 is read, 0 is nothing.
        const QByteArray value = aclValue({{kAclUserObj, 6, kAclNoId},
                                           {kAclUser, 6, 65534},
                                           {kAclGroupObj, 4, kAclNoId},
                                           {kAclMask, 6, kAclNoId},
                                           {kAclOther, 0, kAclNoId}});
        if (::setxattr(plan.constData(), "system.posix_acl_access", value.constData(), value.size(),
                       0) != 0)
            QSKIP(qPrintable("the file system of the test's folder keeps no ACLs: " +
                             QString::fromLocal8Bit(std::strerror(errno))));
        attributes.insert("system.posix_acl_access", value);
        mode = 0660;
    }
    // The file is checked before the run too. If the file system had changed the mode or
    // attributes on setting them, the test would stop here and not blame the program.
    QCOMPARE(modeOf(planPath), mode);
    QCOMPARE(attributesOf(planPath), attributes);

    const PlanRun run = runPlan({"-q", "-o", "plan.csv", "pay.csv"}, {}, directory.path());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(readFile(planPath), kTwoPlans);
    // The whole map is compared, so an attribute that is lost, changed or added fails the test.
    QCOMPARE(attributesOf(planPath), attributes);
    QCOMPARE(modeOf(planPath), mode);
}

void TestPayrollCli::anOutThatMayNotBeWrittenIsRefused_data() {
    QTest::addColumn<bool>("othersFile");
    QTest::addColumn<int>("mode");
    QTest::newRow("read-only, the user's own") << false << 0444;
    QTest::newRow("another user's, the folder open to all") << true << 0644;
}

// The folder lets anyone replace OUT, but OUT lets this user only read it:
// refused as an editor refuses it, before a byte is read from a pipe that
// is never written, OUT left as it was. As root the program runs as nobody,
// for root may write any file.
void TestPayrollCli::anOutThatMayNotBeWrittenIsRefused() {
    QFETCH(bool, othersFile);
    QFETCH(int, mode);
    // As an ordinary user the test can make the first case itself, a read-only file of its own. As
    // root it prepares the files and runs the program as nobody, which also allows the second
    // case.
    const bool root = ::geteuid() == 0;
    if (root && !nobodyCanRun())
        QSKIP("root may write any file, and nobody cannot run tovanic-plan from here");
    if (!root && othersFile)
        QSKIP("only root can make a file of another user");
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QByteArray folder = QFile::encodeName(directory.path());
    // QTemporaryDir makes a folder that only its owner may enter. It is opened to all, so that
    // nobody can reach the file, and so that the folder's own permissions would allow replacing it
    // and the refusal has to come from the file's.
    QCOMPARE(::chmod(folder.constData(), 0777), 0);
    const QString planPath = directory.filePath("plan.csv");
    const QByteArray plan = QFile::encodeName(planPath);
    writeFile(planPath, kUntouched);
    QCOMPARE(::chmod(plan.constData(), static_cast<mode_t>(mode)), 0);
    // "The user's own" means the user that the program runs as, so as root the file is handed to
    // nobody. In the other case it stays root's, and the mode 0644 lets nobody read it but not
    // write it.
    if (root && !othersFile)
        QCOMPARE(::chown(plan.constData(), kNobody, kNobody), 0);

    // The input is a pipe that stays open and empty. A program that read it before testing OUT
    // would wait until runWithInputOpen gives up, and the message below would be missing.
    const PlanRun run = runWithInputOpen({"-o", "plan.csv", "-"}, {directory.path(), {}, root});
    QCOMPARE(run.err, QByteArray("tovanic-plan: cannot write plan.csv: Permission denied\n"));
    QCOMPARE(run.status, 73);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(readFile(planPath), kUntouched);
    QCOMPARE(modeOf(planPath), mode);
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.csv"});
}

// OUT with a second hard link is written into, once the plan is complete:
// both names still lead to one file, which holds the plan, cut to its
// length.
void TestPayrollCli::hardLinksStayOneFile() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("pay.csv"), kTwoRows);
    // Much longer than the plan, which is a few hundred bytes. A plan written over the start
    // without cutting the file would leave a tail of x behind it.
    const QByteArray longer(10000, 'x');
    writeFile(directory.filePath("plan.csv"), longer);
    const QByteArray plan = QFile::encodeName(directory.filePath("plan.csv"));
    const QByteArray copy = QFile::encodeName(directory.filePath("copy.csv"));
    // From here two names lead to one file. Renaming a new file over plan.csv would part them, and
    // copy.csv would keep the old bytes.
    QCOMPARE(::link(plan.constData(), copy.constData()), 0);
    struct stat before {};
    QCOMPARE(::stat(plan.constData(), &before), 0);

    const PlanRun run = runPlan({"-q", "-o", "plan.csv", "pay.csv"}, {}, directory.path());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(readFile(directory.filePath("plan.csv")), kTwoPlans);
    QCOMPARE(readFile(directory.filePath("copy.csv")), kTwoPlans);
    struct stat planned {
    }, copied{};
    QCOMPARE(::stat(plan.constData(), &planned), 0);
    QCOMPARE(::stat(copy.constData(), &copied), 0);
    // The inode is compared with the one from before the run. Equal contents under both names
    // would not be enough, since two separate copies of the plan would have them too.
    QCOMPARE(planned.st_ino, before.st_ino);
    QCOMPARE(copied.st_ino, before.st_ino);
    QCOMPARE(planned.st_nlink, nlink_t{2});
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"copy.csv", "pay.csv", "plan.csv"}));
}

void TestPayrollCli::temporaryFolderTroubleIsToldInOneLine_data() {
    QTest::addColumn<QString>("folder"); // TMPDIR, in the test's folder
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("missing") << "missing" << QByteArray("No such file or directory");
    QTest::newRow("a file") << "a file" << QByteArray("Not a directory");
    QTest::newRow("not writable") << "locked" << QByteArray("Permission denied");
    QTest::newRow("full") << "full" << QByteArray("No space left on device");
}

// A workbook is built in TMPDIR: a TMPDIR that cannot hold it is told in one
// line, with nothing of the workbook library's own on standard error, before
// the library runs; OUT stays as it was. As root the program runs as nobody,
// who may not write a folder that root may; the full folder is a small
// tmpfs mounted in a mount namespace of the program's own, filled first.
void TestPayrollCli::temporaryFolderTroubleIsToldInOneLine() {
    QFETCH(QString, folder);
    QFETCH(QByteArray, reason);
    const bool root = ::geteuid() == 0;
    const bool locked = folder == "locked", full = folder == "full";
    // The full folder is made with the unshare command. The case is skipped where that is not
    // installed, and below where the mount is not allowed.
    if (full && QStandardPaths::findExecutable("unshare").isEmpty())
        QSKIP("no unshare here to mount a small tmpfs with");
    if (locked && root && !nobodyCanRun())
        QSKIP("root may write any folder, and nobody cannot run tovanic-plan from here");
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // Open to all, for the program may run as nobody here and has to be able to reach the payroll
    // and the folders in it.
    QCOMPARE(::chmod(QFile::encodeName(directory.path()).constData(), 0777), 0);
    writeFile(directory.filePath("pay.csv"), kTwoRows);
    writeFile(directory.filePath("plan.xlsx"), kUntouched);
    writeFile(directory.filePath("a file"), kUntouched);
    QVERIFY(QDir(directory.path()).mkdir("locked"));
    QVERIFY(QDir(directory.path()).mkdir("full"));
    // 0555 lets users enter and list the folder but not make files in it. Root is not held back by
    // it, which is why the program then runs as nobody.
    QCOMPARE(::chmod(QFile::encodeName(directory.filePath("locked")).constData(), 0555), 0);
    if (locked && root) // OUT nobody's, as the folder is anyone's
        QCOMPARE(::chown(QFile::encodeName(directory.filePath("plan.xlsx")).constData(), kNobody,
                         kNobody),
                 0);
    const QString temporary = directory.filePath(folder);

    RunIn how{directory.path(), {"TMPDIR=" + temporary}, locked && root};
    if (full) {
        // sh -c takes the first word after the script as $0, here the folder, and the rest as $@,
        // here the program and its arguments. cat fills the 64 KiB until it fails, with its
        // complaint thrown away. exec puts the program in the shell's place, so the exit status is
        // the program's; 99 marks a mount that failed.
        const QString mount = "mount -t tmpfs -o size=64k tmpfs \"$0\" || exit 99; "
                              "cat /dev/zero >\"$0/filler\" 2>/dev/null; exec \"$@\"";
        // The mount exists in the new mount namespace alone and goes when the program ends.
        // Outside it the folder stays empty, so the temporary folder can be removed as usual.
        how.wrapper = QStringList{"unshare", "--mount"};
        // An ordinary user may not mount anything. This option adds a user namespace in which the
        // user counts as root, which is enough for a tmpfs where the system allows it.
        if (!root)
            how.wrapper += "--map-root-user";
        how.wrapper += QStringList{"sh", "-c", mount, temporary};
    }
    const PlanRun run = runWithInputOpen({"-o", "plan.xlsx", "pay.csv"}, how);
    // Neither the status 99 nor a message from unshare comes from the program, so these mean that
    // the case could not be set up, and it is skipped.
    if (full && (run.status == 99 || run.err.startsWith("unshare:")))
        QSKIP(qPrintable("no tmpfs can be mounted in a mount namespace here: " +
                         QString::fromLocal8Bit(run.err.trimmed())));
    QCOMPARE(run.err, "tovanic-plan: cannot make a temporary file in " +
                          QFile::encodeName(temporary) + ": " + reason + '\n');
    QCOMPARE(run.status, 73);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(readFile(directory.filePath("plan.xlsx")), kUntouched);
    QCOMPARE(QDir(directory.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{"a file", "full", "locked", "pay.csv", "plan.xlsx"}));
    // Nothing is to be left in the folder that could not be written.
    QCOMPARE(QDir(directory.filePath("locked"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestPayrollCli::optionForms_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input"); // on standard input
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("written"); // to plan.csv
    // The text that readFile returns for a missing file; in the column of plan.csv it means that
    // the plan went to standard output and no file was made.
    const QByteArray none = "(no file)";
    const QByteArray semicolons = payrollPlan(";");
    // As tst_payroll_rules works it out: 30000 a month from January, 11500
    // deducted a month, all of it wages; the year's tax withheld, nothing
    // due at the settlement.
    const QByteArray annual =
        "pay,months,special,additional,月薪,多一分月数,一次性奖金,奖金税,全年综合所得税,1月预扣,"
        "2月预扣,3月预扣,4月预扣,5月预扣,6月预扣,7月预扣,8月预扣,9月预扣,10月预扣,11月预扣,"
        "12月预扣,预扣合计,总税,已扣税,全部并入综合所得总税,节税,汇算应纳税额,已预缴税额,"
        "应补退税额,免予汇算,较优计税方式\n360000,12,4500,2000,30000.00,0,"
        "0.00,0.00,27480.00,555.00,625.00,1850.00,1850.00,1850.00,1850.00,1850.00,2250.00,"
        "3700.00,3700.00,3700.00,3700.00,27480.00,27480.00,0.00,27480.00,0.00,27480.00,27480.00,"
        "0.00,是（补税不超过400）,单独计税\n";
    // In a group of short options the last may take a value. It is the rest of the word if there
    // is any, as in the next row, and otherwise the next word.
    QTest::newRow("-qo OUT") << QStringList{"-qo", "plan.csv", "pay.csv"} << QByteArray()
                             << QByteArray() << kTwoPlans;
    QTest::newRow("-qoOUT") << QStringList{"-qoplan.csv", "pay.csv"} << QByteArray() << QByteArray()
                            << kTwoPlans;
    QTest::newRow("--output=OUT") << QStringList{"--quiet", "--output=plan.csv", "pay.csv"}
                                  << QByteArray() << QByteArray() << kTwoPlans;
    QTest::newRow("--output OUT") << QStringList{"--quiet", "--output", "plan.csv", "pay.csv"}
                                  << QByteArray() << QByteArray() << kTwoPlans;
    QTest::newRow("FILE before the options") << QStringList{"pay.csv", "-q", "-o", "plan.csv"}
                                             << QByteArray() << QByteArray() << kTwoPlans;
    // The semicolon joined to d is its value. The output keeps the semicolon as its separator.
    QTest::newRow("-qd; joined") << QStringList{"-qd;", "semicolons.csv"} << QByteArray()
                                 << semicolons << none;
    QTest::newRow("-qd ; apart") << QStringList{"-qd", ";", "semicolons.csv"} << QByteArray()
                                 << semicolons << none;
    QTest::newRow("--del=; shortened")
        << QStringList{"--del=;", "-q", "semicolons.csv"} << QByteArray() << semicolons << none;
    QTest::newRow("--qu shortened")
        << QStringList{"--qu", "pay.csv"} << QByteArray() << kTwoPlans << none;
    // The taxable pay is 30000 - 11500 = 18500 a month. January: 3 % of 18500 is 555. February: 10
    // % of 37000 less 2520 is 1180, of which 555 is withheld already, so 625. The year: 20 % of
    // 222000 less 16920 is 27480, which is what the twelve months add up to.
    QTest::newRow("--fold, --ru and --ye shortened")
        << QStringList{"--ru", "2019", "--fold", "--ye=2024", "-q", "annual.csv"} << QByteArray()
        << annual << none;
    // The encoding named for the input is kept for the output by its name, so the plan is in GBK.
    QTest::newRow("--enc shortened") << QStringList{"-q", "--enc", "GBK", "gbk.csv"} << QByteArray()
                                     << encoded(kTwoPlans, "GBK") << none;
    QTest::newRow("- for standard input")
        << QStringList{"-q", "-"} << kTwoRows << kTwoPlans << none;
    // Without the -- the name would be taken for a group of short options, because it starts with
    // a dash.
    QTest::newRow("-- before a FILE that starts with -")
        << QStringList{"-q", "--", "-pay.csv"} << QByteArray() << kTwoPlans << none;
    // The -- ends the options but does not change what a lone dash means: it is still standard
    // input and not a file of that name.
    QTest::newRow("-- before -") << QStringList{"-q", "--", "-"} << kTwoRows << kTwoPlans << none;
}

// Every form of the options that getopt_long reads: grouped short options,
// a value joined or in the next word, long options shortened, -- ending the
// options.
void TestPayrollCli::optionForms() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, written);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("pay.csv"), kTwoRows);
    writeFile(directory.filePath("-pay.csv"), kTwoRows);
    writeFile(directory.filePath("semicolons.csv"), payroll(";"));
    writeFile(directory.filePath("gbk.csv"), encoded(kTwoRows, "GBK"));
    writeFile(directory.filePath("annual.csv"),
              "pay,months,special,additional\n360000,12,4500,2000\n");
    // plan.csv is not made beforehand, unlike in most tests here. Its absence after the run is
    // part of what is checked.
    const PlanRun run = runPlan(arguments, input, directory.path());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, out);
    QCOMPARE(readFile(directory.filePath("plan.csv")), written);
}

void TestPayrollCli::optionErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    const QByteArray see = "(see tovanic-plan --help)\n";
    QTest::newRow("unknown short option")
        << QStringList{"-x", "pay.csv"} << "tovanic-plan: invalid option -- 'x'\n" + see;
    // The good q before it does not matter: the message names the one letter that is not known.
    QTest::newRow("unknown short option in a group")
        << QStringList{"-qx", "pay.csv"} << "tovanic-plan: invalid option -- 'x'\n" + see;
    // For a long option that is not known the whole word is repeated, value included.
    QTest::newRow("unknown long option with a value")
        << QStringList{"--fast=yes", "pay.csv"}
        << "tovanic-plan: unrecognized option '--fast=yes'\n" + see;
    QTest::newRow("--quiet=yes") << QStringList{"--quiet=yes", "pay.csv"}
                                 << "tovanic-plan: option '--quiet' doesn't allow an argument\n" +
                                        see;
    // The shortened name fits one option, so the message gives that option's full name and not
    // what was typed.
    QTest::newRow("--qu=yes shortened")
        << QStringList{"--qu=yes", "pay.csv"}
        << "tovanic-plan: option '--quiet' doesn't allow an argument\n" + see;
    // --e is the start of two options, and they are named in the message. A new long option that
    // starts with e would change this text; one that starts like another shortened form used in
    // these tests would make that form ambiguous.
    QTest::newRow("--e ambiguous")
        << QStringList{"--e", "GBK", "pay.csv"}
        << "tovanic-plan: option '--e' is ambiguous; possibilities: '--exact' '--encoding'\n" + see;
    // Every start of --output is one of --output-encoding too.
    QTest::newRow("--out= ambiguous") << QStringList{"--out=plan.csv", "pay.csv"}
                                      << "tovanic-plan: option '--out=plan.csv' is ambiguous; "
                                         "possibilities: '--output' '--output-encoding'\n" +
                                             see;
    QTest::newRow("-qd without a separator")
        << QStringList{"pay.csv", "-qd"}
        << "tovanic-plan: option requires an argument -- 'd'\n" + see;
    // No pay.xlsx is in the folder. The message is about the option all the same, for the
    // arguments are looked at in full before the input is opened.
    QTest::newRow("--sheet without a name")
        << QStringList{"pay.xlsx", "--sheet"}
        << "tovanic-plan: option '--sheet' requires an argument\n" + see;
    // An empty word is a value as far as getopt_long is concerned, so this message is the
    // program's own, with the hint on the same line.
    QTest::newRow("--output= empty") << QStringList{"--output=", "pay.csv"}
                                     << "tovanic-plan: the output file name is empty " + see;
    QTest::newRow("-o empty") << QStringList{"-o", "", "pay.csv"}
                              << "tovanic-plan: the output file name is empty " + see;
    // The two options contradict each other, which is told as a usage error and not settled by
    // ignoring one of them.
    QTest::newRow("-qo OUT with --check")
        << QStringList{"-qo", "plan.csv", "--check", "pay.csv"}
        << "tovanic-plan: --check writes no plan, so no -o " + see;
    // After -- each word is a file name, so -q is a second input and not an option.
    QTest::newRow("an option after -- is a FILE")
        << QStringList{"pay.csv", "--", "-q"}
        << "tovanic-plan: more than one input file: -q " + see;
    QTest::newRow("a second FILE before the options")
        << QStringList{"pay.csv", "pay.csv", "-q"}
        << "tovanic-plan: more than one input file: pay.csv " + see;
    QTest::newRow("-d: unknown separator")
        << QStringList{"-qd:", "pay.csv"}
        << "tovanic-plan: unknown separator \":\" (, ; tab |) " + see;
}

// A usage error stops the program before it reads or writes anything: the
// message of getopt_long or the program's own, and status 2.
void TestPayrollCli::optionErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("pay.csv"), kTwoRows);
    writeFile(directory.filePath("plan.csv"), kUntouched);
    const PlanRun run = runPlan(arguments, {}, directory.path());
    QCOMPARE(run.err, message);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(readFile(directory.filePath("plan.csv")), kUntouched);
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"pay.csv", "plan.csv"}));
}

void TestPayrollCli::helpAndVersion() {
    const PlanRun version = runPlan({"--version"});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QByteArray("tovanic-plan 1.0\n"));
    const PlanRun help = runPlan({"--help"});
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.startsWith("Usage: tovanic-plan [OPTIONS] [FILE]\n"));
    QCOMPARE(help.err, QByteArray());
    // The line break and blanks in front pin each option to the start of its line in the help, so
    // a mention of it inside another sentence does not count. The last text is part of the list of
    // exit statuses.
    for (const char *option :
         {"\n  -d, --delimiter=C ", "\n      --encoding=NAME ", "\n      --output-encoding=NAME ",
          "\n      --check ", "66 FILE cannot be opened or read"})
        QVERIFY2(help.out.contains(option), option);
}

void TestPayrollCli::helpAndVersionThatCannotBeWritten_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("-h") << QStringList{"-h"};
    QTest::newRow("--version") << QStringList{"--version"};
    QTest::newRow("--ver shortened") << QStringList{"--ver"};
}

// Standard output on a full disk: the failed write is told, with the status
// of every other.
void TestPayrollCli::helpAndVersionThatCannotBeWritten() {
    QFETCH(QStringList, arguments);
    // /dev/full can be opened for writing, but each write to it fails as on a full disk. Not every
    // system has it.
    if (!QFile::exists("/dev/full"))
        QSKIP("no /dev/full here");
    QProcess process;
    process.setStandardOutputFile("/dev/full");
    process.start(QStringLiteral(TOVANIC_PLAN_PROGRAM), arguments);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.readAllStandardError(),
             QByteArray("tovanic-plan: cannot write the output: No space left on device\n"));
    QCOMPARE(process.exitCode(), 74);
}

namespace {

// An address space that holds tovanic-plan planning a small payroll (it
// takes about 14 MiB), not one planning rows of 1 MiB (about 24 MiB with no
// worker thread, more with them).
constexpr rlim_t kSmallAddressSpace = rlim_t{20} << 20;

// tovanic-plan run in kSmallAddressSpace in `directory`; `feed`, if not -1,
// a FIFO written to until the program ends. Under the sanitizers, whose
// shadow memory does not fit in it, the space is not limited.
PlanRun runInSmallSpace(const QStringList &arguments, const QString &directory, int feed = -1) {
    // Works like runPlan with a limit on memory and a limit on time: a run that takes more than 30
    // s is killed and gives a PlanRun that was never filled in.
    QProcess process;
    process.setWorkingDirectory(directory);
    process.setChildProcessModifier([] {
        // The limit is set in the child just before the program replaces it, so the test itself is
        // not limited. The soft and the hard value are the same, so an ordinary user's program
        // cannot raise it again.
        const rlimit limit{kSmallAddressSpace, kSmallAddressSpace};
        if (!TOVANIC_TEST_SANITIZED)
            ::setrlimit(RLIMIT_AS, &limit);
    });
    process.start(QStringLiteral(TOVANIC_PLAN_PROGRAM), arguments);
    PlanRun run;
    if (!process.waitForStarted(10000))
        return run;
    // Standard input ends at once, so a program that reads it finds no rows and does not wait.
    process.closeWriteChannel();
    const QByteArray block(1 << 16, 'x');
    QElapsedTimer timer;
    timer.start();
    // waitForFinished also returns false for a process that had already ended when it was called,
    // so the state is asked as well. Without that the loop would run on to its time limit.
    while (!process.waitForFinished(10) && process.state() != QProcess::NotRunning) {
        if (timer.elapsed() > 30000) {
            process.kill();
            process.waitForFinished(5000);
            qWarning("tovanic-plan did not finish within 30 s");
            return run;
        }
        while (feed >= 0 && ::write(feed, block.constData(), block.size()) > 0) {
        }
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

} // namespace

void TestPayrollCli::outOfMemoryIsToldAndLeavesOutAsItWas_data() {
    QTest::addColumn<QString>("input");
    // Read a batch at a time: memory runs out on the reading thread or on a
    // worker's.
    QTest::newRow("rows of 1 MiB") << "wide.csv";
}

// Memory that runs out is told in one line with status 71, not a signal; OUT
// stays as it was and the new file beside it goes.
void TestPayrollCli::outOfMemoryIsToldAndLeavesOutAsItWas() {
    QFETCH(QString, input);
    if (TOVANIC_TEST_SANITIZED)
        QSKIP("the sanitizers' shadow memory does not fit in a small address space");
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("plan.csv"), kUntouched);
    // The space is enough to plan at all.
    writeFile(directory.filePath("small.csv"), kTwoRows);
    // The same limit with a payroll of two rows has to succeed first. If it did not, "out of
    // memory" below would only show that the program cannot start in this space.
    const PlanRun small = runInSmallSpace({"-q", "small.csv"}, directory.path());
    QCOMPARE(small.err, QByteArray());
    QCOMPARE(small.status, 0);
    QCOMPARE(small.out, kTwoPlans);

    {
        // The file lives in a block of its own, so it is closed, and what QFile still holds is
        // written, before the program reads it.
        QFile file(directory.filePath(input));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kHeader.chopped(1) + ",备注\n");
        // Sixteen rows of about a million bytes make some 16.6 MB. The limit of 20 MiB leaves only
        // about 6 MiB beyond what a small payroll takes, so a batch of these rows cannot fit.
        const QByteArray wide(1040000, 'w');
        for (int i = 0; i < 16; ++i)
            file.write("员工" + QByteArray::number(i) + ",100000,12,0," + wide + '\n');
    }
    const PlanRun run = runInSmallSpace({"-q", "-o", "plan.csv", input}, directory.path());
    // The whole of standard error is compared, so neither a message of the C++ runtime about an
    // uncaught exception nor a second line from another thread may appear.
    QCOMPARE(run.err, QByteArray("tovanic-plan: out of memory\n"));
    QCOMPARE(run.status, 71);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(readFile(directory.filePath("plan.csv")), kUntouched);
    // Sorted, since the input's name comes from the table and entryList returns the names in
    // order.
    QStringList files{input, "plan.csv", "small.csv"};
    files.sort();
    QCOMPARE(QDir(directory.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             files);
}

void TestPayrollCli::aWorkbookThroughAPipeStopsAtItsLimit_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("fifo"); // or a symbolic link to /dev/zero
    // Both inputs give nothing but zero bytes and do not end. They differ in kind, one a pipe with
    // a writer and one a device behind a link, and both have to be stopped by the count of bytes.
    QTest::newRow("a FIFO that never ends") << "pay.xlsx" << true;
    QTest::newRow("/dev/zero through a link") << "z.xlsx" << false;
}

// A zip archive is read from its end: a workbook that comes through a pipe
// or from a device is copied to a file, never held, in a space that could
// not hold it, up to 1 GiB. Past that it is refused with 65, OUT stays as it
// was, and nothing is left behind, in TMPDIR either.
void TestPayrollCli::aWorkbookThroughAPipeStopsAtItsLimit() {
    QFETCH(QString, input);
    QFETCH(bool, fifo);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    writeFile(directory.filePath("plan.csv"), kUntouched);
    // A folder for temporary files that belongs to this test alone, so a copy left behind can be
    // seen in it and is not lost among other programs' files.
    QVERIFY(QDir(directory.path()).mkdir("tmp"));
    const QString path = directory.filePath(input);
    // The writing end of the FIFO is a process of its own (a thread started
    // after a fork troubles ThreadSanitizer), which ends once the program
    // has closed its end.
    QProcess writer;
    if (fifo) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // The word sh after the script becomes $0 and the path $1, which spares quoting it.
        // Opening a FIFO for writing waits until someone opens it for reading; that wait happens
        // in this process and not in the test.
        writer.start("/bin/sh", {"-c", "exec cat /dev/zero > \"$1\"", "sh", path});
        QVERIFY(writer.waitForStarted(10000));
    } else {
        QVERIFY(QFile::link("/dev/zero", path));
    }
    // A null array means that the variable was not set, an empty one that it was set to nothing.
    // The two are told apart below to put back exactly what was there.
    const QByteArray temporaries = qgetenv("TMPDIR");
    // Changed in the test's own environment, because runInSmallSpace takes no settings and its
    // child inherits this one.
    qputenv("TMPDIR", QFile::encodeName(directory.filePath("tmp")));
    const PlanRun run = runInSmallSpace({"-q", "-o", "plan.csv", input}, directory.path());
    // Put back before the first comparison, which would leave the function on failure and pass the
    // changed TMPDIR on to later tests.
    if (temporaries.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temporaries);
    // cat is ended by a signal on its first write after the program has closed the FIFO. Should
    // the program never have opened it, the shell still waits in its open and has to be killed.
    if (fifo && !writer.waitForFinished(10000)) {
        writer.kill();
        writer.waitForFinished(5000);
    }
    // This is a fault of the input and not of the run, so the message begins with the file's name,
    // as those about bad rows do, and the status is the same 65.
    QCOMPARE(run.err, input.toUtf8() + ": a workbook larger than 1 GiB through a pipe (save it to "
                                       "a file)\n");
    QCOMPARE(run.status, 65);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(readFile(directory.filePath("plan.csv")), kUntouched);
    QStringList files{input, "plan.csv", "tmp"};
    files.sort();
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(directory.path()).entryList(all), files);
    QCOMPARE(QDir(directory.filePath("tmp")).entryList(all), QStringList());
}

// A TMPDIR that is not there: the copy cannot be made, and that is told in
// one line with 73, as a file beside OUT that cannot be made is.
void TestPayrollCli::aWorkbookThroughAPipeWithNowhereToCopyIt() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // The link leads to a device, which cannot be read from its end, so the program has to make a
    // copy first; that is the step meant to fail here.
    QVERIFY(QFile::link("/dev/zero", directory.filePath("z.xlsx")));
    const QByteArray missing = QFile::encodeName(directory.filePath("missing"));
    const QByteArray temporaries = qgetenv("TMPDIR");
    // Set and put back around the run in the same way as in the test before, since runPlan is
    // given no environment here.
    qputenv("TMPDIR", missing);
    const PlanRun run = runPlan({"-q", "z.xlsx"}, {}, directory.path());
    if (temporaries.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temporaries);
    QCOMPARE(run.err, "tovanic-plan: cannot copy z.xlsx to a file in " + missing +
                          ": No such file or directory\n");
    QCOMPARE(run.status, 73);
    QCOMPARE(run.out, QByteArray());
}

void TestPayrollCli::anEncodingWithoutTheColumnNamesIsRefusedBeforeReading_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    const QByteArray see = " (see tovanic-plan --help)\n";
    QTest::newRow("ASCII named") << QStringList{"--output-encoding", "ASCII"}
                                 << "tovanic-plan: the output encoding ASCII cannot hold the "
                                    "plan's column names (月薪, …)" +
                                        see;
    // The shortened name --output-enc can only be --output-encoding, as --output is not long
    // enough to match it.
    QTest::newRow("Latin-1 named, shortened")
        << QStringList{"--output-enc=ISO-8859-1", "-q"}
        << "tovanic-plan: the output encoding ISO-8859-1 cannot hold the plan's column names "
           "(月薪, …)" +
               see;
    // Big5 has 月薪 but not the simplified 数 (數) nor 税 (稅).
    QTest::newRow("Big5, the first name it has not")
        << QStringList{"--output-encoding=BIG5", "--exact"}
        << "tovanic-plan: the output encoding BIG5 cannot hold the plan's column names "
           "(多一分月数, …)" +
               see;
    // Shift JIS has 月薪 and 多一分月数, not 奖 (獎).
    QTest::newRow("Shift JIS, the columns of 2019")
        << QStringList{"--rules=2019", "--output-encoding", "SHIFT_JIS"}
        << "tovanic-plan: the output encoding SHIFT_JIS cannot hold the plan's column names "
           "(一次性奖金, …)" +
               see;
    // No output encoding is named, so the input's is kept. The message says where the encoding
    // came from, writes it as it was typed, and names the option that helps, since the user did
    // not choose an output encoding.
    QTest::newRow("the input's kept for the output")
        << QStringList{"--encoding", "ascii"}
        << "tovanic-plan: the output encoding ascii (the input's) cannot hold the plan's "
           "column names (月薪, …); name another with --output-encoding" +
               see;
}

// The plan's header cannot be written in the encoding: told before a byte
// is read from a pipe whose writer never writes.
void TestPayrollCli::anEncodingWithoutTheColumnNamesIsRefusedBeforeReading() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QProcess process;
    // The input is a pipe that this test neither writes nor closes. A program that read it first
    // would still be waiting when the 10 s are over.
    process.start(QStringLiteral(TOVANIC_PLAN_PROGRAM), arguments);
    QVERIFY(process.waitForStarted(10000));
    const bool finished = process.waitForFinished(10000);
    // A program that hangs is ended before the check below, which leaves the function when it
    // fails.
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    QVERIFY2(finished, "tovanic-plan read the input");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.readAllStandardError(), message);
    // An encoding that cannot hold the header is a mistake in the arguments, not in the data,
    // hence 2 and not 65.
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

// --check writes no header, so the encoding needs none of its names.
void TestPayrollCli::anyEncodingForACheck() {
    // The same encoding without --check is refused with status 2 in the test above. The input
    // itself is plain ASCII and reads well; only the plan's own column names would not fit.
    const PlanRun run = runPlan({"--check", "--encoding", "ASCII"}, "pay,months\n5000,1\n");
    QCOMPARE(run.err,
             QByteArray("tovanic-plan: 1 row checked; sum of 总税 45.00, sum of 节税 0.00\n"));
    QCOMPARE(run.status, 0);
}

// Makes a QCoreApplication, whose event loop QProcess and qWait use, and needs no display. The
// generated file is included after it because a class with Q_OBJECT that is defined in a source
// file needs its meta-object code in that same file.
QTEST_GUILESS_MAIN(TestPayrollCli)
#include "tst_payroll_cli.moc"
