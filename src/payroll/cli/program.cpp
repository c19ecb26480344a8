#include "payroll/cli/program.h"

#include "payroll/cli/arguments.h"
#include "payroll/cli/client_program.h"
#include "payroll/cli/exit_status.h"
#include "payroll/cli/help.h"
#include "payroll/input/csv_reader.h"
#include "payroll/input/encodings.h"
#include "payroll/input/file_kinds.h"
#include "payroll/input/payroll_records.h"
#include "payroll/input/pipe_copy.h"
#include "payroll/input/sheet_choice.h"
#include "payroll/input/workbook_reader.h"
#include "payroll/input/xls/compound_file.h"
#include "payroll/input/xls_reader.h"
#include "payroll/output/csv_rows.h"
#include "payroll/output/encoder.h"
#include "payroll/output/output_buffer.h"
#include "payroll/output/replacing_output.h"
#include "payroll/output/workbook_writer.h"
#include "payroll/plan/annual_planner.h"
#include "payroll/run/plan_rows.h"
#include "payroll/text/ascii.h"
#include "payroll/text/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tovanic::payroll {

namespace {

constexpr std::string_view kStdinName = "<stdin>";

// Writes the help or the version to standard output: kExitOk, or the status
// of the failure told.
int writeOut(std::string_view text) {
    try {
        writeAll(STDOUT_FILENO, text.data(), text.size());
        return kExitOk;
    } catch (const WriteError &error) {
        say(std::string("cannot write the output: ") + std::strerror(error.error));
        return kExitIoError;
    }
}

// The input: standard input or FILE, open.
struct Input {
    int fd = STDIN_FILENO;
    std::string name; // as messages name it
    struct stat status {};
    bool workbook = false;
    bool xls = false; // an Excel 97-2003 workbook

    Input() = default;
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;
    ~Input() {
        if (fd != STDIN_FILENO)
            ::close(fd);
    }
};

// Opens the input: kExitOk, or the status of the failure told.
int openInput(const Arguments &arguments, Input &input) {
    input.name = arguments.fromStdin() ? std::string(kStdinName) : *arguments.input;
    if (!arguments.fromStdin()) {
        const int fd = ::open(arguments.input->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            say("cannot open " + input.name + ": " + std::strerror(errno));
            return kExitNoInput;
        }
        input.fd = fd;
    }
    if (::fstat(input.fd, &input.status) == 0 && S_ISDIR(input.status.st_mode)) {
        say("cannot read " + input.name + ": " + std::strerror(EISDIR));
        return kExitNoInput;
    }
    input.workbook = !arguments.fromStdin() && isWorkbookName(input.name);
    input.xls = !arguments.fromStdin() && isXlsName(input.name);
    return kExitOk;
}

// Where the plan goes: standard output, a new file that replaces OUT, or OUT
// as it is.
struct Output {
    std::optional<ReplacingOutput> replacing;
    int direct = -1; // OUT a device, a FIFO or a socket, open
    int fd = STDOUT_FILENO;
    bool workbook = false;

    Output() = default;
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    ~Output() {
        if (direct >= 0)
            ::close(direct);
    }
};

bool sameFile(int fd, const std::string &path) {
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Opens the output: kExitOk, or the status of the failure told.
int openOutput(const Arguments &arguments, const Input &input, Output &output) {
    if (!arguments.output || arguments.check)
        return kExitOk;
    const std::string &name = *arguments.output;
    output.workbook = isWorkbookName(name);
    if (sameFile(input.fd, name)) {
        sayUsage("the output " + name + " is the input file");
        return kExitUsage;
    }
    struct stat existing {};
    const bool exists = ::stat(name.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device, a FIFO, a socket: written to as it is, never replaced.
        output.direct = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (output.direct < 0) {
            say("cannot open " + name + ": " + std::strerror(errno));
            return kExitCantCreate;
        }
        output.fd = output.direct;
        return kExitOk;
    }
    // As an editor would, an OUT that the user may not write is left alone,
    // whatever its folder allows.
    if (exists && ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
        say("cannot write " + name + ": " + std::strerror(errno));
        return kExitCantCreate;
    }
    output.replacing.emplace(name);
    if (!output.replacing->open()) {
        say("cannot create a file beside " + name + ": " + std::strerror(errno));
        return kExitCantCreate;
    }
    output.fd = output.replacing->fd();
    return kExitOk;
}

// Starts reading the input. Throws ReadError, DecodeError and DataError.
RecordSource &openRecords(const Arguments &arguments, const Input &input, PayrollRecords &records) {
    RecordsToOpen open;
    open.kind = input.workbook ? RecordsToOpen::Kind::Workbook
                : input.xls    ? RecordsToOpen::Kind::Xls
                               : RecordsToOpen::Kind::Text;
    open.fd = input.fd;
    open.name = input.name;
    open.regularFile = S_ISREG(input.status.st_mode);
    open.sheet = arguments.sheet.value_or("");
    open.encoding = arguments.encoding;
    return openPayrollRecords(records, open);
}

// What the plan is written to: text, through a buffer and an encoder, or a
// workbook.
struct Sink {
    std::optional<Encoder> encoder;
    std::optional<OutputBuffer> buffer;
    std::optional<TextOutput> text;
    std::optional<WorkbookOutput> workbook;

    PlanOutput &output() {
        if (workbook)
            return *workbook;
        return *text;
    }
    // Writes out what is held back. Throws WriteError.
    void finish() {
        if (workbook)
            workbook->finish();
        else
            buffer->flush();
    }
};

void openSink(const Arguments &arguments, const Output &output, const PayrollRecords &records,
              Sink &sink) {
    if (output.workbook) {
        sink.workbook.emplace(output.fd, *arguments.output,
                              records.workbook ? records.workbook->sheetName()
                              : records.xls    ? records.xls->sheetName()
                                               : "Sheet1");
        return;
    }
    // Text output in the input's encoding unless one is named; UTF-16 as a
    // spreadsheet saves it, little-endian after a mark.
    const std::string target = arguments.outputEncoding.value_or(
        records.decoding ? records.decoding->encoding() : "UTF-8");
    const std::string lower = lowerAsciiCopy(target);
    const bool utf16 = lower == "utf-16" || lower == "utf16" ||
                       (!arguments.outputEncoding && lower.starts_with("utf-16"));
    if (utf16)
        sink.encoder.emplace("UTF-16LE");
    else if (!isUtf8Name(target))
        sink.encoder.emplace(target);
    sink.buffer.emplace(output.fd, sink.encoder ? &*sink.encoder : nullptr);
    // A UTF-8 input's mark is kept for the spreadsheet that wanted it.
    const bool inputMark =
        !arguments.outputEncoding && records.decoding && records.decoding->utf8Mark();
    if ((arguments.bom || utf16 || inputMark) && !arguments.check)
        sink.buffer->write("\xEF\xBB\xBF");
    sink.text.emplace(*sink.buffer);
}

// Plans every row into the output, and names the sheet read in `sheet`
// (empty for text). The rows planned before a bad input still reach
// standard output or a device; a file named by -o is dropped whole, as it is
// when a row is bad. Throws what planRows throws, and CopyError.
PlanSummary plan(const Arguments &arguments, const Input &input, Output &output,
                 std::string &sheet) {
    PayrollRecords records(input.fd);
    RecordSource &source = openRecords(arguments, input, records);
    if (records.workbook)
        sheet = records.workbook->sheetName();
    Sink sink;
    openSink(arguments, output, records, sink);
    PlanOptions options;
    options.exact = arguments.exact;
    options.rules = arguments.rules;
    options.foldBonus = arguments.foldBonus;
    options.year = arguments.year;
    options.check = arguments.check;
    options.replacePlan = arguments.replacePlan;
    options.headerRow = arguments.headerRow;
    if (sink.encoder && !holdsEveryCharacter(sink.encoder->encoding()))
        options.outputEncoding = sink.encoder->encoding();
    options.separator = arguments.separator;
    PlanSummary summary;
    try {
        summary = planRows(source, input.name, sink.output(), options);
    } catch (const WriteError &) {
        throw;
    } catch (const std::exception &) {
        throw; // memory run out, or the like: nothing more is written
    } catch (...) {
        if (!output.replacing)
            sink.finish();
        throw;
    }
    if (summary.badRows > 0 && output.replacing)
        output.replacing->discard();
    else
        sink.finish();
    return summary;
}

int outOfMemory() {
    say("out of memory");
    return kExitOsError;
}

// Plans, and tells what stopped it: kExitOk or the status.
int planTold(const Arguments &arguments, const Input &input, Output &output, PlanSummary &summary,
             std::string &sheet) {
    try {
        summary = plan(arguments, input, output, sheet);
        return kExitOk;
    } catch (const TemporaryDirectoryError &error) {
        say("cannot make a temporary file in " + error.directory + ": " +
            std::strerror(error.error));
        return kExitCantCreate;
    } catch (const DataError &error) {
        tell(error.message);
        return kExitDataError;
    } catch (const DecodeError &error) {
        tell(input.name + ":" + std::to_string(error.line) + ": " +
             notTextMessage(error.encoding, error.byte));
        return kExitDataError;
    } catch (const ReadError &error) {
        if (error.error == ENOMEM)
            return outOfMemory();
        say("cannot read " + input.name + ": " + std::strerror(error.error));
        return kExitNoInput;
    } catch (const WriteError &error) {
        // The libraries of workbooks tell of memory as a failed write.
        if (error.error == ENOMEM)
            return outOfMemory();
        say("cannot write " + arguments.output.value_or("the output") + ": " +
            std::strerror(error.error));
        return kExitIoError;
    } catch (const CopyError &error) {
        // As a file beside OUT that cannot be made.
        say("cannot copy " + input.name + " to a file in " + error.directory + ": " +
            std::strerror(error.error));
        return kExitCantCreate;
    }
}

// The bad rows, the first of them each on its line, then how many more.
int tellBadRows(const PlanSummary &summary) {
    std::string lines;
    for (const std::string &message : summary.messages)
        lines += message + '\n';
    (void)!::write(STDERR_FILENO, lines.data(), lines.size());
    const long long unshown = summary.badRows - static_cast<long long>(summary.messages.size());
    if (unshown > 0)
        say("and " + std::to_string(unshown) + (unshown == 1 ? " more bad row" : " more bad rows") +
            " not shown (" + std::to_string(summary.badRows) + " in all)");
    return kExitDataError;
}

// The summary line: the rows, the sheet they came from and the sums.
void tellSummary(const Arguments &arguments, const PlanSummary &summary, const std::string &sheet,
                 bool workbookOut) {
    const auto rows = [](long long count) {
        return std::to_string(count) + (count == 1 ? " row" : " rows");
    };
    std::string line = rows(summary.rows) + (arguments.check ? " checked" : " planned");
    if (!sheet.empty())
        line += " from sheet " + sheetNameShown(sheet);
    line += "; sum of 总税 " + summary.totalTax + ", sum of 节税 " + summary.saving;
    // Rows that make little sense, planned all the same.
    std::string odd;
    if (summary.moreThan12Months > 0)
        odd += rows(summary.moreThan12Months) + " with more than 12 months";
    if (summary.deductionsAboveWage > 0)
        odd += (odd.empty() ? "" : ", ") + rows(summary.deductionsAboveWage) +
               " with deductions above the wage";
    if (summary.overCap > 0) {
        odd += (odd.empty() ? "" : ", ") + rows(summary.overCap) +
               " with a deduction above its cap, planned with the cap (";
        const char *separator = "";
        for (std::size_t i = 0; i < summary.overCapOf.size(); ++i) {
            if (summary.overCapOf[i] == 0)
                continue;
            odd += separator;
            odd += inputColumn(deductionCell(static_cast<cents::DeductionItem>(i))).chinese;
            odd += ' ' + std::to_string(summary.overCapOf[i]);
            separator = ", ";
        }
        odd += ')';
    }
    if (summary.bothHousing > 0)
        odd += (odd.empty() ? "" : ", ") + rows(summary.bothHousing) +
               " with both 住房贷款利息 and 住房租金, planned with the larger";
    if (!odd.empty())
        line += "; " + odd;
    if (summary.emptyRows > 0)
        line += "; " + std::to_string(summary.emptyRows) +
                (summary.emptyRows == 1 ? " empty row" : " empty rows") + " skipped";
    if (summary.hiddenRows > 0)
        line += "; " + rows(summary.hiddenRows) + " planned that the sheet hides";
    if (summary.rowsAboveHeader > 0)
        line += "; " + rows(summary.rowsAboveHeader) + " above the header " +
                (workbookOut ? "carried" : "skipped");
    if (summary.replacedColumns > 0)
        line += "; " + std::to_string(summary.replacedColumns) +
                (summary.replacedColumns == 1 ? " column" : " columns") +
                " of an earlier plan replaced";
    say(line);
}

int planProgram(int argc, char **argv) {
    const std::optional<Arguments> parsed = parseArguments(argc, argv);
    if (!parsed)
        return kExitUsage;
    const Arguments &arguments = *parsed;
    if (arguments.help || arguments.version)
        return writeOut(arguments.help ? helpText() : versionText());
    if (arguments.payFile)
        return runClientProgram(arguments);
    Input input;
    if (const int status = openInput(arguments, input); status != kExitOk)
        return status;
    Output output;
    if (const int status = openOutput(arguments, input, output); status != kExitOk)
        return status;
    PlanSummary summary;
    std::string sheet;
    if (const int status = planTold(arguments, input, output, summary, sheet); status != kExitOk)
        return status;
    if (summary.badRows > 0)
        return tellBadRows(summary);
    if (output.replacing && !output.replacing->commit()) {
        say("cannot replace " + *arguments.output + ": " + std::strerror(errno));
        return kExitCantCreate;
    }
    if (!arguments.quiet)
        tellSummary(arguments, summary, sheet, output.workbook);
    return kExitOk;
}

} // namespace

int runPlanProgram(int argc, char **argv) noexcept {
    // Whatever fails, the output's new file goes as the stack unwinds, and
    // OUT stays as it was.
    try {
        return planProgram(argc, argv);
    } catch (const std::bad_alloc &) {
        return outOfMemory();
    } catch (const std::exception &error) {
        say(error.what()); // threads that cannot start, say
    } catch (...) {
        say("an unknown failure");
    }
    return kExitOsError;
}

} // namespace tovanic::payroll
