// The output thread writes the batches given in order, keeps no more than
// its slots waiting, and hands the output's error back to the caller once,
// writing nothing after it. Built under ThreadSanitizer too.
#include "payroll/run/output_thread.h"
#include "payroll/text/errors.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace tovanic::payroll;

class TestOutputThread : public QObject {
    Q_OBJECT

  private slots:
    void batchesAreWrittenInOrder();
    void anErrorReachesTheCallerOnce_data();
    void anErrorReachesTheCallerOnce();
    void noMoreThanTheSlotsWait();
};

namespace {

// Records the row count of each batch written, a while after another, and
// fails with WriteError at the batch `failAt` (-1: never).
class RecordingOutput : public PlanOutput {
  public:
    explicit RecordingOutput(int failAt = -1) : failAt_(failAt) {}
    Form form() const override { return Form::Cells; }
    void begin(const PlanLayout &) override {}
    void write(const PlannedRows &rows) override {
        std::this_thread::sleep_for(std::chrono::microseconds((rows.rows * 53) % 200));
        if (static_cast<int>(written.size()) == failAt_)
            throw WriteError{28};
        written.push_back(rows.rows);
    }
    std::vector<std::size_t> written; // read once the thread is done with it

  private:
    int failAt_;
};

PlannedRows rowsOf(std::size_t count) {
    PlannedRows rows;
    rows.rows = count;
    rows.cells.resize(count);
    return rows;
}

} // namespace

void TestOutputThread::batchesAreWrittenInOrder() {
    RecordingOutput output;
    std::vector<std::size_t> expected;
    {
        OutputThread thread(output, 3);
        for (std::size_t i = 1; i <= 300; ++i) {
            PlannedRows rows = rowsOf(i);
            thread.give(rows);
            // The rows are taken; what is left is empty.
            QCOMPARE(rows.rows, std::size_t{0});
            QVERIFY(rows.cells.empty());
            expected.push_back(i);
        }
        thread.finish();
    }
    QCOMPARE(output.written, expected);
}

void TestOutputThread::anErrorReachesTheCallerOnce_data() {
    QTest::addColumn<int>("failAt");
    QTest::newRow("the first batch") << 0;
    QTest::newRow("the tenth batch") << 9;
    QTest::newRow("the last batch") << 19;
}

void TestOutputThread::anErrorReachesTheCallerOnce() {
    QFETCH(int, failAt);
    RecordingOutput output(failAt);
    int caught = 0;
    {
        OutputThread thread(output, 2);
        for (std::size_t i = 1; i <= 20; ++i) {
            PlannedRows rows = rowsOf(i);
            try {
                thread.give(rows);
            } catch (const WriteError &error) {
                QCOMPARE(error.error, 28);
                ++caught;
            }
        }
        try {
            thread.finish();
        } catch (const WriteError &) {
            ++caught;
        }
        // Told once; later calls find nothing more to tell.
        thread.finish();
    }
    QCOMPARE(caught, 1);
    std::vector<std::size_t> before;
    for (int i = 1; i <= failAt; ++i)
        before.push_back(static_cast<std::size_t>(i));
    QCOMPARE(output.written, before);
}

// An output held at its first batch: two more wait, and the one after them
// is given only once the output goes on.
void TestOutputThread::noMoreThanTheSlotsWait() {
    class HeldOutput : public PlanOutput {
      public:
        Form form() const override { return Form::Cells; }
        void begin(const PlanLayout &) override {}
        void write(const PlannedRows &) override {
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return goOn; });
            ++written;
        }
        std::mutex mutex;
        std::condition_variable released;
        bool goOn = false;
        int written = 0;
    } output;

    std::atomic<bool> fourthGiven{false};
    {
        OutputThread thread(output, 2);
        for (std::size_t i = 1; i <= 3; ++i) {
            PlannedRows rows = rowsOf(i);
            thread.give(rows); // one writing, two waiting
        }
        std::thread giver([&] {
            PlannedRows rows = rowsOf(4);
            thread.give(rows);
            fourthGiven = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QVERIFY(!fourthGiven);
        {
            const std::lock_guard lock(output.mutex);
            output.goOn = true;
        }
        output.released.notify_all();
        giver.join();
        QVERIFY(fourthGiven);
        thread.finish();
    }
    QCOMPARE(output.written, 4);
}

QTEST_APPLESS_MAIN(TestOutputThread)
#include "tst_output_thread.moc"
