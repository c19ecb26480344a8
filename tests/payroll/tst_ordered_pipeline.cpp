// The ordered pipeline hands jobs back in the order given, however long each
// one's work takes, keeps the cost on its way near its limit, and stops
// cleanly when work throws or a worker does not start. Built under
// ThreadSanitizer too.
#include "payroll/run/ordered_pipeline.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

using namespace tovanic::payroll;

class TestOrderedPipeline : public QObject {
    Q_OBJECT

  private slots:
    void jobsComeBackInOrder_data();
    void jobsComeBackInOrder();
    void costOnItsWayStaysNearTheLimit_data();
    void costOnItsWayStaysNearTheLimit();
    void workThatThrowsEndsTheRunInOrder_data();
    void workThatThrowsEndsTheRunInOrder();
    void aWorkerThatDoesNotStart();
};

namespace {

struct Job {
    int number = -1;
    int result = 0;
    std::thread::id workedOn;
};

// Work that takes a while that changes from job to job, so that later jobs
// often finish first.
void slowWork(Job &job) {
    std::this_thread::sleep_for(std::chrono::microseconds((job.number * 37) % 300));
    job.result = job.number * job.number;
    job.workedOn = std::this_thread::get_id();
}

// A thread like std::jthread, the `failAt`-th of which fails to start.
struct StartCount {
    static inline std::atomic<int> started{0}, running{0};
    static inline int failAt = 0;
};

class FailingThread {
  public:
    template <class Function> explicit FailingThread(Function function) {
        if (++StartCount::started == StartCount::failAt)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        thread_ = std::jthread([function](std::stop_token stop) {
            ++StartCount::running;
            function(stop);
            --StartCount::running;
        });
    }
    void request_stop() { thread_.request_stop(); }

  private:
    std::jthread thread_;
};

} // namespace

void TestOrderedPipeline::jobsComeBackInOrder_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("ring");
    QTest::newRow("no workers: on the caller's thread") << 0 << 1;
    QTest::newRow("1 worker, 2 slots") << 1 << 2;
    QTest::newRow("3 workers, 6 slots") << 3 << 6;
    QTest::newRow("4 workers, 3 slots") << 4 << 3;
}

void TestOrderedPipeline::jobsComeBackInOrder() {
    QFETCH(int, workers);
    QFETCH(int, ring);
    const int jobs = 500;
    OrderedPipeline<Job> pipeline(workers, std::size_t(ring), 1000, slowWork);
    std::vector<int> numbers, results;
    bool onCaller = true, offCaller = true;
    const auto done = [&](Job &job) {
        numbers.push_back(job.number);
        results.push_back(job.result);
        onCaller = onCaller && job.workedOn == std::this_thread::get_id();
        offCaller = offCaller && job.workedOn != std::this_thread::get_id();
    };
    for (int i = 0; i < jobs; ++i) {
        Job &job = pipeline.next(done);
        job = Job{i, 0, {}};
        pipeline.give(1);
    }
    pipeline.finish(done);
    QCOMPARE(int(numbers.size()), jobs);
    for (int i = 0; i < jobs; ++i) {
        QCOMPARE(numbers[std::size_t(i)], i);
        QCOMPARE(results[std::size_t(i)], i * i);
    }
    QVERIFY(workers == 0 ? onCaller : offCaller);
}

void TestOrderedPipeline::costOnItsWayStaysNearTheLimit_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("ring");
    QTest::newRow("4 workers, 8 slots") << 4 << 8;
    QTest::newRow("16 workers, 32 slots") << 16 << 32;
}

// Jobs of cost 10 under a limit of 25: a new job is filled only while at
// most 25 is on its way, so never more than three jobs are, however many
// the ring would hold and however many workers wait for them.
void TestOrderedPipeline::costOnItsWayStaysNearTheLimit() {
    QFETCH(int, workers);
    QFETCH(int, ring);
    OrderedPipeline<Job> pipeline(workers, std::size_t(ring), 25, slowWork);
    int onItsWay = 0, most = 0, handed = 0;
    const auto done = [&](Job &) {
        --onItsWay;
        ++handed;
    };
    for (int i = 0; i < 200; ++i) {
        Job &job = pipeline.next(done);
        job = Job{i, 0, {}};
        pipeline.give(10);
        most = std::max(most, ++onItsWay);
    }
    pipeline.finish(done);
    QCOMPARE(handed, 200);
    QCOMPARE(most, 3);
}

void TestOrderedPipeline::workThatThrowsEndsTheRunInOrder_data() {
    QTest::addColumn<int>("workers");
    QTest::newRow("no workers") << 0;
    QTest::newRow("1 worker") << 1;
    QTest::newRow("4 workers") << 4;
}

// Job 77 throws after its result is made: jobs 0 to 77 come back, 77 with
// what its work made, then the error; none after.
void TestOrderedPipeline::workThatThrowsEndsTheRunInOrder() {
    QFETCH(int, workers);
    const auto work = [](Job &job) {
        slowWork(job);
        if (job.number == 77)
            throw std::runtime_error("job 77");
    };
    std::vector<int> numbers;
    int lastResult = -1;
    QString error;
    try {
        OrderedPipeline<Job> pipeline(workers, 8, 1000, work);
        const auto done = [&](Job &job) {
            numbers.push_back(job.number);
            lastResult = job.result;
        };
        for (int i = 0; i < 300; ++i) {
            Job &job = pipeline.next(done);
            job = Job{i, 0, {}};
            pipeline.give(1);
        }
        pipeline.finish(done);
    } catch (const std::runtime_error &failure) {
        error = QString::fromLatin1(failure.what());
    }
    QCOMPARE(error, QStringLiteral("job 77"));
    QCOMPARE(int(numbers.size()), 78);
    for (int i = 0; i < 78; ++i)
        QCOMPARE(numbers[std::size_t(i)], i);
    QCOMPARE(lastResult, 77 * 77);
}

// The third worker does not start: the two started are stopped and joined
// before the error reaches the caller.
void TestOrderedPipeline::aWorkerThatDoesNotStart() {
    StartCount::started = 0;
    StartCount::failAt = 3;
    bool failed = false;
    try {
        OrderedPipeline<Job, FailingThread> pipeline(4, 8, 1000, slowWork);
    } catch (const std::system_error &failure) {
        failed = failure.code() == std::errc::resource_unavailable_try_again;
    }
    QVERIFY(failed);
    QCOMPARE(StartCount::started.load(), 3);
    QCOMPARE(StartCount::running.load(), 0);
}

QTEST_APPLESS_MAIN(TestOrderedPipeline)
#include "tst_ordered_pipeline.moc"
