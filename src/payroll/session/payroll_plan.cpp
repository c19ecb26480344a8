/*
 * Turns a payroll file into a plan held in memory, answers questions about its rows and saves it.
 * planPayroll opens the input, passes it to a record source and runs planRows with a KeptRows as
 * its output: begin makes the PayrollPlan, write fills its row store batch by batch, and finish
 * then ties the messages on bad rows to the stored rows. The reading methods and save are const
 * and work from that store, except sourceLine, which goes back to the file. Failures caught on the
 * way end as a status and a message in the result.
 */
#include "payroll/session/payroll_plan.h"

#include "payroll/input/csv_reader.h"
#include "payroll/input/descriptor.h"
#include "payroll/input/encodings.h"
#include "payroll/input/file_kinds.h"
#include "payroll/input/payroll_records.h"
#include "payroll/input/pipe_copy.h"
#include "payroll/input/workbook_reader.h"
#include "payroll/input/xls/compound_file.h"
#include "payroll/input/xls_reader.h"
#include "payroll/output/csv_rows.h"
#include "payroll/output/encoder.h"
#include "payroll/output/output_buffer.h"
#include "payroll/output/replacing_output.h"
#include "payroll/output/workbook_writer.h"
#include "payroll/plan/annual_planner.h"
#include "payroll/plan/columns.h"
#include "payroll/text/ascii.h"
#include "payroll/text/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tovanic::payroll {

namespace {

// Rows written at a time when a plan is saved.
constexpr std::size_t kSaveRows = 2048;

std::string fileNameOf(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string errnoText(int error) {
    return std::strerror(error);
}

// The bytes of a text as they are read, counted for the progress.
class CountingSource : public ByteSource {
  public:
    // Keeps references to both arguments, so the source and the counter must outlive this object.
    CountingSource(ByteSource &source, std::atomic<long long> &count)
        : source_(source), count_(count) {}
    std::size_t read(char *into, std::size_t most) override {
        const std::size_t got = source_.read(into, most);
        // Relaxed is enough: the number is for display and orders no other memory. What was got is
        // added, not what was asked for, so a short read counts right and the end of the input
        // adds 0.
        count_.fetch_add(static_cast<long long>(got), std::memory_order_relaxed);
        return got;
    }

  private:
    ByteSource &source_;
    std::atomic<long long> &count_;
};

} // namespace

// The output that keeps every row in the plan.
class KeptRows : public PlanOutput {
  public:
    // `annual` says whether the rules are of the annual model; begin needs it to find the columns
    // of the plan's cells.
    KeptRows(bool annual) : annual_(annual) {}

    // Rows are asked for as cells, since write reads rows.cells and rows.values and never the CSV
    // text.
    Form form() const override { return Form::Cells; }

    void begin(const PlanLayout &layout) override {
        // Plain `new`, because the constructor is private and open to this friend but not to
        // std::make_unique. The two widths of the row store are fixed here, so begin must come
        // before the first write.
        plan.reset(new PayrollPlan(layout.header.size(), layout.planColumns.size()));
        PayrollPlan &p = *plan;
        p.layout_ = layout;
        // The copied layout still points at the source's rows above the header. The plan takes its
        // own copy and points the layout at that, so it can outlive the source; the pointer leads
        // into the plan itself, which therefore must not move.
        if (layout.above) {
            p.above_ = *layout.above;
            p.formats_.assign(layout.above->formats.begin(), layout.above->formats.end());
            p.above_.formats = p.formats_; // the source's go with it
            p.layout_.above = &p.above_;
        }
        // Carried names first, then the plan's: text() tells the two kinds of column apart by this
        // order.
        p.names_ = layout.header;
        p.names_.insert(p.names_.end(), layout.planColumns.begin(), layout.planColumns.end());
        // Filled before the lookup, so that if PayrollColumns throws, every cell reads as having
        // no column instead of column 0.
        p.planCellColumns_.fill(kNoColumn);
        try {
            const PayrollColumns columns(
                layout.header, [](std::size_t, const std::string &what) { return DataError{what}; },
                annual_);
            for (std::size_t i = 0; i < kPlanCellCount; ++i)
                p.planCellColumns_[i] = columns.column(static_cast<PlanCell>(i));
        } catch (const DataError &) {
            // The header was taken already: its names name each column once.
        }
    }

    void write(const PlannedRows &rows) override {
        PayrollPlan &p = *plan;
        // Taken once: from the rows above the header if they had formats, otherwise from the first
        // batch that brings some. Later batches leave them alone.
        if (p.formats_.empty() && !rows.formats.empty())
            p.formats_.assign(rows.formats.begin(), rows.formats.end());
        const std::size_t width = p.carriedCount();
        const std::size_t values = p.layout_.planColumns.size();
        // Cells and values lie flat, row after row. With 5 carried columns, cell 1 of row 2 is at
        // 2 * 5 + 1 = 11; with 3 plan columns, that row's values start at 6. Lines are there for
        // each row because planPayroll sets keepEveryRow.
        for (std::size_t r = 0; r < rows.rows; ++r) {
            cells_.clear();
            for (std::size_t k = 0; k < width; ++k)
                cells_.push_back(rows.cell(rows.cells[r * width + k]));
            p.rows_.add(cells_, std::span<const PlanValue>(rows.values).subspan(r * values, values),
                        rows.lines[r]);
        }
    }

    std::unique_ptr<PayrollPlan> plan;

  private:
    bool annual_;
    std::vector<Cell> cells_;
};

// A PlanCell whose column the input lacks keeps the default of RowCells. Any other index in
// `columns` must lie within `cells`, which is not checked here.
RowCells RowInput::planCells() const {
    RowCells row;
    for (std::size_t i = 0; i < kPlanCellCount; ++i)
        if (columns[i] != kNoColumn)
            row.cells[i] = cells[columns[i]].cell();
    return row;
}

// The result starts out as Failed, so the early returns and most handlers need set nothing but the
// error.
PlanResult planPayroll(const std::string &path, const ReadOptions &read, const Schedule &schedule,
                       PlanProgress &progress) {
    PlanResult result;
    const std::string name = fileNameOf(path);
    const cents::Rules &rules = schedule.rules ? *schedule.rules : cents::defaultRules();
    // The rules are compared by address: an equal copy of the default rules would be refused as
    // well.
    if (schedule.exact && &rules != &cents::defaultRules()) {
        result.error = "the window's unrounded amounts are planned under 2011-09 only";
        return result;
    }
    try {
        Descriptor input;
        input.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (input.fd < 0) {
            result.error = "cannot open " + name + ": " + errnoText(errno);
            return result;
        }
        struct stat status {};
        // Opening a directory read-only succeeds, so it is caught here and told with the text of
        // EISDIR. Should fstat fail, the zeroed status matches neither a directory nor a regular
        // file, and the input is read as one of unknown size.
        if (::fstat(input.fd, &status) == 0 && S_ISDIR(status.st_mode)) {
            result.error = "cannot read " + name + ": " + errnoText(EISDIR);
            return result;
        }
        // The name alone decides the kind, not the content: what is neither a workbook's nor an
        // xls name is read as text.
        const bool text = !isWorkbookName(name) && !isXlsName(name);
        progress.totalBytes = text && S_ISREG(status.st_mode) ? status.st_size : 0;
        // A text's bytes counted as they are read, for the progress.
        FileSource file(input.fd);
        // Declared before `records` and so destroyed after it, as the source opened into `records`
        // is given a pointer to this counter.
        CountingSource counting(file, progress.bytes);
        PayrollRecords records(input.fd);
        RecordsToOpen open;
        open.kind = isWorkbookName(name) ? RecordsToOpen::Kind::Workbook
                    : isXlsName(name)    ? RecordsToOpen::Kind::Xls
                                         : RecordsToOpen::Kind::Text;
        open.fd = input.fd;
        open.name = name;
        open.regularFile = S_ISREG(status.st_mode);
        open.sheet = read.sheet;
        if (!read.encoding.empty())
            open.encoding = read.encoding;
        open.textBytes = &counting;
        RecordSource &source = openPayrollRecords(records, open);

        PlanOptions options;
        options.exact = schedule.exact;
        options.rules = &rules;
        options.foldBonus = schedule.foldBonus;
        options.workers = schedule.workers;
        options.year = schedule.year != 0 ? schedule.year : AnnualPlanner::yearOfTheClock();
        options.replacePlan = read.replacePlan;
        options.headerRow = read.headerRow;
        options.separator = read.separator;
        options.keepEveryRow = true;
        options.mostMessages = PayrollPlan::kMostBadRows;
        options.cancel = &progress.cancel;
        options.recordsRead = &progress.records;
        KeptRows kept(rules.model == cents::TaxModel::Annual);
        PlanSummary summary = planRows(source, name, kept, options);
        // The plan exists once planRows has called begin. If planRows throws, `kept` goes with
        // whatever rows it had gathered, and no part of a plan gets out.
        PayrollPlan &plan = *kept.plan;
        plan.inputPath_ = path;
        plan.inputName_ = name;
        // An empty sheet name later marks a text input: sourceLine and writeWorkbook both go by
        // it.
        if (records.workbook)
            plan.sheetName_ = records.workbook->sheetName();
        else if (records.xls)
            plan.sheetName_ = records.xls->sheetName();
        if (records.decoding) {
            plan.encoding_ = records.decoding->encoding();
            plan.utf8Mark_ = records.decoding->utf8Mark();
        }
        // Must follow the setting of inputName_, whose length finish uses to take the messages
        // apart, and come before the plan is moved into the result.
        plan.finish(std::move(summary));
        result.plan = std::move(kept.plan);
        result.status = PlanResult::Status::Planned;
    } catch (const Cancelled &) {
        result.status = PlanResult::Status::Cancelled;
    } catch (const DataError &error) {
        result.error = error.message;
    } catch (const DecodeError &error) {
        result.error = name + ":" + std::to_string(error.line) + ": " +
                       notTextMessage(error.encoding, error.byte);
    } catch (const ReadError &error) {
        // Running out of memory may arrive as a ReadError too; it is told as such, without blaming
        // the file.
        result.error = error.error == ENOMEM
                           ? "out of memory"
                           : "cannot read " + name + ": " + errnoText(error.error);
    } catch (const CopyError &error) {
        result.error = "cannot copy " + name + " to a file in " + error.directory + ": " +
                       errnoText(error.error);
    } catch (const std::bad_alloc &) {
        result.error = "out of memory";
    } catch (const std::exception &error) {
        result.error = error.what();
    } catch (...) {
        result.error = "an unknown failure";
    }
    if (result.status != PlanResult::Status::Planned)
        result.plan.reset();
    return result;
}

// Called once, after the last row is stored, since it looks up rows by their lines.
void PayrollPlan::finish(PlanSummary summary) {
    summary_ = std::move(summary);
    badRows_.reserve(summary_.messages.size());
    for (std::size_t i = 0; i < summary_.messages.size(); ++i) {
        BadRow bad;
        bad.message = summary_.messages[i];
        // "NAME:PLACE: what", the name known and a place holding no ": ".
        const std::size_t end = bad.message.find(": ", inputName_.size() + 1);
        // In "pay.csv:7: no wage" the search starts at 8, past the name and its colon, and finds
        // 9, which gives "pay.csv:7". Starting there keeps a ": " within the file name from ending
        // the place early. With none found, the place is the whole message.
        bad.place = bad.message.substr(0, end);
        bad.line = summary_.messageLines[i];
        const std::size_t row = rowAtLine(bad.line);
        if (row != kNoRow && line(row) == bad.line && this->bad(row))
            bad.row = row;
        badRows_.push_back(std::move(bad));
    }
    // The messages are the bad rows' now.
    std::vector<std::string>().swap(summary_.messages);
    // Swapping with an empty vector frees the storage, which clear() would keep for as long as the
    // plan lives.
    std::vector<long>().swap(summary_.messageLines);
}

bool PayrollPlan::bad(std::size_t row) const {
    // A plan always has a value; a bad row's are all empty.
    return rows_.valuesPerRow() > 0 && rows_.value(row, 0).kind == PlanValue::Kind::Empty;
}

// The column must be below columnCount(); it is not checked. With 5 carried columns, column 7 is
// plan value 2.
std::string PayrollPlan::text(std::size_t row, std::size_t column) const {
    std::string text;
    if (column < carriedCount()) {
        appendCellShown(text, rows_.cell(row, column), formats_);
        return text;
    }
    char buffer[kMostPlanFieldBytes];
    const PlanValue value = rows_.value(row, column - carriedCount());
    return std::string(buffer, putPlanValue(buffer, value));
}

RowInput PayrollPlan::input(std::size_t row) const {
    RowInput input;
    input.line = line(row);
    input.names = layout_.header;
    RowStore::Row cells;
    rows_.unpack(row, cells);
    for (const Cell &cell : cells.cells) {
        // The unpacked row is local to this call, so the text is copied. `shown` is made here
        // because RowInput does not carry the formats needed to make it later.
        InputCell owned{cell.kind, std::string(cell.text), cell.number, cell.format, {}};
        appendCellShown(owned.shown, cell, formats_);
        input.cells.push_back(std::move(owned));
    }
    input.columns = planCellColumns_;
    return input;
}

// The binary search needs badRows_ in rising order of line, the order finish keeps from the
// messages. Entries that share the line are then passed over until one names this very row. A bad
// row past the first kMostBadRows has no entry and gives nullptr, though bad() is true for it.
const BadRow *PayrollPlan::badRowOf(std::size_t row) const {
    const auto found =
        std::lower_bound(badRows_.begin(), badRows_.end(), line(row),
                         [](const BadRow &bad, long line) { return bad.line < line; });
    for (auto at = found; at != badRows_.end() && at->line == line(row); ++at)
        if (at->row == row)
            return &*at;
    return nullptr;
}

std::size_t PayrollPlan::rowAtLine(long line) const {
    std::size_t low = 0, high = rows_.size(); // the first row after `line` is in [low, high]
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (rows_.line(middle) <= line)
            low = middle + 1;
        else
            high = middle;
    }
    return low == 0 ? kNoRow : low - 1;
}

// Decodes from the start of the file up to the wanted line, so the cost grows with the line's
// number.
std::string PayrollPlan::sourceLine(long wanted) const {
    constexpr std::size_t kMostBytes = 4096;
    if (!sheetName_.empty() || wanted < 1)
        return {};
    Descriptor input;
    input.fd = ::open(inputPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (input.fd < 0)
        return {};
    std::string found;
    try {
        FileSource file(input.fd);
        DecodingSource decoding(file, encoding_);
        decoding.start();
        char block[1 << 16];
        // `line` and `found` live outside the loop, so a line may run across two blocks.
        long line = 1;
        for (std::size_t got; (got = decoding.read(block, sizeof block)) > 0;) {
            for (std::size_t i = 0; i < got; ++i) {
                if (block[i] == '\n') {
                    // Compared before it is counted up: this newline ends the wanted line, and the
                    // rest of the file is not read.
                    if (line++ == wanted)
                        return found;
                } else if (line == wanted && found.size() < kMostBytes) {
                    found += block[i];
                }
            }
        }
    } catch (...) {
        // A line after the bytes that are no text: what was found of it.
    }
    // Reached for a last line without a newline, and with nothing found when the file has fewer
    // lines.
    return found;
}

void PayrollPlan::writeText(int fd) const {
    // As tovanic-plan: the input's encoding, UTF-16 little-endian after a
    // mark, a UTF-8 input's mark kept.
    const std::string target = encoding_.empty() ? "UTF-8" : encoding_;
    const std::string lower = lowerAsciiCopy(target);
    // Covers the names with a byte order as well: a UTF-16BE input is also written little-endian.
    const bool utf16 = lower == "utf16" || lower.starts_with("utf-16");
    std::optional<Encoder> encoder;
    if (utf16)
        encoder.emplace("UTF-16LE");
    else if (!isUtf8Name(target))
        encoder.emplace(target);
    OutputBuffer buffer(fd, encoder ? &*encoder : nullptr);
    // The mark is given in UTF-8 like the rest of the text; encoded as UTF-16LE it becomes FF FE.
    // It must come before the header, which output.begin writes.
    if (utf16 || utf8Mark_)
        buffer.write("\xEF\xBB\xBF");
    TextOutput output(buffer);
    output.begin(layout_);
    PlannedRows planned;
    RowStore::Row row;
    const char separator = layout_.separator;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        rows_.unpack(r, row);
        for (std::size_t k = 0; k < row.cells.size(); ++k) {
            if (k > 0)
                planned.text += separator;
            appendCellField(planned.text, row.cells[k], formats_, separator);
        }
        appendPlanFields(planned.text, row.values, separator);
        // The count goes up first, whichever condition holds. 5000 rows go out as 2048, 2048 and
        // 904; a plan without rows writes the header alone.
        if (++planned.rows == kSaveRows || r + 1 == rows_.size()) {
            output.write(planned);
            planned.clear();
        }
    }
    // Has to succeed before save puts the new file in place, or the tail of the plan could be
    // missing from it.
    buffer.flush();
}

void PayrollPlan::writeWorkbook(int fd, const std::string &path) const {
    WorkbookOutput output(fd, path, sheetName_.empty() ? "Sheet1" : sheetName_);
    output.begin(layout_);
    PlannedRows planned;
    RowStore::Row row;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        rows_.unpack(r, row);
        for (const Cell &cell : row.cells)
            planned.addCell(cell);
        planned.values.insert(planned.values.end(), row.values.begin(), row.values.end());
        if (++planned.rows == kSaveRows || r + 1 == rows_.size()) {
            // Set for each batch before it is written, since the cells carry only a format number
            // and the formats themselves are the plan's.
            planned.formats = formats_;
            output.write(planned);
            planned.clear();
        }
    }
    // Must come after the last batch and before save commits the file.
    output.finish();
}

SaveResult PayrollPlan::save(const std::string &path, SaveForm form) const {
    SaveResult result;
    // Goes by the full count, not by badRows_, which stops at kMostBadRows. Refusing here comes
    // before the output is opened, so nothing on disk is touched.
    if (summary_.badRows > 0) {
        result.status = SaveResult::Status::BadRows;
        return result;
    }
    struct stat input {
    }, existing{};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    // Device and inode are compared, not paths, so a link or another spelling of the input's path
    // is recognised too. If the input is gone, nothing can match and the plan is saved from
    // memory.
    if (exists && ::stat(inputPath_.c_str(), &input) == 0 && input.st_dev == existing.st_dev &&
        input.st_ino == existing.st_ino) {
        result.status = SaveResult::Status::SameFile;
        return result;
    }
    Descriptor direct; // a device, a FIFO, a socket: written to as it is
    std::optional<ReplacingOutput> replacing;
    int fd = -1;
    if (exists && !S_ISREG(existing.st_mode)) {
        // Written in place, since a replacement would put a plain file where the device was.
        // O_NOCTTY keeps a terminal from becoming the process's controlling one.
        direct.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (direct.fd < 0) {
            result.error = "cannot open " + path + ": " + errnoText(errno);
            return result;
        }
        fd = direct.fd;
    } else {
        // Replacing a file takes write permission on its directory, not on the file, so a
        // read-only file would be replaced without this check. AT_EACCESS asks for the effective
        // user, as open would.
        if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            result.error = "cannot write " + path + ": " + errnoText(errno);
            return result;
        }
        replacing.emplace(path);
        if (!replacing->open()) {
            result.error = "cannot create a file beside " + path + ": " + errnoText(errno);
            return result;
        }
        fd = replacing->fd();
    }
    // Each handler returns before the commit, so a failed write does not replace an existing file.
    // A device keeps what had already reached it.
    try {
        if (form == SaveForm::Workbook)
            writeWorkbook(fd, path);
        else
            writeText(fd);
    } catch (const WriteError &error) {
        result.error = error.error == ENOMEM
                           ? "out of memory"
                           : "cannot write " + path + ": " + errnoText(error.error);
        return result;
    } catch (const DataError &error) {
        result.error = error.message;
        return result;
    } catch (const TemporaryDirectoryError &error) {
        result.error =
            "cannot make a temporary file in " + error.directory + ": " + errnoText(error.error);
        return result;
    } catch (const std::bad_alloc &) {
        result.error = "out of memory";
        return result;
    } catch (const std::exception &error) {
        result.error = error.what();
        return result;
    }
    // Empty for a device, which has nothing to commit and counts as saved once written.
    if (replacing && !replacing->commit()) {
        result.error = "cannot replace " + path + ": " + errnoText(errno);
        return result;
    }
    result.status = SaveResult::Status::Saved;
    return result;
}

} // namespace tovanic::payroll
