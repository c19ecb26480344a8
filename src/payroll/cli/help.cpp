/*
 * Puts together the texts of --help and --version and writes the program's messages to standard
 * error. The help is three constant pieces with two computed ones between them: the limit on a
 * piped workbook and the list of tax rules. Messages go out by two paths: tell and say hand their
 * pieces to one writev without building a string, so they still work when memory has run out,
 * while sayUsage joins its line first and passes it to say. Nothing here keeps state between
 * calls.
 */
#include "payroll/cli/help.h"

#include "core/cents_engine/schedules.h"
#include "payroll/input/pipe_copy.h"
#include "payroll/text/size_text.h"

#include <sys/uio.h>
#include <unistd.h>

#ifndef TOVANIC_VERSION
// The build may define this; the value has to carry its own quotes, since versionText adds it to a
// std::string. Otherwise --version prints "tovanic-plan unknown".
#define TOVANIC_VERSION "unknown"
#endif

namespace tovanic::payroll {

namespace {

// Ends in the middle of a sentence: helpText adds the limit right after "at most ", and
// kHelpOptions opens with the full stop. The trailing space and that stop have to stay when either
// text is edited.
constexpr std::string_view kHelpStart =
    "Usage: tovanic-plan [OPTIONS] [FILE]\n"
    "Plans every row of a payroll, a CSV file or a workbook: the pay still due this\n"
    "year (待发薪金 or pay), the months left (剩余月份数 or months) and the one-time\n"
    "bonuses already paid (已发一次性奖金总和 or paid_bonus, optional) become equal\n"
    "monthly wages and one bonus with the lowest tax. Reads FILE, or standard input\n"
    "when FILE is absent or -, and writes the rows with the plan appended. A FILE or\n"
    "OUT whose name ends in .xlsx is an Office Open XML workbook, and a FILE ending\n"
    "in .xls an Excel 97-2003 workbook (read with libfreexl, 256 MiB at most; an .xls\n"
    "is never written); the others are text. An .xls or an OpenDocument spreadsheet\n"
    "(.ods, which is not read) under another name is told as what it is. The sheet\n"
    "read is the one the workbook opens on if it is a visible worksheet, otherwise\n"
    "the first visible worksheet (of an .xls, the first), and the summary names it;\n"
    "a workbook through a pipe is copied to a file in TMPDIR, at most ";

// After the limit of that copy.
constexpr std::string_view kHelpOptions =
    ".\n"
    "\n"
    "  -o, --output=OUT  write to OUT, replaced only once every row is planned\n"
    "      --sheet=NAME  read the sheet NAME of the workbook FILE (.xlsx or .xls),\n"
    "                    hidden or not\n"
    "      --rules=NAME  plan under the rules NAME (below; default 2011-09)\n"
    "      --exact       the window's unrounded amounts instead of cents (2011-09 only)\n"
    "      --fold-bonus  2019: no bonus, everything paid as wages\n"
    "      --year=N      2019: the tax year N, for the deductions' caps, 免予汇算\n"
    "                    and the end of the separate bonus (default: the clock's)\n"
    "  -d, --delimiter=C the fields are separated by C: , ; tab (or \\t) |; without it\n"
    "                    the one of , tab ; with which the header names the columns\n"
    "      --check       read and check every row, write no plan\n"
    "      --header-row=N  the header is row (or line) N; without it, the first of the\n"
    "                    first 20 that names the pay and the months columns\n"
    "      --replace-plan  the input's columns named as the plan's (月薪, 总税, ...)\n"
    "                    are an earlier plan: dropped, and planned anew in their place;\n"
    "                    without it such an input is refused\n"
    "      --encoding=NAME  the input is in the encoding NAME (as iconv names it);\n"
    "                    without it UTF-8, UTF-16 (after a byte-order mark or known\n"
    "                    by its zero bytes), or GB18030\n"
    "                    (GBK, GB2312) when the text is that and not UTF-8\n"
    "      --output-encoding=NAME  write the output in NAME, one that holds the\n"
    "                    plan's column names; without it in the input's (UTF-16\n"
    "                    as UTF-16LE after a byte-order mark)\n"
    "      --bom         start the output with a byte-order mark (without it, one\n"
    "                    only where a UTF-8 input has one and the output's encoding\n"
    "                    is not named)\n"
    "      --pay-file=PAY  2019: FILE is the withholding client's list export of\n"
    "                    wages, tax calculation detail or withholding return, the\n"
    "                    year so far of each person (by 证件类型 and 证件号码), and\n"
    "                    PAY gives 证件号码 and 待发薪金 (剩余月份数 optional: without\n"
    "                    it, the months after the last one exported)\n"
    "      --template=wages|bonus  with --pay-file: write the client's wage template\n"
    "                    of the next month, or its bonus template, to OUT (.xlsx)\n"
    "                    instead of the plan\n"
    "      --template-layout=N  the wage template of N columns: 22, 24, 28, 29 (an\n"
    "                    older client); without it the current one, of 30\n"
    "      --withheld-file=LIST  with --pay-file: compare the client's list export\n"
    "                    LIST of a month with the plan of that month (个税差额)\n"
    "  -q, --quiet       no summary line on standard error\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Short options may be grouped (-qo OUT), a value may follow its option in the\n"
    "same word (-oOUT, --output=OUT) or come as the next, a long option may be cut\n"
    "short where no other starts the same (--fold), and -- ends the options; FILE\n"
    "may come before them.\n"
    "\n"
    "Rules:\n";

// Starts without a line break, since helpText puts the empty line before it. The caps, dates and
// exit statuses here are plain text, so a change to them in the code has to be repeated by hand.
constexpr std::string_view kHelpEnd =
    "Under the rules of 2019 the rows may also have 已发工资 (wages_paid), 已预扣税\n"
    "(withheld), 每月专项扣除 (special), 每月专项附加扣除 (additional), 已任职月份数\n"
    "(months_worked; empty: 12 less the months left), 其他综合所得 (other_income) and\n"
    "其他已缴税 (other_withheld) of other payers, 首次任职 (first_job: 是/否, 1/0,\n"
    "true/false; 国家税务总局公告2020年第13号: the 5000 a month counted from January)\n"
    "and 上年全年6万以内 (low_income_last_year; 公告2020年第19号, 60000 from January),\n"
    "and the deductions item by item, each a month, cut to the caps of --year:\n"
    "子女教育 (children_education, 1000 a child, 2000 from 2023), 3岁以下婴幼儿照护\n"
    "(infant_care, 1000 a child from 2022, 2000 from 2023), 赡养老人 (elderly_care,\n"
    "2000, 3000 from 2023), 继续教育 (continuing_education, 400), 住房贷款利息\n"
    "(mortgage_interest, 1000) or 住房租金 (housing_rent, 1500), 个人养老金\n"
    "(private_pension, 12000 a year from 2022), 企业(职业)年金 (annuity), 商业健康保险\n"
    "(health_insurance, 200), 税延养老保险 (tax_deferred_pension, 1000), 其他扣除\n"
    "(other_deduction) and 准予扣除的捐赠额 (donation); all optional. The year is\n"
    "planned as the settlement takes it, 60000 deducted whatever the months here; the\n"
    "months withhold cumulatively, and the plan ends with what the settlement brings:\n"
    "汇算应纳税额, 已预缴税额, 应补退税额 (a refund below 0), 免予汇算 (公告2023年第32号\n"
    "and those before it: 是（收入不超过12万）, 是（补税不超过400）or 否) and\n"
    "较优计税方式 (单独计税 or 并入综合所得). A bonus saving less than 1.00 is not\n"
    "planned.\n"
    "\n"
    "A row that cannot be planned is told with its line, and the reading goes on:\n"
    "every bad row is told (the first 100), no row from the first bad one on is\n"
    "written, and the status is 65. Rows whose cells are all empty are skipped.\n"
    "\n"
    "OUT a device, a FIFO or a socket is written to as it is; OUT a symbolic link:\n"
    "the file it leads to is replaced. A replaced OUT keeps its owner, group, mode\n"
    "(set-id bits dropped), extended attributes and ACL. An OUT that the user may\n"
    "not write is refused, whatever its folder allows. An OUT with more than one\n"
    "hard link is written into once every row is planned, so that the links stay\n"
    "one file. A workbook is built in TMPDIR (or /tmp) first.\n"
    "\n"
    "Exit status: 0 planned, 2 usage error, 65 a row or the header cannot be planned,\n"
    "66 FILE cannot be opened or read, 71 out of memory (or another failure of the\n"
    "system; OUT stays as it was), 73 OUT cannot be made or may not be written, or\n"
    "TMPDIR holds no workbook, 74 writing failed (this help and the version too).\n"
    "See tovanic-plan(1).\n";

} // namespace

// Gives each set of rules a line with its name, dates and way of taxing, then its notice on an
// indented line, and a further line on the bonus where the rules set a date for that.
std::string helpText() {
    std::string text(kHelpStart);
    text += sizeText(kMostPipedWorkbookBytes);
    text += kHelpOptions;
    for (const cents::Rules &rules : cents::allRules()) {
        text += "  ";
        text += rules.name;
        // Pads the name to 9 characters, so that with the 2 spaces before it the dates start after
        // 11, the indent of the lines below: a name of 7 characters gets 2 spaces, one of 4 gets
        // 5. A name may not be longer than 9, for the subtraction is unsigned and would wrap to a
        // huge count.
        text.append(9 - rules.name.size(), ' ');
        text += rules.from;
        text += " to ";
        text += rules.to.empty() ? std::string_view("now") : rules.to;
        // A model other than Monthly gets the cumulative wording, so a third one in TaxModel would
        // need its own text here.
        text += rules.model == cents::TaxModel::Monthly
                    ? ", each month's wage taxed on its own"
                    : ", the year's wages together, withheld cumulatively";
        // Compares addresses, not names: this works only while allRules and defaultRules refer to
        // the same objects and the loop takes its element by reference. With a copy in the loop no
        // entry would be marked as the default.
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

std::string versionText() {
    return std::string(kProgram) + " " + TOVANIC_VERSION + "\n";
}

namespace {

// Writes the pieces to standard error at once.
template <std::size_t N> void tellPieces(const std::string_view (&pieces)[N]) {
    // One entry for each piece, on the stack and sized at compile time, which is how tell and say
    // manage without allocating.
    iovec vector[N];
    // An iovec holds a non-const pointer though writev only reads through it, hence the cast. The
    // result of the write is dropped, for a message that standard error does not take has nowhere
    // else to go.
    for (std::size_t i = 0; i < N; ++i)
        vector[i] = {const_cast<char *>(pieces[i].data()), pieces[i].size()};
    (void)!::writev(STDERR_FILENO, vector, static_cast<int>(N));
}

} // namespace

// Adds the line break itself, so `line` comes without one. No program name goes before it: a
// decoding error, for one, begins with the file and the line instead.
void tell(std::string_view line) {
    tellPieces({line, "\n"});
}

void say(std::string_view text) {
    tellPieces({kProgram, ": ", text, "\n"});
}

// Allocates for the joined line, so it is not for telling of memory run out. "the output a.csv is
// the input file" becomes "tovanic-plan: the output a.csv is the input file (see tovanic-plan
// --help)".
void sayUsage(std::string_view text) {
    std::string line(text);
    line += ' ';
    line += kSeeHelp;
    say(line);
}

} // namespace tovanic::payroll
