#include "payroll/run/plan_rows.h"

#include "payroll/plan/annual_planner.h"
#include "payroll/plan/cents_planner.h"
#include "payroll/plan/columns.h"
#include "payroll/input/csv_fields.h"
#include "payroll/plan/exact_planner.h"
#include "payroll/run/ordered_pipeline.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <sched.h>
#include <span>
#include <system_error>
#include <thread>
#include <type_traits>

namespace tovanic::payroll {

namespace {

// A batch is cut after this many rows, or once its records hold this many
// bytes; a record is never cut in two.
constexpr std::size_t kRowsPerBatch = 2048;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
// What the batches on their way may hold together, about: their records and
// what the plan makes of them (the rows again and at most this per row).
constexpr std::size_t kBytesOnTheirWay = std::size_t{24} << 20;
constexpr std::size_t kPlanBytesPerRow = 256;
// A batch that once held wide rows gives back what it holds beyond this.
constexpr std::size_t kKeptBytes = 4 * kBatchBytes;
constexpr int kMostWorkers = 4;

// Rows on their way: read on the reading thread, parsed and planned by a
// worker, written in order by the reading thread.
template <class Planner> struct Batch {
    RawRecords records;
    std::string out;   // the rows planned, ready to write
    std::string kinds; // of the rows in `out`, when the output wants them
    long long rows = 0;
    long long emptyRows = 0;
    typename Planner::Sums sums;
    // The bad rows: how many, the messages of the first kMostRowMessages;
    // `out` ends before the first of them.
    long long badRows = 0;
    std::vector<std::string> messages;

    void clear() {
        records.clear();
        out.clear();
        kinds.clear();
        if (records.bytes.capacity() > kKeptBytes)
            std::string().swap(records.bytes);
        if (out.capacity() > kKeptBytes)
            std::string().swap(out);
        rows = 0;
        emptyRows = 0;
        sums = {};
        badRows = 0;
        messages.clear();
    }
    std::size_t cost() const {
        return 2 * records.bytes.size() + records.size() * kPlanBytesPerRow;
    }
};

// The plan's own columns, and whether it reads the columns of 2019.
template <class Planner> constexpr bool kAnnual = std::is_same_v<Planner, AnnualRows>;
template <class Planner> std::span<const std::string_view> planColumns() {
    if constexpr (kAnnual<Planner>)
        return kAnnualPlanColumns;
    else
        return kPlanColumns;
}

template <class Planner> class Rows {
  public:
    Rows(RecordSource &reader, std::string_view inputName, PlanOutput &output,
         const PlanOptions &options, int workers, Planner planner = {})
        : reader_(reader), inputName_(inputName), output_(output), workers_(workers),
          writing_(!options.check), keepKinds_(writing_ && output.wantsKinds()),
          separator_(options.separator), planner_(planner) {}

    PlanSummary run();

  private:
    void readHeader();
    void plan(Batch<Planner> &batch) const;
    // The row's trouble, if any, as the message that tells it.
    std::optional<DataError> planRow(const RawRecords &records, std::size_t index,
                                     const RawRecords::Fault *fault, CsvFields &fields,
                                     std::string &out, Batch<Planner> &batch) const;
    void write(Batch<Planner> &batch);
    // The error of `what` in a column of the record on `line` (kWholeRecord:
    // the record as a whole).
    DataError error(long line, std::size_t column, const std::string &what) const {
        return dataError(inputName_, reader_.place(line, column), what);
    }
    DataError csvError(const CsvError &failure) const;
    PlanLayout layout() const;

    RecordSource &reader_;
    std::string_view inputName_;
    PlanOutput &output_;
    int workers_;
    bool writing_;   // false: the rows are checked only
    bool keepKinds_; // the output is given the kinds of the cells
    char separator_;
    Planner planner_;

    std::optional<PayrollColumns> columns_;
    long long rows_ = 0;
    long long emptyRows_ = 0;
    long long badRows_ = 0;
    std::vector<std::string> messages_;
    typename Planner::Sums sums_;
};

template <class Planner> DataError Rows<Planner>::csvError(const CsvError &failure) const {
    const std::string column =
        columns_ ? columns_->name(failure.field) : "column " + std::to_string(failure.field + 1);
    return error(failure.line, failure.field, csvErrorText(failure, column));
}

template <class Planner> void Rows<Planner>::readHeader() {
    RawRecords first;
    reader_.read(first, 1, 0);
    if (first.size() == 0)
        throw error(1, RecordSource::kWholeRecord, "no header line (the input is empty)");
    const long line = first.line(0);
    if (!first.faults.empty())
        throw error(line, first.faults[0].column,
                    "column " + std::to_string(first.faults[0].column + 1) + ": " +
                        first.faults[0].what);
    const PayrollColumns::ErrorAt errorAt = [&](std::size_t column, const std::string &what) {
        return error(line, column, what);
    };
    const auto takeHeader = [&](char separator) {
        CsvFields header;
        header.setSeparator(separator);
        header.parse(first.record(0), line, first.cut(0));
        columns_.emplace(header, errorAt, kAnnual<Planner>);
        separator_ = separator;
    };
    // Without a separator given, the first of these with which the header
    // names the columns needed; when none does, the comma's trouble is told.
    if (separator_ == 0) {
        for (const char candidate : {',', '\t', ';'}) {
            try {
                takeHeader(candidate);
                break;
            } catch (const CsvError &) {
            } catch (const DataError &) {
            }
        }
    }
    if (!columns_) {
        try {
            takeHeader(separator_ == 0 ? ',' : separator_);
        } catch (const CsvError &failure) {
            throw csvError(failure);
        }
    }

    std::string text;
    for (const std::string &name : columns_->header()) {
        appendField(text, name, separator_);
        text += separator_;
    }
    for (std::string_view name : planColumns<Planner>()) {
        text += name;
        text += separator_;
    }
    text.back() = '\n';
    if (writing_) {
        output_.begin(layout());
        output_.write(text, {});
    }
}

template <class Planner> PlanLayout Rows<Planner>::layout() const {
    PlanLayout layout;
    layout.separator = separator_;
    layout.inputColumns = columns_->header().size();
    for (const RowTrouble::Cell cell :
         {RowTrouble::Pay, RowTrouble::Months, RowTrouble::Paid, RowTrouble::WagesPaid,
          RowTrouble::Withheld, RowTrouble::Special, RowTrouble::Additional,
          RowTrouble::MonthsWorked})
        if (const std::size_t column = columns_->column(cell); column != PayrollColumns::kNone)
            layout.numberColumns.push_back(column);
    layout.planColumns = planColumns<Planner>();
    layout.countColumn = 1; // 多一分月数, second in both
    return layout;
}

// On a worker: the rows of the batch parsed, checked and planned; each that
// cannot be is told in the batch, and none from the first of them on is
// kept in `out`.
template <class Planner> void Rows<Planner>::plan(Batch<Planner> &batch) const {
    const RawRecords &records = batch.records;
    std::string &out = batch.out;
    out.reserve(records.bytes.size() + records.size() * kPlanBytesPerRow / 2);
    std::string scratch; // the plans of the rows after a bad one, dropped
    CsvFields fields;
    fields.setSeparator(separator_);
    std::size_t nextFault = 0; // of records.faults
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::string &into = batch.badRows == 0 ? out : scratch;
        scratch.clear();
        while (nextFault < records.faults.size() && records.faults[nextFault].record < i)
            ++nextFault;
        const RawRecords::Fault *fault =
            nextFault < records.faults.size() && records.faults[nextFault].record == i
                ? &records.faults[nextFault]
                : nullptr;
        if (std::optional<DataError> trouble = planRow(records, i, fault, fields, into, batch)) {
            if (batch.messages.size() < kMostRowMessages)
                batch.messages.push_back(std::move(trouble->message));
            ++batch.badRows;
        }
    }
}

template <class Planner>
std::optional<DataError> Rows<Planner>::planRow(const RawRecords &records, std::size_t i,
                                                const RawRecords::Fault *fault, CsvFields &fields,
                                                std::string &out, Batch<Planner> &batch) const {
    const PayrollColumns &columns = *columns_;
    const std::size_t fieldCount = columns.header().size();
    const long line = records.line(i);
    if (fault)
        return error(line, fault->column, columns.name(fault->column) + ": " + fault->what);
    try {
        fields.parse(records.record(i), line, records.cut(i));
    } catch (const CsvError &failure) {
        return csvError(failure);
    }
    if (records.emptyLineBefore != 0 && i + 1 == records.size())
        return error(records.emptyLineBefore, RecordSource::kWholeRecord,
                     "an empty line between rows (only the last lines may be empty)");
    // Every cell empty, as a spreadsheet leaves rows below the data: the
    // fields are then only the commas between them.
    if (fields.joinedFields().size() + 1 == fields.fieldCount()) {
        ++batch.emptyRows;
        return std::nullopt;
    }
    if (fields.fieldCount() != fieldCount)
        return error(line,
                     fields.fieldCount() > fieldCount ? fieldCount : RecordSource::kWholeRecord,
                     std::to_string(fields.fieldCount()) + " fields where the header has " +
                         std::to_string(fieldCount));

    const std::size_t rowBegin = out.size();
    if (!fields.anyFieldQuoted()) {
        out += fields.joinedFields(); // no field needs quotes: as read
    } else {
        for (std::size_t k = 0; k < fields.fieldCount(); ++k) {
            if (k > 0)
                out += separator_;
            appendField(out, fields.field(k), separator_);
        }
    }
    const std::size_t planBegin = out.size();
    if (const RowTrouble trouble = planner_.plan(columns.cells(fields), out, batch.sums)) {
        out.resize(rowBegin);
        if (trouble.kind == RowTrouble::NoPlan)
            return error(line, columns.pay(),
                         columns.name(columns.pay()) + ": the planner gives no plan for this row");
        const std::size_t column = columns.column(trouble.cell);
        return error(line, column,
                     columns.name(column) + ": " + shown(fields.field(column)) + " " +
                         trouble.problem);
    }
    // The planners write commas between their columns, which hold no other.
    if (separator_ != ',')
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(planBegin), out.end(), ',',
                     separator_);
    out += '\n';
    if (batch.badRows == 0) {
        ++batch.rows;
        if (keepKinds_) {
            if (const std::string_view kinds = records.kindsOf(i); !kinds.empty()) {
                batch.kinds += kinds;
                batch.kinds += '\n';
            }
        }
    }
    return std::nullopt;
}

// On the reading thread, batch after batch in the order read.
// Once a row is bad, none after it is written.
template <class Planner> void Rows<Planner>::write(Batch<Planner> &batch) {
    if (badRows_ == 0) {
        if (writing_)
            output_.write(batch.out, batch.kinds);
        rows_ += batch.rows;
        sums_.addLater(batch.sums);
    }
    emptyRows_ += batch.emptyRows;
    for (std::string &message : batch.messages)
        if (messages_.size() < kMostRowMessages)
            messages_.push_back(std::move(message));
    badRows_ += batch.badRows;
}

template <class Planner> PlanSummary Rows<Planner>::run() {
    readHeader();
    {
        const auto work = [this](Batch<Planner> &batch) { plan(batch); };
        std::optional<OrderedPipeline<Batch<Planner>>> started;
        try {
            started.emplace(workers_, workers_ == 0 ? 1 : 2 * static_cast<std::size_t>(workers_),
                            kBytesOnTheirWay, work);
        } catch (const std::system_error &) {
            // No threads to be had: the reading thread plans the rows itself.
            started.emplace(0, 1, kBytesOnTheirWay, work);
        }
        OrderedPipeline<Batch<Planner>> &pipeline = *started;
        const auto written = [this](Batch<Planner> &batch) { write(batch); };
        std::exception_ptr readFailure; // after the rows read before it
        for (bool more = true; more && !readFailure;) {
            Batch<Planner> &batch = pipeline.next(written);
            batch.clear();
            try {
                more = reader_.read(batch.records, kRowsPerBatch, kBatchBytes);
            } catch (...) {
                readFailure = std::current_exception();
            }
            if (batch.records.size() > 0)
                pipeline.give(batch.cost());
        }
        pipeline.finish(written);
        if (readFailure)
            std::rethrow_exception(readFailure);
    }
    PlanSummary summary;
    summary.rows = rows_;
    summary.emptyRows = emptyRows_;
    summary.badRows = badRows_;
    summary.messages = std::move(messages_);
    summary.totalTax = sums_.totalText();
    summary.saving = sums_.savingText();
    if constexpr (kAnnual<Planner>) {
        summary.moreThan12Months = sums_.moreThan12Months;
        summary.deductionsAboveWage = sums_.deductionsAboveWage;
    }
    return summary;
}

} // namespace

int workersFor(int cpus) {
    return cpus <= 1 ? 0 : std::min(cpus - 1, kMostWorkers);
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
        return Rows<AnnualRows>(reader, inputName, output, options, workers,
                                AnnualRows{options.foldBonus})
            .run();
    if (options.exact)
        return Rows<ExactRows>(reader, inputName, output, options, workers).run();
    CentsRows cents;
    cents.rules = &rules;
    return Rows<CentsRows>(reader, inputName, output, options, workers, cents).run();
}

} // namespace tovanic::payroll
