#include "payroll/cli/program.h"

#include "payroll/cli/exit_status.h"

#include "core/money/schedules.h"

#include "payroll/input/csv_reader.h"
#include "payroll/output/csv_writer.h"
#include "payroll/input/encodings.h"
#include "payroll/text/messages.h"
#include "payroll/run/plan_rows.h"
#include "payroll/input/workbook_reader.h"
#include "payroll/output/replacing_output.h"
#include "payroll/output/workbook_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#ifndef TOVANIC_VERSION
#define TOVANIC_VERSION "unknown"
#endif

namespace tovanic::payroll {

namespace {

constexpr std::string_view kProgram = "tovanic-plan";
constexpr std::string_view kStdinName = "<stdin>";

constexpr std::string_view kHelpStart =
    "Usage: tovanic-plan [OPTIONS] [FILE]\n"
    "Plans every row of a payroll, a CSV file or a workbook: the pay still due this\n"
    "year (待发薪金 or pay), the months left (剩余月份数 or months) and the one-time\n"
    "bonuses already paid (已发一次性奖金总和 or paid_bonus, optional) become equal\n"
    "monthly wages and one bonus with the lowest tax. Reads FILE, or standard input\n"
    "when FILE is absent or -, and writes the rows with the plan appended. A FILE or\n"
    "OUT whose name ends in .xlsx is an Office Open XML workbook (the first sheet,\n"
    "or the one --sheet names); the others are text.\n"
    "\n"
    "  -o, --output=OUT  write to OUT, replaced only once every row is planned\n"
    "      --sheet=NAME  read the sheet NAME of the workbook FILE\n"
    "      --rules=NAME  plan under the rules NAME (below; default 2011-09)\n"
    "      --exact       the window's unrounded amounts instead of cents (2011-09 only)\n"
    "      --fold-bonus  2019: no bonus, everything paid as wages\n"
    "  -d, --delimiter=C the fields are separated by C: , ; tab (or \\t) |; without it\n"
    "                    the one of , tab ; with which the header names the columns\n"
    "      --check       read and check every row, write no plan\n"
    "      --encoding=NAME  the input is in the encoding NAME (as iconv names it);\n"
    "                    without it UTF-8, UTF-16 after a byte-order mark, or GB18030\n"
    "                    (GBK, GB2312) when the text is that and not UTF-8\n"
    "      --output-encoding=NAME  write the output in NAME; without it in the\n"
    "                    input's (UTF-16 as UTF-16LE after a byte-order mark)\n"
    "      --bom         start the output with a byte-order mark\n"
    "  -q, --quiet       no summary line on standard error\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Rules:\n";

constexpr std::string_view kHelpEnd =
    "Under the rules of 2019 the rows may also have 已发工资 (wages_paid), 已预扣税\n"
    "(withheld), 每月专项扣除 (special), 每月专项附加扣除 (additional) and 已任职月份数\n"
    "(months_worked; empty: 12 less the months left), all optional; the plan gives what\n"
    "each month left withholds, and the annual settlement evens out the rest.\n"
    "\n"
    "A row that cannot be planned is told with its line, and the reading goes on:\n"
    "every bad row is told (the first 100), no row from the first bad one on is\n"
    "written, and the status is 65. Rows whose cells are all empty are skipped.\n"
    "\n"
    "OUT a device, a FIFO or a socket is written to as it is; OUT a symbolic link:\n"
    "the file it leads to is replaced. A replaced OUT keeps its owner, group and\n"
    "mode (set-id bits dropped).\n"
    "\n"
    "Exit status: 0 planned, 2 usage error, 65 a row or the header cannot be planned,\n"
    "66 FILE cannot be opened or read, 73 OUT cannot be made, 74 writing failed.\n"
    "See tovanic-plan(1).\n";

// The help, its list of rules from the registry.
std::string helpText() {
    std::string text(kHelpStart);
    for (const money::Rules &rules : money::allRules()) {
        text += "  ";
        text += rules.name;
        text.append(9 - rules.name.size(), ' ');
        text += rules.from;
        text += " to ";
        text += rules.to.empty() ? std::string_view("now") : rules.to;
        text += rules.model == money::TaxModel::Monthly
                    ? ", each month's wage taxed on its own"
                    : ", the year's wages together, withheld cumulatively";
        if (&rules == &money::defaultRules())
            text += " (default)";
        text += "\n           ";
        text += rules.notice;
        text += '\n';
        if (!rules.separateBonusUntil.empty()) {
            text += "           A one-time bonus is taxed separately until ";
            text += rules.separateBonusUntil;
            text += ".\n";
        }
    }
    text += '\n';
    text += kHelpEnd;
    return text;
}

// The names of the rules: "2008-03, 2011-09, ...".
std::string ruleNames() {
    std::string names;
    for (const money::Rules &rules : money::allRules()) {
        if (!names.empty())
            names += ", ";
        names += rules.name;
    }
    return names;
}

void say(std::string_view text) {
    std::string line(kProgram);
    line += ": ";
    line += text;
    line += '\n';
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

void writeOut(std::string_view text) {
    (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

struct Arguments {
    bool exact = false, bom = false, quiet = false, help = false, version = false;
    bool foldBonus = false, check = false;
    char separator = 0; // 0: found from the header
    std::optional<std::string> encoding, outputEncoding, sheet;
    const money::Rules *rules = &money::defaultRules();
    std::optional<std::string> output;
    std::optional<std::string> input;
};

// Parses the arguments; a usage error is said and gives none.
std::optional<Arguments> parseArguments(int argc, char **argv) {
    Arguments arguments;
    const auto usageError = [](const std::string &what) -> std::optional<Arguments> {
        say(what + " (see tovanic-plan --help)");
        return std::nullopt;
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            if (arguments.input)
                return usageError("more than one input file: " + std::string(argument));
            arguments.input = std::string(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--exact") {
            arguments.exact = true;
        } else if (argument == "--fold-bonus") {
            arguments.foldBonus = true;
        } else if (argument == "--rules" || argument.substr(0, 8) == "--rules=") {
            std::string_view name;
            if (argument == "--rules") {
                if (i + 1 >= argc)
                    return usageError("option --rules needs the name of the rules (" + ruleNames() +
                                      ")");
                name = argv[++i];
            } else {
                name = argument.substr(8);
            }
            arguments.rules = money::findRules(name);
            if (!arguments.rules)
                return usageError("unknown rules " + std::string(name) + " (the rules are " +
                                  ruleNames() + ")");
        } else if (argument == "-d" || argument == "--delimiter" ||
                   argument.starts_with("--delimiter=") ||
                   (argument.starts_with("-d") && argument.size() > 2)) {
            std::string_view value;
            if (argument == "-d" || argument == "--delimiter") {
                if (i + 1 >= argc)
                    return usageError("option " + std::string(argument) +
                                      " needs a separator (, ; tab |)");
                value = argv[++i];
            } else {
                value = argument.substr(argument[1] == 'd' ? 2 : 12);
            }
            if (value == "tab" || value == "\\t")
                value = "\t";
            if (value.size() != 1 || !isSeparator(value[0]))
                return usageError("unknown separator " + shown(value) + " (, ; tab |)");
            arguments.separator = value[0];
        } else if (argument == "--encoding" || argument.starts_with("--encoding=") ||
                   argument == "--output-encoding" || argument.starts_with("--output-encoding=")) {
            const bool output = argument.starts_with("--output-");
            const std::size_t equals = argument.find('=');
            std::string name;
            if (equals == std::string_view::npos) {
                if (i + 1 >= argc)
                    return usageError("option " + std::string(argument) +
                                      " needs the name of an encoding");
                name = argv[++i];
            } else {
                name = std::string(argument.substr(equals + 1));
            }
            if (!knownEncoding(name))
                return usageError("unknown encoding " + shown(name));
            (output ? arguments.outputEncoding : arguments.encoding) = name;
        } else if (argument == "--sheet" || argument.starts_with("--sheet=")) {
            if (argument == "--sheet") {
                if (i + 1 >= argc)
                    return usageError("option --sheet needs the name of a sheet");
                arguments.sheet = argv[++i];
            } else {
                arguments.sheet = std::string(argument.substr(8));
            }
        } else if (argument == "--check") {
            arguments.check = true;
        } else if (argument == "--bom") {
            arguments.bom = true;
        } else if (argument == "-q" || argument == "--quiet") {
            arguments.quiet = true;
        } else if (argument == "-h" || argument == "--help") {
            arguments.help = true;
        } else if (argument == "--version") {
            arguments.version = true;
        } else if (argument == "-o" || argument == "--output") {
            if (i + 1 >= argc)
                return usageError("option " + std::string(argument) + " needs a file name");
            arguments.output = argv[++i];
        } else if (argument.substr(0, 9) == "--output=") {
            arguments.output = std::string(argument.substr(9));
        } else if (argument.substr(0, 2) == "-o") {
            arguments.output = std::string(argument.substr(2));
        } else {
            return usageError("unknown option " + std::string(argument));
        }
    }
    if (arguments.output && arguments.output->empty())
        return usageError("the output file name is empty");
    if (arguments.check && arguments.output)
        return usageError("--check writes no plan, so no -o");
    if (arguments.exact && arguments.rules != &money::defaultRules())
        return usageError("--exact plans only under the rules " +
                          std::string(money::defaultRules().name));
    if (arguments.foldBonus && arguments.rules->model != money::TaxModel::Annual)
        return usageError("--fold-bonus plans only under the rules of 2019");
    // A workbook has cells, not separators and an encoding.
    const bool workbookIn = arguments.input && isWorkbookName(*arguments.input);
    if (arguments.sheet && !workbookIn)
        return usageError("--sheet reads a sheet of a workbook, a FILE whose name ends in .xlsx");
    if (workbookIn && (arguments.separator != 0 || arguments.encoding))
        return usageError(std::string(arguments.encoding ? "--encoding" : "--delimiter") +
                          " is for text input, not for the workbook " + *arguments.input);
    if (arguments.output && isWorkbookName(*arguments.output) &&
        (arguments.outputEncoding || arguments.bom))
        return usageError(std::string(arguments.bom ? "--bom" : "--output-encoding") +
                          " is for text output, not for the workbook " + *arguments.output);
    return arguments;
}

bool sameFile(int fd, const std::string &path) {
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

} // namespace

int runCommandLine(int argc, char **argv) {
    const std::optional<Arguments> parsed = parseArguments(argc, argv);
    if (!parsed)
        return kExitUsage;
    const Arguments &arguments = *parsed;
    if (arguments.help) {
        writeOut(helpText());
        return kExitOk;
    }
    if (arguments.version) {
        writeOut(std::string(kProgram) + " " + TOVANIC_VERSION + "\n");
        return kExitOk;
    }

    const bool fromStdin = !arguments.input || *arguments.input == "-";
    const std::string inputName = fromStdin ? std::string(kStdinName) : *arguments.input;
    int inputFd = STDIN_FILENO;
    if (!fromStdin) {
        inputFd = ::open(arguments.input->c_str(), O_RDONLY | O_CLOEXEC);
        if (inputFd < 0) {
            say("cannot open " + inputName + ": " + std::strerror(errno));
            return kExitNoInput;
        }
    }
    struct InputCloser {
        int fd;
        ~InputCloser() {
            if (fd != STDIN_FILENO)
                ::close(fd);
        }
    } inputCloser{inputFd};
    struct stat inputStat {};
    if (::fstat(inputFd, &inputStat) == 0 && S_ISDIR(inputStat.st_mode)) {
        say("cannot read " + inputName + ": " + std::strerror(EISDIR));
        return kExitNoInput;
    }

    std::optional<ReplacingOutput> replacing;
    int directOutput = -1;
    int outputFd = STDOUT_FILENO;
    if (arguments.output && !arguments.check) {
        if (sameFile(inputFd, *arguments.output)) {
            say("the output " + *arguments.output + " is the input file (see tovanic-plan --help)");
            return kExitUsage;
        }
        struct stat existing {};
        if (::stat(arguments.output->c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
            // A device, a FIFO, a socket: written to as it is, never replaced.
            directOutput = ::open(arguments.output->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (directOutput < 0) {
                say("cannot open " + *arguments.output + ": " + std::strerror(errno));
                return kExitCantCreate;
            }
            outputFd = directOutput;
        } else {
            replacing.emplace(*arguments.output);
            if (!replacing->open()) {
                say("cannot create a file beside " + *arguments.output + ": " +
                    std::strerror(errno));
                return kExitCantCreate;
            }
            outputFd = replacing->fd();
        }
    }
    struct OutputCloser {
        int &fd;
        ~OutputCloser() {
            if (fd >= 0)
                ::close(fd);
        }
    } outputCloser{directOutput};

    const bool workbookIn = !fromStdin && isWorkbookName(inputName);
    const bool workbookOut =
        arguments.output && !arguments.check && isWorkbookName(*arguments.output);
    PlanSummary summary;
    try {
        // The records: the cells of a sheet, or the text decoded.
        FileSource file(inputFd);
        std::optional<WorkbookReader> workbook;
        std::optional<DecodingSource> decoding;
        std::optional<CsvReader> text;
        RecordSource *records = nullptr;
        std::string workbookBytes; // of a workbook that comes through a pipe
        if (workbookIn && !S_ISREG(inputStat.st_mode)) {
            // A zip archive is read from its end: a pipe's bytes are kept.
            char block[1 << 16];
            while (const std::size_t got = file.read(block, sizeof block))
                workbookBytes.append(block, got);
            records = &workbook.emplace(std::string_view(workbookBytes), inputName,
                                        arguments.sheet.value_or(""));
        } else if (workbookIn) {
            records = &workbook.emplace(inputFd, inputName, arguments.sheet.value_or(""));
        } else {
            decoding.emplace(file, arguments.encoding.value_or(""));
            decoding->start();
            // A zip archive's first bytes: a workbook given under another name.
            if (!arguments.encoding && decoding->firstBytes().starts_with("PK\x03\x04"))
                throw DataError{inputName +
                                ": a zip archive, as a workbook is, not text (a workbook is read "
                                "from a FILE whose name ends in .xlsx)"};
            records = &text.emplace(*decoding);
        }

        // Text output in the input's encoding unless one is named; UTF-16
        // as a spreadsheet saves it, little-endian after a mark.
        const std::string target =
            arguments.outputEncoding.value_or(decoding ? decoding->encoding() : "UTF-8");
        std::string upper;
        for (const char c : target)
            upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        const bool utf16 =
            !workbookOut && (upper == "UTF-16" || upper == "UTF16" ||
                             (!arguments.outputEncoding && upper.starts_with("UTF-16")));
        std::optional<Encoder> encoder;
        if (utf16)
            encoder.emplace("UTF-16LE");
        else if (!workbookOut && !isUtf8Name(target))
            encoder.emplace(target);
        OutputBuffer output(outputFd, encoder ? &*encoder : nullptr);
        std::optional<WorkbookOutput> sheetOutput;
        std::optional<TextOutput> textOutput;
        PlanOutput *planOutput = nullptr;
        if (workbookOut) {
            planOutput = &sheetOutput.emplace(outputFd, *arguments.output,
                                              workbook ? workbook->sheetName() : "Sheet1");
        } else {
            if ((arguments.bom || utf16) && !arguments.check)
                output.write("\xEF\xBB\xBF");
            planOutput = &textOutput.emplace(output);
        }
        const auto finishOutput = [&] {
            if (sheetOutput)
                sheetOutput->finish();
            else
                output.flush();
        };

        PlanOptions options;
        options.exact = arguments.exact;
        options.rules = arguments.rules;
        options.foldBonus = arguments.foldBonus;
        options.check = arguments.check;
        options.separator = arguments.separator;
        try {
            summary = planRows(*records, inputName, *planOutput, options);
        } catch (const WriteError &) {
            throw;
        } catch (...) {
            // The rows planned before the error still reach standard output
            // or a device; a file named by -o is dropped whole.
            if (!replacing)
                finishOutput();
            throw;
        }
        if (summary.badRows > 0 && replacing)
            replacing->discard();
        else
            finishOutput();
    } catch (const DataError &error) {
        std::string line = error.message + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
        return kExitDataError;
    } catch (const DecodeError &error) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", error.byte);
        const std::string line = inputName + ":" + std::to_string(error.line) + ": not " +
                                 error.encoding + " text (byte " + byte +
                                 "); name the file's encoding with --encoding\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
        return kExitDataError;
    } catch (const ReadError &error) {
        say("cannot read " + inputName + ": " + std::strerror(error.error));
        return kExitNoInput;
    } catch (const WriteError &error) {
        say("cannot write " + (arguments.output ? *arguments.output : std::string("the output")) +
            ": " + std::strerror(error.error));
        return kExitIoError;
    }

    if (summary.badRows > 0) {
        std::string lines;
        for (const std::string &message : summary.messages)
            lines += message + '\n';
        (void)!::write(STDERR_FILENO, lines.data(), lines.size());
        const long long unshown = summary.badRows - static_cast<long long>(summary.messages.size());
        if (unshown > 0)
            say("and " + std::to_string(unshown) +
                (unshown == 1 ? " more bad row" : " more bad rows") + " not shown (" +
                std::to_string(summary.badRows) + " in all)");
        return kExitDataError;
    }
    if (replacing && !replacing->commit()) {
        say("cannot replace " + *arguments.output + ": " + std::strerror(errno));
        return kExitCantCreate;
    }
    if (!arguments.quiet) {
        const auto rows = [](long long count) {
            return std::to_string(count) + (count == 1 ? " row" : " rows");
        };
        std::string line = rows(summary.rows) + (arguments.check ? " checked" : " planned") +
                           "; sum of 总税 " + summary.totalTax + ", sum of 节税 " + summary.saving;
        // Rows that make little sense, planned all the same.
        std::string odd;
        if (summary.moreThan12Months > 0)
            odd += rows(summary.moreThan12Months) + " with more than 12 months";
        if (summary.deductionsAboveWage > 0)
            odd += (odd.empty() ? "" : ", ") + rows(summary.deductionsAboveWage) +
                   " with deductions above the wage";
        if (!odd.empty())
            line += "; " + odd;
        if (summary.emptyRows > 0)
            line += "; " + std::to_string(summary.emptyRows) +
                    (summary.emptyRows == 1 ? " empty row" : " empty rows") + " skipped";
        say(line);
    }
    return kExitOk;
}

} // namespace tovanic::payroll
