#include "payroll/run/plan_rows.h"

#include "payroll/output/encoder.h"
#include "payroll/plan/annual_planner.h"
#include "payroll/plan/cents_planner.h"
#include "payroll/plan/exact_planner.h"
#include "payroll/run/batch_planner.h"
#include "payroll/run/ordered_pipeline.h"
#include "payroll/run/output_thread.h"
#include "payroll/run/payroll_header.h"
#include "payroll/run/row_numbers.h"
#include "payroll/text/shown.h"
#include "payroll/text/utf8.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <sched.h>
#include <system_error>
#include <thread>

namespace tovanic::payroll {

namespace {

// A batch is cut after this many rows, or once its records hold this many
// bytes; a record is never cut in two.
constexpr std::size_t kRowsPerBatch = 2048;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
// What the batches on their way may hold together, about: their records and
// what the plan makes of them. The batches written keep room for as much
// again at most, whatever the number of workers.
constexpr std::size_t kBytesOnTheirWay = std::size_t{24} << 20;

// The run of one payroll through one planner.
template <RowPlanner Planner> class PayrollRun {
  public:
    using Rows = Batch<typename Planner::Sums>;

    PayrollRun(RecordSource &source, std::string_view inputName, PlanOutput &output,
               const PlanOptions &options, int workers, Planner planner = {})
        : source_(source), inputName_(inputName), output_(output), options_(options),
          workers_(workers), planner_(planner) {}

    PlanSummary run();

  private:
    PlanLayout layout(const PayrollHeader &header, std::span<const std::size_t> carried) const;
    void checkHeaderHeld(const PayrollHeader &header, std::span<const std::size_t> carried) const;
    void planAll(const BatchPlanner<Planner> &planner);
    void write(Rows &batch);
    PlanSummary summary() const;

    RecordSource &source_;
    std::string_view inputName_;
    PlanOutput &output_;
    const PlanOptions &options_;
    int workers_;
    Planner planner_;
    // A workbook is written on a thread of its own where there are workers.
    std::optional<OutputThread> outputThread_;

    long long rows_ = 0;
    long long emptyRows_ = 0;
    long long replacedColumns_ = 0;
    long long rowsAboveHeader_ = 0;
    long long hiddenRows_ = 0;
    long long badRows_ = 0;
    std::vector<std::string> messages_;
    std::vector<long> messageLines_;
    typename Planner::Sums sums_;
};

template <RowPlanner Planner>
PlanLayout PayrollRun<Planner>::layout(const PayrollHeader &header,
                                       std::span<const std::size_t> carried) const {
    PlanLayout layout;
    layout.separator = header.separator;
    for (std::size_t i = 0; i < carried.size(); ++i) {
        layout.header.push_back(header.columns.header()[carried[i]]);
        for (const InputColumn &input : kInputColumns)
            if (header.columns.column(input.cell) == carried[i])
                layout.numberColumns.push_back(i);
    }
    layout.planColumns = Planner::columns();
    layout.headerLine = header.line;
    layout.above = &header.above;
    return layout;
}

// A name of the header that the output's encoding cannot hold is told
// before anything is written.
template <RowPlanner Planner>
void PayrollRun<Planner>::checkHeaderHeld(const PayrollHeader &header,
                                          std::span<const std::size_t> carried) const {
    Encoder encoder(options_.outputEncoding);
    for (const std::size_t k : carried) {
        const std::string &name = header.columns.header()[k];
        const std::size_t at = encoder.firstNotHeld(name);
        if (at == std::string::npos)
            continue;
        throw dataError(inputName_, source_.place(header.line, k),
                        "the name " + shown(name) + ": " +
                            shown(std::string_view(name).substr(at, codePointAt(name, at).length)) +
                            " cannot be written in " + options_.outputEncoding +
                            " (UTF-8 and GB18030 hold every character)");
    }
}

template <RowPlanner Planner> PlanSummary PayrollRun<Planner>::run() {
    const PayrollHeader header =
        readPayrollHeader(source_, inputName_,
                          {options_.separator, Planner::kReadsAnnualColumns, options_.headerRow});
    const std::vector<std::size_t> carried =
        carriedColumns(header, source_, inputName_, Planner::columns(), options_.replacePlan);
    replacedColumns_ = header.columns.header().size() - carried.size();
    rowsAboveHeader_ = static_cast<long long>(header.above.size());
    const bool writing = !options_.check;
    if (writing && !options_.outputEncoding.empty() && output_.form() == PlanOutput::Form::Text)
        checkHeaderHeld(header, carried);
    if (writing)
        output_.begin(layout(header, carried));
    const bool sheet = writing && output_.form() == PlanOutput::Form::Sheet;
    RowNumbers rowNumbers(static_cast<std::size_t>(std::max(header.line, 0L)) + 1);
    const typename BatchPlanner<Planner>::Context context{
        source_,
        inputName_,
        header.columns,
        header.separator,
        output_.form(),
        writing,
        carried,
        carried.size() == header.columns.header().size(),
        output_.form() == PlanOutput::Form::Text ? std::string_view(options_.outputEncoding)
                                                 : std::string_view(),
        options_.keepEveryRow,
        options_.mostMessages,
        &output_,
        sheet ? &rowNumbers : nullptr};
    const BatchPlanner<Planner> planner(context, planner_);
    if (writing && workers_ > 0 && output_.form() != PlanOutput::Form::Text)
        outputThread_.emplace(output_);
    try {
        planAll(planner);
    } catch (...) {
        // The rows handed over before the error are written all the same.
        if (outputThread_) {
            try {
                outputThread_->finish();
            } catch (...) {
            }
        }
        throw;
    }
    if (outputThread_)
        outputThread_->finish();
    return summary();
}

// Batches read on this thread, planned by the workers, written back here
// in order.
template <RowPlanner Planner>
void PayrollRun<Planner>::planAll(const BatchPlanner<Planner> &planner) {
    const auto work = [&planner](Rows &batch) { planner.plan(batch); };
    // Two batches a worker: one planned, one waiting for it.
    std::size_t slots = workers_ == 0 ? 1 : 2 * static_cast<std::size_t>(workers_);
    std::optional<OrderedPipeline<Rows>> started;
    try {
        started.emplace(workers_, slots, kBytesOnTheirWay, work);
    } catch (const std::system_error &) {
        // No threads to be had: the reading thread plans the rows itself.
        slots = 1;
        started.emplace(0, slots, kBytesOnTheirWay, work);
    }
    OrderedPipeline<Rows> &pipeline = *started;
    SpareBatches<typename Planner::Sums> spare(kBytesOnTheirWay, slots);
    const auto written = [this, &spare](Rows &batch) {
        write(batch);
        spare.keep(batch);
    };
    std::exception_ptr readFailure; // after the rows read before it
    bool cancelled = false;
    std::size_t given = 0;
    for (bool more = true; more && !readFailure && !cancelled;) {
        Rows &batch = pipeline.next(written);
        spare.fill(batch);
        try {
            more = source_.read(batch.records, kRowsPerBatch, kBatchBytes);
        } catch (...) {
            readFailure = std::current_exception();
        }
        if (options_.recordsRead)
            options_.recordsRead->fetch_add(static_cast<long long>(batch.records.size()),
                                            std::memory_order_relaxed);
        if (batch.records.size() > 0) {
            batch.sequence = given++;
            pipeline.give(batch.cost());
        }
        cancelled = options_.cancel && options_.cancel->load(std::memory_order_relaxed);
    }
    pipeline.finish(written);
    if (readFailure)
        std::rethrow_exception(readFailure);
    if (cancelled)
        throw Cancelled{};
}

// On the reading thread, batch after batch in the order read. Once a row is
// bad, none after it is written.
template <RowPlanner Planner> void PayrollRun<Planner>::write(Rows &batch) {
    if (badRows_ == 0 || options_.keepEveryRow) {
        if (outputThread_)
            outputThread_->give(batch.planned);
        else if (!options_.check)
            output_.write(batch.planned);
        rows_ += batch.rows;
        hiddenRows_ += batch.hiddenRows;
        sums_.addLater(batch.sums);
    }
    emptyRows_ += batch.emptyRows;
    for (std::size_t i = 0; i < batch.messages.size(); ++i)
        if (messages_.size() < options_.mostMessages) {
            messages_.push_back(std::move(batch.messages[i]));
            messageLines_.push_back(batch.messageLines[i]);
        }
    badRows_ += batch.badRows;
}

template <RowPlanner Planner> PlanSummary PayrollRun<Planner>::summary() const {
    PlanSummary summary;
    summary.rows = rows_;
    summary.emptyRows = emptyRows_;
    summary.replacedColumns = replacedColumns_;
    summary.rowsAboveHeader = rowsAboveHeader_;
    summary.hiddenRows = hiddenRows_;
    summary.badRows = badRows_;
    summary.messages = messages_;
    summary.messageLines = messageLines_;
    summary.totalTax = sums_.totalText();
    summary.saving = sums_.savingText();
    if constexpr (std::is_same_v<Planner, AnnualPlanner>) {
        summary.moreThan12Months = sums_.moreThan12Months;
        summary.deductionsAboveWage = sums_.deductionsAboveWage;
        summary.overCap = sums_.overCap;
        summary.overCapOf = sums_.overCapOf;
        summary.bothHousing = sums_.bothHousing;
    }
    return summary;
}

} // namespace

int workersFor(int cpus) {
    // The reading thread only finds where records end and writes what the
    // workers made: it shares a CPU with them at little cost.
    return cpus <= 1 ? 0 : cpus;
}

int usableCpus() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        return std::max(CPU_COUNT(&cpus), 1);
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

PlanSummary planRows(RecordSource &reader, std::string_view inputName, PlanOutput &output,
                     const PlanOptions &options) {
    const int workers = options.workers > 0 ? options.workers : workersFor(usableCpus());
    const cents::Rules &rules = options.rules ? *options.rules : cents::defaultRules();
    if (rules.model == cents::TaxModel::Annual)
        return PayrollRun<AnnualPlanner>(reader, inputName, output, options, workers,
                                         AnnualPlanner(options.foldBonus, options.year))
            .run();
    if (options.exact)
        return PayrollRun<ExactPlanner>(reader, inputName, output, options, workers).run();
    return PayrollRun<CentsPlanner>(reader, inputName, output, options, workers,
                                    CentsPlanner{&rules})
        .run();
}

} // namespace tovanic::payroll
