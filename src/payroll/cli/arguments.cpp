#include "payroll/cli/arguments.h"

#include "payroll/cli/help.h"
#include "payroll/input/csv_fields.h"
#include "payroll/input/encodings.h"
#include "payroll/input/workbook_reader.h"
#include "payroll/input/xls_reader.h"
#include "payroll/output/encoder.h"
#include "payroll/plan/annual_planner.h"
#include "payroll/plan/plan_columns.h"
#include "payroll/plan/plan_values.h"
#include "payroll/text/shown.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <getopt.h>
#include <span>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

namespace {

// The long options without a short one, by the values getopt_long gives.
enum LongOnly : int {
    kSheet = 256,
    kRules,
    kExact,
    kFoldBonus,
    kCheck,
    kReplacePlan,
    kHeaderRow,
    kYear,
    kEncoding,
    kOutputEncoding,
    kBom,
    kVersion,
    kPayFile,
    kTemplate,
    kTemplateLayout,
    kWithheldFile,
};

// The last row a sheet has; a text's line may not be further down either.
constexpr long kMostHeaderRow = 1048576;

constexpr char kShortOptions[] = "o:d:qh";
constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"sheet", required_argument, nullptr, kSheet},
    {"rules", required_argument, nullptr, kRules},
    {"exact", no_argument, nullptr, kExact},
    {"fold-bonus", no_argument, nullptr, kFoldBonus},
    {"delimiter", required_argument, nullptr, 'd'},
    {"check", no_argument, nullptr, kCheck},
    {"replace-plan", no_argument, nullptr, kReplacePlan},
    {"header-row", required_argument, nullptr, kHeaderRow},
    {"year", required_argument, nullptr, kYear},
    {"encoding", required_argument, nullptr, kEncoding},
    {"output-encoding", required_argument, nullptr, kOutputEncoding},
    {"bom", no_argument, nullptr, kBom},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"pay-file", required_argument, nullptr, kPayFile},
    {"template", required_argument, nullptr, kTemplate},
    {"template-layout", required_argument, nullptr, kTemplateLayout},
    {"withheld-file", required_argument, nullptr, kWithheldFile},
    {nullptr, 0, nullptr, 0},
};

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

// Whether getopt_long gives the option with a value.
bool takesValue(int option) {
    for (const struct option &known : kLongOptions)
        if (known.name && known.val == option)
            return known.has_arg == required_argument;
    return false;
}

// Takes the rules named; false once a usage error is told.
bool takeRules(Arguments &arguments, std::string_view value) {
    arguments.rules = cents::findRules(value);
    if (!arguments.rules)
        sayUsage("unknown rules " + std::string(value) + " (the rules are " + ruleNames() + ")");
    return arguments.rules != nullptr;
}

// Takes the separator named; false once a usage error is told.
bool takeSeparator(Arguments &arguments, std::string_view value) {
    if (value == "tab" || value == "\\t")
        value = "\t";
    if (value.size() != 1 || !isSeparator(value[0])) {
        sayUsage("unknown separator " + shown(value) + " (, ; tab |)");
        return false;
    }
    arguments.separator = value[0];
    return true;
}

// Takes the header's row number; false once a usage error is told.
bool takeHeaderRow(Arguments &arguments, std::string_view value) {
    long row = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), row);
    if (error != std::errc() || end != value.data() + value.size() || row < 1 ||
        row > kMostHeaderRow) {
        sayUsage("the header row " + shown(value) + " is no row number (1 to " +
                 std::to_string(kMostHeaderRow) + ")");
        return false;
    }
    arguments.headerRow = row;
    return true;
}

// The years a plan of 2019 may be for.
constexpr int kFirstYear = AnnualPlanner::kFirstYear;
constexpr int kLastYear = AnnualPlanner::kLastYear;

// Takes the tax year; false once a usage error is told.
bool takeYear(Arguments &arguments, std::string_view value) {
    int year = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), year);
    if (error != std::errc() || end != value.data() + value.size() || year < kFirstYear ||
        year > kLastYear) {
        sayUsage("the year " + shown(value) + " is no tax year of the rules 2019 (" +
                 std::to_string(kFirstYear) + " to " + std::to_string(kLastYear) + ")");
        return false;
    }
    arguments.year = year;
    return true;
}

// Takes an option that has a value; false once a usage error is told.
bool takeValue(Arguments &arguments, int option, std::string_view value) {
    switch (option) {
    case 'o':
        arguments.output = std::string(value);
        return true;
    case kSheet:
        arguments.sheet = std::string(value);
        return true;
    case kRules:
        return takeRules(arguments, value);
    case 'd':
        return takeSeparator(arguments, value);
    case kHeaderRow:
        return takeHeaderRow(arguments, value);
    case kYear:
        return takeYear(arguments, value);
    case kEncoding:
    case kOutputEncoding:
        if (!knownEncoding(std::string(value))) {
            sayUsage("unknown encoding " + shown(value));
            return false;
        }
        (option == kEncoding ? arguments.encoding : arguments.outputEncoding) = std::string(value);
        return true;
    case kPayFile:
        arguments.payFile = std::string(value);
        return true;
    case kWithheldFile:
        arguments.withheldFile = std::string(value);
        return true;
    case kTemplate:
        if (value != "wages" && value != "bonus") {
            sayUsage("unknown template " + shown(value) + " (wages, bonus)");
            return false;
        }
        arguments.templateKind = std::string(value);
        return true;
    case kTemplateLayout:
        if (value != "22" && value != "24" && value != "28" && value != "29" && value != "30") {
            sayUsage("no wage template of " + shown(value) + " columns (22, 24, 28, 29, 30)");
            return false;
        }
        arguments.templateLayout = std::stoi(std::string(value));
        return true;
    default: // takesValue lets in no other
        return false;
    }
}

// Takes an option without a value, or tells that getopt_long found none
// it knows; false then.
bool takeFlag(Arguments &arguments, int option) {
    switch (option) {
    case kExact:
        arguments.exact = true;
        return true;
    case kFoldBonus:
        arguments.foldBonus = true;
        return true;
    case kCheck:
        arguments.check = true;
        return true;
    case kReplacePlan:
        arguments.replacePlan = true;
        return true;
    case kBom:
        arguments.bom = true;
        return true;
    case 'q':
        arguments.quiet = true;
        return true;
    case 'h':
        arguments.help = true;
        return true;
    case kVersion:
        arguments.version = true;
        return true;
    default: // getopt_long has told what is wrong
        tell(kSeeHelp);
        return false;
    }
}

// Takes an option and its value (empty for one without); false once a
// usage error is told.
bool take(Arguments &arguments, int option, std::string_view value) {
    return takesValue(option) ? takeValue(arguments, option, value) : takeFlag(arguments, option);
}

// The first of the plan's column names that the encoding cannot hold, and
// "…" after it when there are more; empty when it holds them all.
std::string namesNotHeld(const std::string &encoding, const cents::Rules &rules) {
    using Names = std::span<const std::string_view>;
    const Names names =
        rules.model == cents::TaxModel::Annual ? Names(kAnnualPlanColumns) : Names(kPlanColumns);
    std::vector<std::string_view> all(names.begin(), names.end());
    if (rules.model == cents::TaxModel::Annual)
        all.insert(all.end(), std::begin(kPlanTexts), std::end(kPlanTexts));
    std::string notHeld;
    for (const std::string_view name : all) {
        Encoder encoder(encoding);
        std::string converted;
        if (encoder.convert(name, converted))
            continue;
        if (!notHeld.empty())
            return notHeld + ", …";
        notHeld = name;
    }
    return notHeld;
}

// Whether the text output can hold the plan's header, where its encoding is
// known before the input is read: named, or the one named for the input;
// false once a usage error is told.
bool holdsThePlan(const Arguments &arguments) {
    const std::optional<std::string> &encoding =
        arguments.outputEncoding ? arguments.outputEncoding : arguments.encoding;
    if (!encoding || arguments.check || (arguments.output && isWorkbookName(*arguments.output)))
        return true;
    const std::string notHeld = namesNotHeld(*encoding, *arguments.rules);
    if (notHeld.empty())
        return true;
    sayUsage("the output encoding " + *encoding +
             (arguments.outputEncoding ? "" : " (the input's)") +
             " cannot hold the plan's column names (" + notHeld + ")" +
             (arguments.outputEncoding ? "" : "; name another with --output-encoding"));
    return false;
}

// The options of the withholding client's files, against the others.
template <class Refuse> bool clientFitsTogether(const Arguments &arguments, const Refuse &refuse) {
    if (!arguments.payFile) {
        if (arguments.templateKind || arguments.withheldFile || arguments.templateLayout)
            return refuse(std::string(arguments.templateKind   ? "--template"
                                      : arguments.withheldFile ? "--withheld-file"
                                                               : "--template-layout") +
                          " plans from the client's export and a --pay-file");
        return true;
    }
    if (arguments.rules->model != cents::TaxModel::Annual)
        return refuse("--pay-file plans under the rules of 2019 (--rules 2019)");
    if (arguments.fromStdin())
        return refuse("--pay-file plans the client's export FILE, which is named");
    if (arguments.headerRow != 0 || arguments.separator != 0 || arguments.replacePlan)
        return refuse(std::string(arguments.headerRow   ? "--header-row"
                                  : arguments.separator ? "--delimiter"
                                                        : "--replace-plan") +
                      ": the client's files are found by the names of their columns");
    if (arguments.templateKind && arguments.withheldFile)
        return refuse("--template and --withheld-file write two things: one at a time");
    if (arguments.templateLayout && arguments.templateKind != "wages")
        return refuse("--template-layout names a layout of --template wages");
    if (arguments.templateKind && (!arguments.output || !isWorkbookName(*arguments.output)))
        return refuse("--template writes a workbook: -o OUT, a name ending in .xlsx");
    if (arguments.withheldFile && arguments.output && isWorkbookName(*arguments.output))
        return refuse("--withheld-file writes its comparison as CSV, not a workbook");
    return true;
}

// Checks the options against each other and against FILE and OUT; false
// once a usage error is told.
bool fitTogether(const Arguments &arguments) {
    const auto refuse = [](const std::string &what) {
        sayUsage(what);
        return false;
    };
    if (arguments.output && arguments.output->empty())
        return refuse("the output file name is empty");
    if (arguments.check && arguments.output)
        return refuse("--check writes no plan, so no -o");
    if (arguments.exact && arguments.rules != &cents::defaultRules())
        return refuse("--exact plans only under the rules " +
                      std::string(cents::defaultRules().name));
    if (arguments.foldBonus && arguments.rules->model != cents::TaxModel::Annual)
        return refuse("--fold-bonus plans only under the rules of 2019");
    if (arguments.year != 0 && arguments.rules->model != cents::TaxModel::Annual)
        return refuse("--year plans only under the rules of 2019");
    // A workbook has cells, not separators and an encoding.
    const bool workbookIn =
        arguments.input && (isWorkbookName(*arguments.input) || isXlsName(*arguments.input));
    if (arguments.sheet && !workbookIn)
        return refuse("--sheet reads a sheet of a workbook, a FILE whose name ends in .xlsx or "
                      ".xls");
    if (workbookIn && (arguments.separator != 0 || arguments.encoding))
        return refuse(std::string(arguments.encoding ? "--encoding" : "--delimiter") +
                      " is for text input, not for the workbook " + *arguments.input);
    if (arguments.output && isXlsName(*arguments.output))
        return refuse("an .xls workbook cannot be written (" + *arguments.output +
                      "): write an .xlsx workbook or CSV");
    if (arguments.output && isWorkbookName(*arguments.output) &&
        (arguments.outputEncoding || arguments.bom))
        return refuse(std::string(arguments.bom ? "--bom" : "--output-encoding") +
                      " is for text output, not for the workbook " + *arguments.output);
    return clientFitsTogether(arguments, refuse);
}

} // namespace

std::optional<Arguments> parseArguments(int argc, char **argv) {
    // getopt_long names the program in its messages by the first word, and
    // puts the words that are no options after the options.
    static char program[] = "tovanic-plan";
    std::vector<char *> words{program};
    for (int i = 1; i < argc; ++i)
        words.push_back(argv[i]);
    words.push_back(nullptr);
    const int count = static_cast<int>(words.size()) - 1;

    Arguments arguments;
    optind = 0; // from the start, as getopt_long would on a first call
    opterr = 1;
    for (;;) {
        const int option = getopt_long(count, words.data(), kShortOptions, kLongOptions, nullptr);
        if (option == -1)
            break;
        if (!take(arguments, option, optarg ? std::string_view(optarg) : std::string_view()))
            return std::nullopt;
    }
    for (int i = optind; i < count; ++i) {
        if (arguments.input) {
            sayUsage("more than one input file: " + std::string(words[i]));
            return std::nullopt;
        }
        arguments.input = std::string(words[i]);
    }
    if (!fitTogether(arguments) || !holdsThePlan(arguments))
        return std::nullopt;
    if (arguments.year == 0)
        arguments.year = AnnualPlanner::yearOfTheClock();
    return arguments;
}

} // namespace tovanic::payroll
