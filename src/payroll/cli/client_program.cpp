/*
 * Plans the pay of persons from the withholding client's files. The export and the pay file are
 * read into tables and joined into each person's year, which planRows plans; the result is written
 * as the plan, as a comparison with a withheld month, or as a template. Bad rows found at one step
 * end the run before the next. A named output is replaced only by commitOut, the last step that
 * can fail, so an earlier failure returns without replacing it. Errors thrown on the way become a
 * message and an exit status in runClientProgram.
 */
#include "payroll/cli/client_program.h"

#include "payroll/cli/exit_status.h"
#include "payroll/cli/help.h"
#include "payroll/client/person_rows.h"
#include "payroll/client/templates.h"
#include "payroll/client/year_so_far.h"
#include "payroll/input/byte_source.h"
#include "payroll/input/csv_reader.h"
#include "payroll/input/encodings.h"
#include "payroll/input/workbook_reader.h"
#include "payroll/input/xls_reader.h"
#include "payroll/output/csv_rows.h"
#include "payroll/output/output_buffer.h"
#include "payroll/output/replacing_output.h"
#include "payroll/output/workbook_writer.h"
#include "payroll/run/plan_rows.h"
#include "payroll/text/errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace tovanic::payroll {

namespace {

using client::ClientTable;

// The messages a run tells at most, as for the rows of a payroll.
constexpr std::size_t kMostMessages = 100;

// A file of the client's (or the pay file), open and read as records.
struct ClientFile {
    // Below 0 while nothing is open; from openFile on, owned here and closed by the destructor.
    int fd = -1;
    std::string name;
    // For text the three are a chain, each built on the one before; for a workbook they stay
    // empty.
    std::optional<FileSource> bytes;
    std::optional<DecodingSource> decoding;
    std::optional<CsvReader> text;
    std::optional<WorkbookReader> workbook;
    std::optional<XlsReader> xls;

    ClientFile() = default;
    // Two copies would close the same descriptor twice. Declaring this also leaves the type
    // without a move, so it is passed by reference.
    ClientFile(const ClientFile &) = delete;
    // text goes before decoding, on which it was built, and the workbook readers go before the
    // descriptor they were given is closed.
    ~ClientFile() {
        text.reset();
        decoding.reset();
        workbook.reset();
        xls.reset();
        if (fd >= 0)
            ::close(fd);
    }

    // Needs an openFile that returned true: before that text may be empty, and dereferencing it is
    // undefined.
    RecordSource &source() {
        if (workbook)
            return *workbook;
        if (xls)
            return *xls;
        return *text;
    }
};

// Opens FILE as a workbook (.xlsx, .xls) or as CSV text; false once told.
// Throws ReadError, DataError.
bool openFile(const std::string &name, const Arguments &arguments, const std::string &sheet,
              ClientFile &file) {
    file.name = name;
    // Stored in file before a reader is built, so that the descriptor is closed even when a
    // reader's constructor throws.
    file.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        say("cannot open " + name + ": " + std::strerror(errno));
        return false;
    }
    // The name alone picks the reader; the content is not looked at here.
    if (isWorkbookName(name)) {
        file.workbook.emplace(file.fd, name, sheet);
    } else if (isXlsName(name)) {
        file.xls.emplace(file.fd, name, sheet);
    } else {
        file.bytes.emplace(file.fd);
        // The one --encoding holds for the export, the pay file and the withheld file alike, where
        // they are text.
        file.decoding.emplace(*file.bytes, arguments.encoding.value_or(""));
        file.decoding->start();
        file.text.emplace(*file.decoding);
    }
    return true;
}

// Tells the first messages in one write and counts the rest: of 130, 100 are shown, then "and 30
// more bad rows not shown (130 in all)". A failed write is passed over, and the status returned is
// the same.
int tellBad(const std::vector<std::string> &messages) {
    std::string lines;
    for (std::size_t i = 0; i < messages.size() && i < kMostMessages; ++i)
        lines += messages[i] + '\n';
    (void)!::write(STDERR_FILENO, lines.data(), lines.size());
    if (messages.size() > kMostMessages)
        say("and " + std::to_string(messages.size() - kMostMessages) +
            " more bad rows not shown (" + std::to_string(messages.size()) + " in all)");
    return kExitDataError;
}

// Where the output goes: OUT replaced once all is written, or standard
// output.
struct Out {
    std::optional<ReplacingOutput> replacing;
    // Standard output until openOut puts the replacement's descriptor here, so writers need not
    // ask which it is.
    int fd = STDOUT_FILENO;
};

// Without -o there is nothing to open, which counts as success. False means that the failure is
// told.
bool openOut(const Arguments &arguments, Out &out) {
    if (!arguments.output)
        return true;
    out.replacing.emplace(*arguments.output);
    if (!out.replacing->open()) {
        say("cannot create a file beside " + *arguments.output + ": " + std::strerror(errno));
        return false;
    }
    out.fd = out.replacing->fd();
    return true;
}

// Call it only after the last byte is written to out.fd. For standard output there is nothing to
// commit and the status is kExitOk.
int commitOut(const Arguments &arguments, Out &out) {
    if (out.replacing && !out.replacing->commit()) {
        say("cannot replace " + *arguments.output + ": " + std::strerror(errno));
        return kExitCantCreate;
    }
    return kExitOk;
}

std::string persons(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " person" : " persons");
}

// The plan, as the plan of any payroll is written: CSV or a workbook.
int writePlan(const Arguments &arguments, client::PersonRows &rows, const std::string &inputName,
              const PlanOptions &options, std::size_t count, const ClientTable &table) {
    Out out;
    // fitTogether refuses --check with -o, so skipping the open passes over no named file;
    // planRows learns of the check from options.
    if (!arguments.check && !openOut(arguments, out))
        return kExitCantCreate;
    // output will point into text or workbook, so both are declared out here to outlive planRows.
    // text is built on buffer, which is declared first and so destroyed after it.
    std::optional<OutputBuffer> buffer;
    std::optional<TextOutput> text;
    std::optional<WorkbookOutput> workbook;
    PlanOutput *output = nullptr;
    if (arguments.output && isWorkbookName(*arguments.output)) {
        output = &workbook.emplace(out.fd, *arguments.output, "Sheet1");
    } else {
        buffer.emplace(out.fd);
        output = &text.emplace(*buffer);
    }
    const PlanSummary summary = planRows(rows, inputName, *output, options);
    // Returning here skips finish and commitOut, so bad rows never replace OUT.
    if (summary.badRows > 0)
        return tellBad(summary.messages);
    // What is still held back must reach out.fd before the commit. buffer is set exactly when
    // workbook is not.
    if (workbook)
        workbook->finish();
    else
        buffer->flush();
    if (const int status = commitOut(arguments, out); status != kExitOk)
        return status;
    if (!arguments.quiet)
        say(persons(count) + (arguments.check ? " checked" : " planned") + " from " +
            std::string(table.layout->title) + " of " + std::to_string(options.year) +
            "; sum of 总税 " + summary.totalTax + ", sum of 节税 " + summary.saving +
            (summary.overCap > 0 ? "; " + persons(static_cast<std::size_t>(summary.overCap)) +
                                       " with a deduction above its cap, planned with the cap"
                                 : ""));
    return kExitOk;
}

int clientProgram(const Arguments &arguments) {
    ClientFile exportFile, payFile;
    if (!openFile(*arguments.input, arguments, arguments.sheet.value_or(""), exportFile) ||
        !openFile(*arguments.payFile, arguments, "", payFile))
        return kExitNoInput;
    const ClientTable table = client::readClientTable(exportFile.source(), exportFile.name);
    client::YearSoFar year = client::readYearSoFar(table);
    // A person left out as bad would be told again as missing from the pay.
    if (!year.bad.empty())
        return tellBad(year.bad);
    // The last of layouts() is given as the pay file's layout, so the order of that list matters
    // here.
    const ClientTable pay =
        client::readClientTable(payFile.source(), payFile.name, &client::layouts().back());
    client::joinPayFile(year, table, pay);
    // The list was empty before the join, so what it holds now comes from the join.
    if (!year.bad.empty())
        return tellBad(year.bad);

    client::PersonRows rows(year.persons, table);
    PlanOptions options;
    // Of the annual model: clientFitsTogether has refused --pay-file under other rules.
    options.rules = arguments.rules;
    options.foldBonus = arguments.foldBonus;
    options.year = year.year; // the export's, whatever the clock says
    options.check = arguments.check;
    if (!arguments.templateKind && !arguments.withheldFile)
        return writePlan(arguments, rows, exportFile.name, options, year.persons.size(), table);

    // Stands where the CSV or workbook output would, keeping the planned rows for the comparison
    // or the template.
    client::PlanCollector collector;
    const PlanSummary summary = planRows(rows, exportFile.name, collector, options);
    if (summary.badRows > 0)
        return tellBad(summary.messages);

    if (arguments.withheldFile) {
        ClientFile withheldFile;
        if (!openFile(*arguments.withheldFile, arguments, "", withheldFile))
            return kExitNoInput;
        const ClientTable withheld =
            client::readClientTable(withheldFile.source(), withheldFile.name);
        const client::Reconciliation reconciliation =
            client::reconcile(withheld, collector.planned());
        if (!reconciliation.bad.empty())
            return tellBad(reconciliation.bad);
        // Opened only once the comparison is made, so bad rows in the withheld file create no
        // output.
        Out out;
        if (!openOut(arguments, out))
            return kExitCantCreate;
        const std::string text = client::reconciliationText(reconciliation);
        writeAll(out.fd, text.data(), text.size());
        if (const int status = commitOut(arguments, out); status != kExitOk)
            return status;
        if (!arguments.quiet)
            say(persons(reconciliation.persons.size()) + " of " + withheld.inputName +
                " compared with the plan; " + std::to_string(reconciliation.differing) +
                " whose 个税差额 is not 0");
        return kExitOk;
    }

    // templateKind is set here, as the withheld file has returned above, and takeValue lets in
    // only wages and bonus: what is not wages is bonus.
    const bool wages = arguments.templateKind == "wages";
    // takeValue admits only 22, 24, 28, 29 and 30, so --template-layout 24 asks for 24, and the 0
    // of no option becomes 30.
    const client::Layout &layout =
        wages ? *client::wageTemplate(arguments.templateLayout ? arguments.templateLayout : 30)
              : client::bonusTemplate();
    Out out;
    if (!openOut(arguments, out))
        return kExitCantCreate;
    const client::TemplateResult written = client::writeTemplate(
        out.fd, wages ? client::TemplateKind::Wages : client::TemplateKind::Bonus, layout,
        year.persons, table, collector.planned());
    // The writer was given out.fd before its bad rows are known; returning without the commit
    // keeps OUT as it was.
    if (!written.bad.empty())
        return tellBad(written.bad);
    if (const int status = commitOut(arguments, out); status != kExitOk)
        return status;
    // arguments.output can be dereferenced because --template without -o was refused with the
    // arguments.
    if (!arguments.quiet)
        say(std::to_string(written.rows) + (written.rows == 1 ? " row" : " rows") + " of " +
            persons(year.persons.size()) + " written to " + std::string(layout.title) + ", " +
            *arguments.output);
    return kExitOk;
}

} // namespace

// By the time a handler runs, the locals of clientProgram are gone and its input files closed. The
// handlers use the error number carried by the exception, as errno may have changed since. A
// WriteError without -o is told as "cannot write the output".
int runClientProgram(const Arguments &arguments) {
    try {
        return clientProgram(arguments);
    } catch (const DataError &error) {
        tell(error.message);
        return kExitDataError;
    } catch (const DecodeError &error) {
        tell(std::to_string(error.line) + ": " + notTextMessage(error.encoding, error.byte));
        return kExitDataError;
    } catch (const ReadError &error) {
        say(std::string("cannot read a file of the client: ") + std::strerror(error.error));
        return kExitNoInput;
    } catch (const WriteError &error) {
        say("cannot write " + arguments.output.value_or("the output") + ": " +
            std::strerror(error.error));
        return kExitIoError;
    } catch (const TemporaryDirectoryError &error) {
        say("cannot make a temporary file in " + error.directory + ": " +
            std::strerror(error.error));
        return kExitCantCreate;
    }
}

} // namespace tovanic::payroll
