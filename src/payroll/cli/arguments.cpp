#include "payroll/cli/arguments.h"

#include "payroll/cli/help.h"
#include "payroll/input/csv_fields.h"
#include "payroll/input/encodings.h"
#include "payroll/input/workbook_reader.h"
#include "payroll/text/messages.h"

#include <string_view>

namespace tovanic::payroll {

namespace {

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

} // namespace

std::optional<Arguments> parseArguments(int argc, char **argv) {
    Arguments arguments;
    const auto usageError = [](const std::string &what) -> std::optional<Arguments> {
        sayUsage(what);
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

} // namespace tovanic::payroll
