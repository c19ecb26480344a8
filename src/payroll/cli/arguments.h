#pragma once

#include "core/cents_engine/schedules.h"

#include <optional>
#include <string>

namespace tovanic::payroll {

// What the command line asks for, its options checked against each other.
struct Arguments {
    std::optional<std::string> input;  // FILE; none or "-": standard input
    std::optional<std::string> output; // OUT; none: standard output
    std::optional<std::string> sheet;  // of the workbook FILE
    const cents::Rules *rules = &cents::defaultRules();
    bool exact = false, foldBonus = false, check = false, replacePlan = false;
    // 2019: the tax year; 0 until parsed, then the one given or the
    // calendar year of the clock.
    int year = 0;
    long headerRow = 0; // 0: looked for
    char separator = 0; // 0: found from the header
    std::optional<std::string> encoding, outputEncoding;
    bool bom = false, quiet = false, help = false, version = false;

    // The withholding client's files (2019): FILE is the client's export,
    // planned with the pay of the pay file; a template of the plan, or a
    // month the client withheld compared with it, instead of the plan.
    std::optional<std::string> payFile, withheldFile;
    std::optional<std::string> templateKind; // wages, bonus
    int templateLayout = 0;                  // the wage template's columns; 0: the current

    bool fromStdin() const { return !input || *input == "-"; }
};

// Reads the arguments with getopt_long: short options grouped, a value in
// the same word or the next, a long option cut short where no other starts
// the same, -- ending the options, FILE before them or among them. A usage
// error is told on standard error and gives none: getopt_long's message
// followed by kSeeHelp on a line of its own, or the program's, which ends in
// kSeeHelp; an output encoding that cannot hold the plan's column names is
// one, so that nothing is read in vain.
std::optional<Arguments> parseArguments(int argc, char **argv);

} // namespace tovanic::payroll
