/*
 * Carries a finished plan back to the client and compares it with what the client withheld. The
 * collector's begin finds the plan's columns by name, and write then uses those positions to keep
 * a short record of each planned row. These records serve two ends: writeTemplate pairs them by
 * position with the persons of the year so far and fills a workbook, while reconcile matches them
 * by type and number to an exported list, whose result reconciliationText turns into CSV. Faults
 * of single rows are gathered as messages; a wrong layout or a failed write throws.
 */
#include "payroll/client/templates.h"

#include "payroll/client/identity.h"
#include "payroll/input/cell_text.h"
#include "payroll/text/ascii.h"
#include "payroll/text/cents_text.h"
#include "payroll/text/errors.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <xlsxwriter.h>

namespace tovanic::payroll::client {

namespace {

// The position of a column by its name. A missing column throws here, so that the positions kept
// by PlanCollector::begin need no test when rows are read.
template <class Names> std::size_t indexOf(const Names &names, std::string_view name) {
    const auto found = std::find(std::begin(names), std::end(names), name);
    if (found == std::end(names))
        throw DataError{"the plan has no column " + std::string(name)};
    return static_cast<std::size_t>(found - std::begin(names));
}

// Turns a libxlsxwriter error into a WriteError. The library's codes are not errno values, so only
// the failed allocation is told apart and the rest become EIO.
void check(lxw_error error) {
    if (error != LXW_NO_ERROR)
        throw WriteError{error == LXW_ERROR_MEMORY_MALLOC_FAILED ? ENOMEM : EIO};
}

// The line break keeps the two parts apart: type "A1" with number "23" and type "A12" with number
// "3" give different keys.
std::string keyOf(const std::string &type, const std::string &number) {
    return type + '\n' + number;
}

// Only for the number a cell shows, 1234567 cents as 12345.67; sums and comparisons stay in whole
// cents.
double yuan(Cents cents) {
    return static_cast<double>(cents) / 100;
}

// The amount of a field of the wage template for a person's next month;
// none for a field that the plan does not set.
std::optional<Cents> wageField(Field field, const PersonYear &person, const PlannedPerson &plan) {
    // The month written is the first one planned, so it gets the extra cent whenever at least one
    // month does: a wage of 1000000 with 3 such months gives 1000001, with none 1000000.
    if (field == Field::Income)
        return plan.wage + (plan.centMoreMonths > 0 ? 1 : 0);
    for (const ItemColumn &item : kItems) {
        if (item.field != field)
            continue;
        const std::size_t i = itemIndex(item.item);
        // The totals end with the last month paid, so the month written is added: 300000 so far
        // and 100000 a month give 400000.
        if (item.kind == ItemKind::Cumulative)
            return person.totals[i] + person.monthly[i];
        return person.monthly[i];
    }
    return std::nullopt;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b".
std::string csvField(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

} // namespace

// Must run before write, which divides the flat arrays of cells and values by the two widths taken
// here. The identity columns are looked up in the header, the amounts among the plan columns, so
// the two groups of positions are not interchangeable.
void PlanCollector::begin(const PlanLayout &layout) {
    width_ = layout.header.size();
    planWidth_ = layout.planColumns.size();
    type_ = indexOf(layout.header, "证件类型");
    number_ = indexOf(layout.header, "证件号码");
    wage_ = indexOf(layout.planColumns, "月薪");
    centMore_ = indexOf(layout.planColumns, "多一分月数");
    bonus_ = indexOf(layout.planColumns, "一次性奖金");
    // Only January is looked up; write takes the eleven columns after it as the other months, in
    // order.
    january_ = indexOf(layout.planColumns, "1月预扣");
}

// Appends to planned_, so several batches build one list in the order planned, which writeTemplate
// relies on to pair rows with persons.
void PlanCollector::write(const PlannedRows &rows) {
    for (std::size_t r = 0; r < rows.rows; ++r) {
        PlannedPerson person;
        // Normalised here because reconcile normalises the export's type before it builds its key;
        // the two must be spelt alike to match.
        person.idType = normalisedName(cellText(rows.cell(rows.cells[r * width_ + type_])));
        person.idNumber = cellText(rows.cell(rows.cells[r * width_ + number_]));
        const PlanValue *values = &rows.values[r * planWidth_];
        person.wage = values[wage_].whole;
        person.centMoreMonths = static_cast<int>(values[centMore_].whole);
        person.bonus = values[bonus_].whole;
        // A month whose value is not an amount in cents stays empty rather than 0, so that
        // reconcile can tell an unplanned month from one that withholds nothing.
        for (std::size_t month = 0; month < 12; ++month)
            if (values[january_ + month].kind == PlanValue::Kind::Cents)
                person.withholding[month] = values[january_ + month].whole;
        planned_.push_back(std::move(person));
    }
}

TemplateResult writeTemplate(int fd, TemplateKind kind, const Layout &layout,
                             const std::vector<PersonYear> &persons, const ClientTable &client,
                             const std::vector<PlannedPerson> &planned) {
    TemplateResult result;
    // An item that the older layout cannot hold would be lost to the
    // client's withholding: refused, not dropped.
    if (kind == TemplateKind::Wages)
        for (const PersonYear &person : persons)
            for (const ItemColumn &item : kItems) {
                const bool held =
                    std::any_of(layout.columns.begin(), layout.columns.end(),
                                [&](const Column &column) { return column.field == item.field; });
                if (!held && person.monthly[itemIndex(item.item)] != 0)
                    result.bad.push_back(client.at(person.lastRow, item.field) +
                                         client.nameOf(item.field) + " of " + person.name +
                                         " has no column in " + std::string(layout.title));
            }
    // Returns before the workbook is created, so a refused template writes no rows.
    if (!result.bad.empty())
        return result;

    // The library opens its output by path; this one names the descriptor that is already open in
    // this process.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    lxw_workbook *workbook = workbook_new(path.c_str());
    if (!workbook)
        throw WriteError{EIO};
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, std::string(layout.sheet).c_str());
    lxw_format *text = workbook_add_format(workbook);
    // The text format keeps job and identity numbers from being taken for numbers when a cell is
    // edited.
    format_set_num_format(text, "@");
    lxw_format *amount = workbook_add_format(workbook);
    format_set_num_format(amount, "0.00");
    try {
        for (std::size_t c = 0; c < layout.columns.size(); ++c) {
            const Column &column = layout.columns[c];
            const std::string name = (column.required ? "*" : "") + std::string(column.name);
            check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), name.c_str(), text));
        }
        lxw_row_t row = 1;
        // Both lists are walked by one index, so entry p must be the same person in each; the
        // longer list's surplus is not written.
        for (std::size_t p = 0; p < persons.size() && p < planned.size(); ++p) {
            const PersonYear &person = persons[p];
            const PlannedPerson &plan = planned[p];
            // Skipped before row advances, so the persons left out make no empty lines in the
            // sheet.
            if (kind == TemplateKind::Bonus && plan.bonus == 0)
                continue;
            for (std::size_t c = 0; c < layout.columns.size(); ++c) {
                const lxw_col_t col = static_cast<lxw_col_t>(c);
                const Field field = layout.columns[c].field;
                // texts and textFields run in parallel: the position found in one picks the value
                // from the other, so both must be changed together.
                const std::string *texts[] = {&person.jobNumber, &person.name, &person.idTypeText,
                                              &person.idNumber};
                const Field textFields[] = {Field::JobNumber, Field::Name, Field::IdType,
                                            Field::IdNumber};
                const auto isText = std::find(std::begin(textFields), std::end(textFields), field);
                if (isText != std::end(textFields)) {
                    const std::string &value = *texts[isText - std::begin(textFields)];
                    if (!value.empty())
                        check(worksheet_write_string(sheet, row, col, value.c_str(), text));
                    continue;
                }
                // The bonus template fills a single amount column; in either template a field
                // without a value leaves its cell unwritten instead of showing 0.00.
                const std::optional<Cents> value =
                    kind == TemplateKind::Bonus
                        ? (field == Field::Bonus ? std::optional<Cents>(plan.bonus) : std::nullopt)
                        : wageField(field, person, plan);
                if (value)
                    check(worksheet_write_number(sheet, row, col, yuan(*value), amount));
            }
            ++row;
            ++result.rows;
        }
    } catch (...) {
        // Closing also frees the workbook. Its own error is ignored here so that the first one
        // reaches the caller.
        workbook_close(workbook);
        throw;
    }
    // The library assembles the file on closing, so a write failure may first show here. The call
    // stands outside the try block because the workbook is freed by it and must not be closed
    // twice.
    check(workbook_close(workbook));
    return result;
}

Reconciliation reconcile(const ClientTable &withheld, const std::vector<PlannedPerson> &planned) {
    Reconciliation result;
    if (withheld.layout->kind != LayoutKind::WageList)
        throw DataError{withheld.atHeader() + std::string(withheld.layout->title) +
                        ", where the client's list export of wages of a month is compared"};
    // Positions in planned by key; emplace keeps the first one if a key occurs twice.
    std::map<std::string, std::size_t> planOf;
    for (std::size_t i = 0; i < planned.size(); ++i)
        planOf.emplace(keyOf(planned[i].idType, planned[i].idNumber), i);
    std::map<std::string, std::size_t> seen;
    for (std::size_t row = 0; row < withheld.rows.size(); ++row) {
        Difference person;
        person.idType = std::string(trimmed(cellText(withheld.cell(row, Field::IdType))));
        if (!idNumberText(withheld.cell(row, Field::IdNumber), person.idNumber) ||
            person.idNumber.empty()) {
            result.bad.push_back(withheld.at(row, Field::IdNumber) + "no identity number");
            continue;
        }
        person.name = cellText(withheld.cell(row, Field::Name));
        person.jobNumber = cellText(withheld.cell(row, Field::JobNumber));
        // Success also means a month from 1 to 12, which the index into withholding below depends
        // on.
        if (!readPeriod(withheld.cell(row, Field::PeriodFrom), person.year, person.month)) {
            result.bad.push_back(withheld.at(row, Field::PeriodFrom) +
                                 withheld.nameOf(Field::PeriodFrom) + " is no month");
            continue;
        }
        // A blank cell passes, whatever the reader reports for it; a cell with content must be an
        // amount, and it may be negative.
        const Cell cell = withheld.cell(row, Field::Withheld);
        if (const AmountError error = readSignedCents(cell, person.withheld);
            !cell.blank() && error != AmountError::None) {
            result.bad.push_back(withheld.at(row, Field::Withheld) +
                                 withheld.nameOf(Field::Withheld) + " " + cellText(cell) + " " +
                                 amountErrorText(error));
            continue;
        }
        const std::string key = keyOf(normalisedName(person.idType), person.idNumber);
        // Entered before the plan is looked up, so a repeated person is reported as repeated even
        // when no plan exists.
        if (const auto [at, added] = seen.emplace(key, row); !added) {
            result.bad.push_back(withheld.at(row, Field::IdNumber) + person.idNumber +
                                 " a second time (first at " + withheld.placeOf(at->second) +
                                 "; a person twice)");
            continue;
        }
        const auto plan = planOf.find(key);
        if (plan == planOf.end()) {
            result.bad.push_back(withheld.at(row, Field::IdNumber) + person.idNumber + " of " +
                                 person.name + " has no plan");
            continue;
        }
        const std::optional<Cents> month =
            planned[plan->second].withholding[static_cast<std::size_t>(person.month - 1)];
        if (!month) {
            result.bad.push_back(withheld.at(row, Field::PeriodFrom) + "the plan of " +
                                 person.name + " has no month " + std::to_string(person.month));
            continue;
        }
        person.planned = *month;
        // Adds 1 for a person whose amounts differ: 12350 withheld against 12300 planned is a
        // difference of 50. It must precede the push_back, which moves person away.
        result.differing += person.difference() != 0;
        result.persons.push_back(std::move(person));
    }
    // The other direction: planned persons whose key was not entered in seen by the loop above.
    for (const PlannedPerson &plan : planned)
        if (!seen.count(keyOf(plan.idType, plan.idNumber)))
            result.bad.push_back(withheld.atHeader() + plan.idNumber + " of the plan is not in " +
                                 withheld.inputName);
    return result;
}

std::string reconciliationText(const Reconciliation &reconciliation) {
    // The order of these names must match the order in which the loop below appends the fields.
    std::string text = "工号,姓名,证件类型,证件号码,所得期间,已缴税额,计划预扣,个税差额\n";
    for (const Difference &person : reconciliation.persons) {
        const std::string month = std::to_string(person.year) + (person.month < 10 ? "-0" : "-") +
                                  std::to_string(person.month);
        for (const std::string &field :
             {person.jobNumber, person.name, person.idType, person.idNumber, month})
            text += csvField(field) + ',';
        // Amounts go in without csvField, unlike the texts, which may hold commas or quotes.
        text += centsText(person.withheld) + ',' + centsText(person.planned) + ',' +
                centsText(person.difference()) + '\n';
    }
    return text;
}

} // namespace tovanic::payroll::client
