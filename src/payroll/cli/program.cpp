#include "payroll/cli/program.h"

#include "core/cents_engine/schedules.h"

#include "payroll/input/csv_fields.h"
#include "payroll/input/csv_reader.h"
#include "payroll/input/encodings.h"
#include "payroll/input/workbook_reader.h"
#include "payroll/output/csv_rows.h"
#include "payroll/output/encoder.h"
#include "payroll/output/output_buffer.h"
#include "payroll/output/workbook_writer.h"
#include "payroll/run/plan_rows.h"
#include "payroll/text/ascii.h"
#include "payroll/text/shown.h"

#include <cerrno>
#include <csignal>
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
    for (const cents::Rules &rules : cents::allRules()) {
        text += "  ";
        text += rules.name;
        text.append(9 - rules.name.size(), ' ');
        text += rules.from;
        text += " to ";
        text += rules.to.empty() ? std::string_view("now") : rules.to;
        text += rules.model == cents::TaxModel::Monthly
                    ? ", each month's wage taxed on its own"
                    : ", the year's wages together, withheld cumulatively";
        if (&rules == &cents::defaultRules())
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
    for (const cents::Rules &rules : cents::allRules()) {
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
    const cents::Rules *rules = &cents::defaultRules();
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
            arguments.rules = cents::findRules(name);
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
    if (arguments.exact && arguments.rules != &cents::defaultRules())
        return usageError("--exact plans only under the rules " +
                          std::string(cents::defaultRules().name));
    if (arguments.foldBonus && arguments.rules->model != cents::TaxModel::Annual)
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

// The temporary file beside OUT, removed on a signal so that an interrupted
// run leaves nothing behind.
char gTemporaryPath[4096];

extern "C" void removeTemporaryAndDie(int signal) {
    if (gTemporaryPath[0] != '\0')
        ::unlink(gTemporaryPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The file a path names once its symbolic links are followed: the path
// itself when it is no link (or is missing).
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char target[4096];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0)
            return path;
        const std::string_view link(target, static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        if (link.starts_with('/') || slash == std::string::npos)
            path = std::string(link);
        else
            path = path.substr(0, slash + 1) + std::string(link);
    }
    return path;
}

// The output as a new file beside OUT that replaces OUT only when committed.
// It is made unnamed (O_TMPFILE) where the file system allows, so that a run
// killed outright leaves nothing behind, and given a name only at the end;
// elsewhere it is a hidden file beside OUT, removed on every exit the
// program sees. OUT a symbolic link: the file it leads to is replaced.
class ReplacingOutput {
  public:
    explicit ReplacingOutput(const std::string &target) : target_(followLinks(target)) {}
    ReplacingOutput(const ReplacingOutput &) = delete;
    ReplacingOutput &operator=(const ReplacingOutput &) = delete;
    ~ReplacingOutput() { discard(); }

    // Makes the new file; false (errno set) when it cannot be made.
    bool open() {
        const std::size_t slash = target_.rfind('/');
        const std::string directory =
            slash == std::string::npos ? "" : target_.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
        pattern_ = directory + "." + base + ".tovanic-plan-XXXXXX";
        if (pattern_.size() >= sizeof gTemporaryPath) {
            errno = ENAMETOOLONG;
            return false;
        }
        installHandlers();
        fd_ = ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                     0600);
        if (fd_ >= 0) {
            unnamed_ = true;
            return true;
        }
        std::strcpy(gTemporaryPath, pattern_.c_str());
        fd_ = ::mkostemp(gTemporaryPath, O_CLOEXEC);
        if (fd_ < 0) {
            gTemporaryPath[0] = '\0';
            return false;
        }
        path_ = gTemporaryPath;
        return true;
    }

    int fd() const { return fd_; }

    // Gives the new file the owner, group and mode OUT has (its set-id bits
    // dropped), or the mode a new file would get, and puts it in place of
    // OUT; false (errno set) on failure.
    bool commit() {
        struct stat existing {};
        mode_t mode = 0;
        if (::stat(target_.c_str(), &existing) == 0) {
            // Only root may give the file away; others keep it their own.
            (void)(::fchown(fd_, existing.st_uid, existing.st_gid) == 0 ||
                   ::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid) == 0);
            mode = existing.st_mode & 01777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0)
            return false;
        if (unnamed_ && !name())
            return false;
        if (::close(std::exchange(fd_, -1)) != 0)
            return false;
        if (::rename(path_.c_str(), target_.c_str()) != 0)
            return false;
        path_.clear();
        gTemporaryPath[0] = '\0';
        return true;
    }

    void discard() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (!path_.empty())
            ::unlink(path_.c_str());
        path_.clear();
        gTemporaryPath[0] = '\0';
    }

  private:
    static void installHandlers() {
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            std::signal(signal, removeTemporaryAndDie);
    }

    // Links the unnamed file in under a hidden name beside OUT, for rename
    // to put in place.
    bool name() {
        const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::strcpy(gTemporaryPath, pattern_.c_str());
            const int probe = ::mkstemp(gTemporaryPath); // a fresh name
            if (probe < 0)
                return false;
            ::close(probe);
            ::unlink(gTemporaryPath);
            if (::linkat(fd_, "", AT_FDCWD, gTemporaryPath, AT_EMPTY_PATH) == 0 ||
                ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, gTemporaryPath, AT_SYMLINK_FOLLOW) ==
                    0) {
                path_ = gTemporaryPath;
                return true;
            }
            if (errno != EEXIST) {
                gTemporaryPath[0] = '\0';
                return false;
            }
        }
        return false;
    }

    std::string target_;
    std::string pattern_;
    std::string path_; // the new file's name, while it has one
    int fd_ = -1;
    bool unnamed_ = false;
};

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
        const std::string lower = lowerAsciiCopy(target);
        const bool utf16 =
            !workbookOut && (lower == "utf-16" || lower == "utf16" ||
                             (!arguments.outputEncoding && lower.starts_with("utf-16")));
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
        const std::string line = inputName + ":" + std::to_string(error.line) + ": " +
                                 notTextMessage(error.encoding, error.byte) + "\n";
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
