/*
 * Reads a CSV of pay rows and writes each row back with its plan's columns appended, then returns
 * the row count and sums. The header is read first, since it fixes where the inputs stand and how
 * many fields a row has. Then the calling thread fills batches in a ring, workers turn them into
 * output text, and the calling thread writes them, oldest first, and adds up their sums. A failure
 * in reading or planning travels inside its batch and is rethrown only after the rows before it
 * are written. Reader, output and running sums stay on the calling thread and need no lock.
 */
#include "payroll/plan_rows.h"

#include "payroll/amounts.h"
#include "payroll/cents.h"

#include "core/amount_text.h"
#include "core/plan/annual_plan.h"
#include "core/tax/wage_tax.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tovanic::payroll {

namespace {

struct ColumnName {
    std::string_view chinese;
    std::string_view english; // matched without regard to case
};

constexpr ColumnName kPay{"待发薪金", "pay"};
constexpr ColumnName kMonths{"剩余月份数", "months"};
constexpr ColumnName kPaid{"已发一次性奖金总和", "paid_bonus"};

// The largest size_t, which no field index reaches; paid_ keeps it when the header lacks that
// optional column.
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
constexpr std::size_t kShownCodePoints = 60; // of a cell in a message
// With 4 workers the ring has 8 batches, so at most 8 * 2048 = 16384 rows are held at once.
constexpr std::size_t kRowsPerBatch = 2048;
constexpr int kMostWorkers = 4;

// Folds only A to Z, whatever the locale; other bytes, such as those of Chinese text, must match
// exactly. The sizes are compared first because std::equal is given no end for b.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

bool names(std::string_view header, const ColumnName &column) {
    const std::string_view name = trimBlanks(header);
    return name == column.chinese || equalsIgnoringCase(name, column.english);
}

// A cell as a message shows it: on one line, control characters written as
// escapes, and cut short after kShownCodePoints code points.
std::string shown(std::string_view cell) {
    std::string text = "\"";
    std::size_t codePoints = 0;
    for (const char byte : cell) {
        const auto c = static_cast<unsigned char>(byte);
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the other bytes count.
        // The cut therefore falls before the 61st character and never inside one.
        if ((c & 0xC0) != 0x80 && ++codePoints > kShownCodePoints) {
            text += "...";
            break;
        }
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            // Room for the four characters of an escape such as \x1B and the closing null.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            text += escape;
        } else {
            text += byte;
        }
    }
    return text + "\"";
}

// The inputs of one row, read on the reading thread.
struct RowInput {
    // Only the pair of the mode in use is filled. A blank or absent paid cell leaves the 0 set
    // here, which then counts as nothing paid.
    Cents payCents = 0, paidCents = 0; // cents mode
    double pay = 0, paid = 0;          // exact mode
    int months = 0;
    // Kept with the row because the reader has moved on by the time a worker finds that the row
    // has no plan.
    long line = 0;
};

// Rows on their way: read and checked on the reading thread, planned by a
// worker, written in order by the reading thread.
struct Batch {
    enum class State { Free, Read, Planned };
    // Changed to Read and Planned under the pipeline's mutex. Only Planned is waited for; workers
    // find their next batch by the counters instead.
    State state = State::Free;
    std::string carried; // each row's own fields as CSV, one after the other
    // Where each row ends in carried: rows "A,1" and "B,2" give carried "A,1B,2" and ends 3 and 6,
    // so the second row is the 3 bytes from 3 on.
    std::vector<std::size_t> carriedEnds;
    std::vector<RowInput> rows;
    std::string out; // the rows planned, ready to write
    std::size_t plannedRows = 0;
    // Set by fill() when reading fails, or by the worker. A worker's error for a row replaces one
    // from reading, which is right because every row in the batch comes before the place where
    // reading stopped.
    std::exception_ptr error; // ends the input after the rows planned
    __int128 totalCents = 0, savingCents = 0;
    // Kept row by row because a sum of doubles depends on how it is grouped; the cents above are
    // whole numbers and may be added up per batch.
    std::vector<double> totals, savings; // exact mode, added up in order when written

    // Resets every field, since the slot is filled again later. The strings and vectors keep their
    // capacity, so later rounds seldom allocate.
    void clear() {
        state = State::Free;
        carried.clear();
        carriedEnds.clear();
        rows.clear();
        out.clear();
        plannedRows = 0;
        error = nullptr;
        totalCents = savingCents = 0;
        totals.clear();
        savings.clear();
    }
};

// A ring of batches: the reading thread fills one, workers plan those filled,
// and the reading thread writes the oldest once it is planned, so that rows
// come out in the order read and memory holds at most the ring.
class Pipeline {
  public:
    using Work = std::function<void(Batch &)>;
    using Write = std::function<void(Batch &)>;

    // Two batches for each worker let the reading thread fill some while others are planned. The
    // threads start in the body, when the mutex and counters declared after threads_ already
    // exist.
    Pipeline(int workers, Work work, Write write)
        : ring_(2 * static_cast<std::size_t>(workers)), work_(std::move(work)),
          write_(std::move(write)) {
        for (int i = 0; i < workers; ++i)
            threads_.emplace_back([this] { planBatches(); });
    }
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    // Stops without writing: batches not yet taken are dropped, and a worker busy with one
    // finishes it first. Callers that want all rows written must call finish() before. This also
    // runs when an error unwinds the reading loop, so no worker outlives the ring.
    ~Pipeline() {
        {
            // Set under the lock so that a worker between testing its condition and going to sleep
            // cannot miss the wake-up.
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        filled_.notify_all();
        for (std::thread &thread : threads_)
            thread.join();
    }

    // The batch to fill next, once the oldest is written if the ring is full.
    Batch &next() {
        // The counts only grow, and their difference is the number of batches on their way. With 8
        // slots, 8 filled and 0 written, batch 0 is written first and its slot, 8 % 8 = 0, is
        // returned. filledCount_ is read without the lock because only this thread changes it. May
        // throw the error of the batch it writes.
        if (filledCount_ - writtenCount_ == ring_.size())
            writeOldest();
        return ring_[filledCount_ % ring_.size()];
    }

    // Hands the batch that next() gave to the workers.
    void submit() {
        {
            // The lock also publishes the rows just filled: a worker that sees the new count sees
            // the batch's contents too.
            const std::lock_guard lock(mutex_);
            ring_[filledCount_ % ring_.size()].state = Batch::State::Read;
            ++filledCount_;
        }
        filled_.notify_one();
    }

    // Writes every batch still on its way; rethrows the error that ended the input.
    void finish() {
        while (writtenCount_ < filledCount_)
            writeOldest();
    }

  private:
    void writeOldest() {
        Batch &batch = ring_[writtenCount_ % ring_.size()];
        {
            std::unique_lock lock(mutex_);
            // Batches may be finished out of order; waiting for this one, and not for whichever is
            // done, keeps the rows in the order read.
            planned_.wait(lock, [&] { return batch.state == Batch::State::Planned; });
        }
        // No lock is needed here: the worker is done with the batch, and none takes this slot
        // again until this thread submits it anew.
        write_(batch);
        // Tested after the write, so that the rows planned before the failure reach the output.
        // The batch is then not counted as written, and the caller is expected to give up the
        // pipeline.
        if (batch.error)
            std::rethrow_exception(batch.error);
        batch.clear();
        ++writtenCount_;
    }

    void planBatches() {
        for (;;) {
            Batch *batch = nullptr;
            {
                std::unique_lock lock(mutex_);
                filled_.wait(lock, [&] { return stopping_ || takenCount_ < filledCount_; });
                // Tested before taking a batch, so that stopping wins over work still waiting.
                if (stopping_)
                    return;
                // Counted up under the lock, so no two workers get the same batch; the planning
                // itself runs unlocked.
                batch = &ring_[takenCount_++ % ring_.size()];
            }
            try {
                work_(*batch);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // for the reading thread. The batch is still marked Planned below, or
                // writeOldest() would wait forever.
                batch->error = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                batch->state = Batch::State::Planned;
            }
            planned_.notify_all();
        }
    }

    std::vector<Batch> ring_;
    Work work_;
    Write write_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable filled_, planned_;
    bool stopping_ = false;
    std::size_t filledCount_ = 0;  // batches handed to the workers
    std::size_t takenCount_ = 0;   // of those, taken by a worker (guarded by mutex_)
    std::size_t writtenCount_ = 0; // batches written (reading thread only)
};

// One run over one input. The column indexes and header_ are set by readHeader() before any worker
// starts and do not change after it, so plan() may read them on several threads at once; the
// reader, the output, emptyLine_ and the sums belong to the calling thread.
class Rows {
  public:
    Rows(CsvReader &reader, std::string_view inputName, OutputBuffer &output,
         const PlanOptions &options)
        : reader_(reader), inputName_(inputName), output_(output), options_(options) {}

    PlanSummary run();

  private:
    void readHeader();
    std::size_t findColumn(const ColumnName &column, bool required) const;
    bool fill(Batch &batch);
    RowInput readRow() const;
    void plan(Batch &batch) const;
    void write(Batch &batch);

    DataError error(long line, const std::string &what) const;
    [[noreturn]] void failCell(std::size_t column, Problem problem) const;
    std::string columnName(std::size_t column) const;
    DataError readError(const CsvError &error) const;

    CsvReader &reader_;
    std::string_view inputName_;
    OutputBuffer &output_;
    PlanOptions options_;

    std::vector<std::string> header_;
    std::size_t pay_ = kNoColumn, months_ = kNoColumn, paid_ = kNoColumn;
    long emptyLine_ = 0; // the first of the empty lines read since the last row
    long long rows_ = 0;
    __int128 totalCents_ = 0, savingCents_ = 0; // a whole payroll may pass 2^63 cents
    double totalAmount_ = 0, savingAmount_ = 0;
};

// Returns the error instead of throwing it, so that a worker can store it in its batch while the
// reading thread throws it.
DataError Rows::error(long line, const std::string &what) const {
    return DataError{std::string(inputName_) + ":" + std::to_string(line) + ": " + what};
}

// Falls back to a number counted from 1 when the header cell is blank, lies beyond the header, or
// the header is not read yet: index 2 becomes "column 3".
std::string Rows::columnName(std::size_t column) const {
    if (column < header_.size()) {
        const std::string_view name = trimBlanks(header_[column]);
        if (!name.empty())
            return std::string(name);
    }
    return "column " + std::to_string(column + 1);
}

// Takes line and text from the reader, so it must be called while the reader still stands on the
// bad row.
void Rows::failCell(std::size_t column, Problem problem) const {
    throw error(reader_.line(),
                columnName(column) + ": " + shown(reader_.field(column)) + " " + problem);
}

DataError Rows::readError(const CsvError &failure) const {
    const std::string column = columnName(failure.field) + ": ";
    const long line = failure.line;
    switch (failure.kind) {
    case CsvError::UnclosedQuote:
        return error(line,
                     column + "a quoted field has no closing quote before the end of the input");
    case CsvError::QuoteInUnquotedField:
        return error(line, column + "a quote inside a field that is not quoted, after " +
                               shown(failure.text) + " (quote the field and double the quote)");
    case CsvError::TextAfterClosingQuote:
        return error(line,
                     column + shown(failure.text) + " is followed by text after its closing quote");
    case CsvError::BareCarriageReturn:
        return error(line, column + "a carriage return that is not followed by a line feed");
    case CsvError::RecordTooLong:
        return error(line, column + "a record longer than 1 MiB (a quote left open?)");
    // Leaves the switch for the message below, which needs the byte written out in hex.
    case CsvError::NotUtf8:
        break;
    }
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", failure.byte);
    return error(line, column + "not UTF-8 text (byte " + byte + ")");
}

// Goes on after a match to catch a second one: a header with both "pay" and "待发薪金" is refused, as
// it would be unclear which to use. This holds for the optional column too.
std::size_t Rows::findColumn(const ColumnName &column, bool required) const {
    std::size_t found = kNoColumn;
    for (std::size_t i = 0; i < header_.size(); ++i) {
        if (!names(header_[i], column))
            continue;
        if (found != kNoColumn)
            throw error(reader_.line(), columnName(i) + ": " + shown(header_[i]) +
                                            " names the column " + std::string(column.chinese) +
                                            " a second time");
        found = i;
    }
    if (found == kNoColumn && required)
        throw error(reader_.line(), "no column " + std::string(column.chinese) + " (or " +
                                        std::string(column.english) + ") in the header");
    return found;
}

void Rows::readHeader() {
    try {
        if (!reader_.next())
            throw error(1, "no header line (the input is empty)");
    } catch (const CsvError &failure) {
        throw readError(failure);
    }
    // Copied, since the names are needed for messages long after the reader has gone on to other
    // rows.
    header_.clear();
    for (std::size_t i = 0; i < reader_.fieldCount(); ++i)
        header_.emplace_back(reader_.field(i));
    pay_ = findColumn(kPay, true);
    months_ = findColumn(kMonths, true);
    paid_ = findColumn(kPaid, false);

    std::string line;
    for (const std::string &name : header_) {
        appendField(line, name);
        line += ',';
    }
    for (std::string_view name : kPlanColumns) {
        line += name;
        line += ',';
    }
    // Every name was followed by a comma, so the last comma becomes the line end.
    line.back() = '\n';
    output_.write(line);
}

RowInput Rows::readRow() const {
    // Checked first: it makes the column indexes found in the header valid for this row.
    if (reader_.fieldCount() != header_.size())
        throw error(reader_.line(), std::to_string(reader_.fieldCount()) +
                                        " fields where the header has " +
                                        std::to_string(header_.size()));
    RowInput row;
    row.line = reader_.line();
    // An amount in the mode's own form: cents, or the double nearest to it.
    const auto readAmountCell = [this](std::size_t column, Cents &cents, double &amount) {
        const std::string_view cell = reader_.field(column);
        if (Problem problem =
                options_.exact ? readExactAmount(cell, amount) : readCents(cell, cents))
            failCell(column, problem);
    };
    readAmountCell(pay_, row.payCents, row.pay);
    if (Problem problem = readMonths(reader_.field(months_), row.months))
        failCell(months_, problem);
    // The one input cell that may be blank, or whose column may be missing; a blank pay or months
    // cell goes to its reader like any other text.
    if (paid_ != kNoColumn && !trimBlanks(reader_.field(paid_)).empty())
        readAmountCell(paid_, row.paidCents, row.paid);
    return row;
}

// Reads rows into the batch until it is full (true) or the input ends, by
// its end or by an error kept in the batch (false).
bool Rows::fill(Batch &batch) {
    try {
        while (batch.rows.size() < kRowsPerBatch) {
            if (!reader_.next())
                return false;
            if (reader_.isEmptyLine()) {
                // Not an error yet, as the input may end here. The line is remembered across
                // batches, so a row that opens the next batch still reveals the gap, and the
                // message names the first empty line.
                if (emptyLine_ == 0)
                    emptyLine_ = reader_.line();
                continue;
            }
            if (emptyLine_ != 0)
                throw error(emptyLine_,
                            "an empty line between rows (only the last lines may be empty)");
            batch.rows.push_back(readRow());
            if (!reader_.anyFieldQuoted()) {
                batch.carried += reader_.joinedFields(); // no field needs quotes: as read
            } else {
                for (std::size_t i = 0; i < reader_.fieldCount(); ++i) {
                    if (i > 0)
                        batch.carried += ',';
                    // Once any field was quoted, the fields are written anew one by one, so that
                    // those needing quotes get them again.
                    appendField(batch.carried, reader_.field(i));
                }
            }
            batch.carriedEnds.push_back(batch.carried.size());
        }
        return true;
    } catch (const CsvError &failure) {
        batch.error = std::make_exception_ptr(readError(failure));
    } catch (...) {
        batch.error = std::current_exception();
    }
    return false;
}

// On a worker: the plan of every row of the batch.
void Rows::plan(Batch &batch) const {
    std::size_t carriedBegin = 0;
    for (std::size_t i = 0; i < batch.rows.size(); ++i) {
        const RowInput &row = batch.rows[i];
        const std::string_view carried =
            std::string_view(batch.carried)
                .substr(carriedBegin, batch.carriedEnds[i] - carriedBegin);
        carriedBegin = batch.carriedEnds[i];
        std::string &out = batch.out;
        if (!options_.exact) {
            const std::optional<CentsPlan> plan =
                planInCents(row.payCents, row.months, row.paidCents);
            if (!plan) {
                // Ends the batch here: out and plannedRows cover just the rows before this one.
                batch.error = std::make_exception_ptr(
                    error(row.line, columnName(pay_) + ": the planner gives no plan for this row"));
                return;
            }
            out += carried;
            out += ',';
            appendCents(out, plan->wage);
            out += ',';
            appendCount(out, plan->centMoreMonths);
            // The ten values must follow the order of kPlanColumns, here as in the exact branch.
            for (const Cents amount : {plan->centMoreWageTax, plan->wageTax, plan->bonus, plan->bonusTax, plan->total,
                                       plan->paidBonusTax, plan->allWageTotal, plan->saving}) {
                out += ',';
                appendCents(out, amount);
            }
            out += '\n';
            batch.totalCents += plan->total;
            batch.savingCents += plan->saving;
            ++batch.plannedRows;
            continue;
        }
        const AnnualPlan plan = planFor(row.pay, row.months, row.paid);
        if (!plan.sheet) {
            batch.error = std::make_exception_ptr(
                error(row.line, columnName(pay_) + ": the planner gives no plan for this row"));
            return;
        }
        const Sheet &sheet = *plan.sheet;
        // The pay split evenly over the months left, with no bonus: 120000 over 12 months asks for
        // yuexinshui(10000) and takes it 12 times. An empty result counts as 0.
        const double allWage = row.months * yuexinshui(row.pay / row.months).value_or(0);
        const double saving = allWage - sheet.total;
        out += carried;
        // December is always a month left.
        for (const std::string &text :
             {amountToText(sheet.wages[11]), std::string("0"), amountToText(sheet.monthTaxes[11]),
              amountToText(sheet.monthTaxes[11]), amountToText(sheet.bonus), amountToText(sheet.bonusTax), amountToText(sheet.total),
              amountToText(plan.paidBonusTax), amountToText(allWage), amountToText(saving)}) {
            out += ',';
            out += text;
        }
        out += '\n';
        batch.totals.push_back(sheet.total);
        batch.savings.push_back(saving);
        ++batch.plannedRows;
    }
}

// On the reading thread, batch after batch in the order read.
void Rows::write(Batch &batch) {
    output_.write(batch.out);
    rows_ += static_cast<long long>(batch.plannedRows);
    totalCents_ += batch.totalCents;
    savingCents_ += batch.savingCents;
    // Added one at a time, as a single running sum over the whole input, so the result does not
    // depend on the number of workers.
    for (double total : batch.totals)
        totalAmount_ += total;
    for (double saving : batch.savings)
        savingAmount_ += saving;
}

std::string centsText(__int128 cents) {
    std::string text;
    appendCents(text, cents);
    return text;
}

PlanSummary Rows::run() {
    readHeader();
    int workers = options_.workers;
    if (workers <= 0)
        workers =
            std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, kMostWorkers);
    {
        Pipeline pipeline(
            workers, [this](Batch &batch) { plan(batch); }, [this](Batch &batch) { write(batch); });
        for (;;) {
            Batch &batch = pipeline.next();
            const bool more = fill(batch);
            // Submitted even when the input has ended, since the batch may hold the last rows or
            // the error; an empty one passes through without effect.
            pipeline.submit();
            if (!more)
                break;
        }
        // Writes what is still in the ring. The block then ends and joins the workers before the
        // sums are turned into text.
        pipeline.finish();
    }
    PlanSummary summary;
    summary.rows = rows_;
    summary.totalTax = options_.exact ? amountToText(totalAmount_) : centsText(totalCents_);
    summary.saving = options_.exact ? amountToText(savingAmount_) : centsText(savingCents_);
    return summary;
}

} // namespace

PlanSummary planRows(CsvReader &reader, std::string_view inputName, OutputBuffer &output,
                     const PlanOptions &options) {
    return Rows(reader, inputName, output, options).run();
}

} // namespace tovanic::payroll
