#include "payroll/plan_rows.h"

#include "payroll/amounts.h"
#include "payroll/cents.h"

#include "core/amount_text.h"
#include "core/plan/annual_plan.h"
#include "core/tax/wage_tax.h"

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

namespace tovanic::payroll {

namespace {

struct ColumnName {
    std::string_view chinese;
    std::string_view english; // matched without regard to case
};

constexpr ColumnName kPay{"待发薪金", "pay"};
constexpr ColumnName kMonths{"剩余月份数", "months"};
constexpr ColumnName kPaid{"已发一次性奖金总和", "paid_bonus"};

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
constexpr std::size_t kShownCodePoints = 60; // of a cell in a message

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool names(std::string_view header, const ColumnName &column) {
    const std::string_view name = trimBlanks(header);
    return name == column.chinese || equalsIgnoringCase(name, column.english);
}

// A cell as a message shows it: on one line, control characters written as
// escapes, and cut short after kShownCodePoints code points.
std::string shown(std::string_view cell) {
    std::string text = "\"";
    std::size_t codePoints = 0;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const auto c = static_cast<unsigned char>(cell[i]);
        if ((c & 0xC0) != 0x80 && ++codePoints > kShownCodePoints) {
            text += "...";
            break;
        }
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            text += escape;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text + "\"";
}

class Rows {
  public:
    Rows(CsvReader &reader, std::string_view inputName, CsvWriter &writer,
         const PlanOptions &options)
        : reader_(reader), inputName_(inputName), writer_(writer), options_(options) {}

    PlanSummary run();

  private:
    void readHeader();
    std::size_t findColumn(const ColumnName &column, bool required) const;
    void planRow();
    void writeCarriedFields();
    void planInCentsMode();
    void planInExactMode();

    [[noreturn]] void fail(long line, const std::string &what) const;
    [[noreturn]] void failCell(std::size_t column, Problem problem) const;
    std::string columnName(std::size_t column) const;
    [[noreturn]] void failRead(const CsvError &error) const;

    CsvReader &reader_;
    std::string_view inputName_;
    CsvWriter &writer_;
    PlanOptions options_;

    std::vector<std::string> header_;
    std::size_t pay_ = kNoColumn, months_ = kNoColumn, paid_ = kNoColumn;
    long long rows_ = 0;
    __int128 totalCents_ = 0, savingCents_ = 0; // a whole payroll may pass 2^63 cents
    double totalAmount_ = 0, savingAmount_ = 0;
};

void Rows::fail(long line, const std::string &what) const {
    throw DataError{std::string(inputName_) + ":" + std::to_string(line) + ": " + what};
}

std::string Rows::columnName(std::size_t column) const {
    if (column < header_.size()) {
        const std::string_view name = trimBlanks(header_[column]);
        if (!name.empty())
            return std::string(name);
    }
    return "column " + std::to_string(column + 1);
}

void Rows::failCell(std::size_t column, Problem problem) const {
    fail(reader_.line(), columnName(column) + ": " + shown(reader_.field(column)) + " " + problem);
}

void Rows::failRead(const CsvError &error) const {
    const std::string column = columnName(error.field) + ": ";
    switch (error.kind) {
    case CsvError::UnclosedQuote:
        fail(error.line,
             column + "a quoted field has no closing quote before the end of the input");
    case CsvError::QuoteInUnquotedField:
        fail(error.line, column + "a quote inside a field that is not quoted, after " +
                             shown(error.text) + " (quote the field and double the quote)");
    case CsvError::TextAfterClosingQuote:
        fail(error.line,
             column + shown(error.text) + " is followed by text after its closing quote");
    case CsvError::BareCarriageReturn:
        fail(error.line, column + "a carriage return that is not followed by a line feed");
    case CsvError::RecordTooLong:
        fail(error.line, column + "a record longer than 1 MiB (a quote left open?)");
    case CsvError::NotUtf8: {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", error.byte);
        fail(error.line, column + "not UTF-8 text (byte " + byte + ")");
    }
    }
    fail(error.line, column + "cannot be read");
}

std::size_t Rows::findColumn(const ColumnName &column, bool required) const {
    std::size_t found = kNoColumn;
    for (std::size_t i = 0; i < header_.size(); ++i) {
        if (!names(header_[i], column))
            continue;
        if (found != kNoColumn)
            fail(reader_.line(), columnName(i) + ": " + shown(header_[i]) + " names the column " +
                                     std::string(column.chinese) + " a second time");
        found = i;
    }
    if (found == kNoColumn && required)
        fail(reader_.line(), "no column " + std::string(column.chinese) + " (or " +
                                 std::string(column.english) + ") in the header");
    return found;
}

void Rows::readHeader() {
    try {
        if (!reader_.next())
            fail(1, "no header line (the input is empty)");
    } catch (const CsvError &error) {
        failRead(error);
    }
    header_.clear();
    for (std::size_t i = 0; i < reader_.fieldCount(); ++i)
        header_.emplace_back(reader_.field(i));
    pay_ = findColumn(kPay, true);
    months_ = findColumn(kMonths, true);
    paid_ = findColumn(kPaid, false);

    for (const std::string &name : header_)
        writer_.field(name);
    for (std::string_view name : kPlanColumns)
        writer_.field(name);
    writer_.endRecord();
}

void Rows::planInCentsMode() {
    Cents pay = 0, paid = 0;
    int months = 0;
    if (Problem problem = readCents(reader_.field(pay_), pay))
        failCell(pay_, problem);
    if (Problem problem = readMonths(reader_.field(months_), months))
        failCell(months_, problem);
    if (paid_ != kNoColumn && !trimBlanks(reader_.field(paid_)).empty())
        if (Problem problem = readCents(reader_.field(paid_), paid))
            failCell(paid_, problem);

    const std::optional<CentsPlan> plan = planInCents(pay, months, paid);
    if (!plan)
        failCell(pay_, "has no plan");
    writeCarriedFields();
    writer_.cents(plan->wage);
    writer_.count(plan->centMoreMonths);
    writer_.cents(plan->wageTax);
    writer_.cents(plan->bonus);
    writer_.cents(plan->bonusTax);
    writer_.cents(plan->total);
    writer_.cents(plan->paidBonusTax);
    writer_.cents(plan->allWageTotal);
    writer_.cents(plan->saving);
    totalCents_ += plan->total;
    savingCents_ += plan->saving;
}

void Rows::planInExactMode() {
    double pay = 0, paid = 0;
    int months = 0;
    if (Problem problem = readExactAmount(reader_.field(pay_), pay))
        failCell(pay_, problem);
    if (Problem problem = readMonths(reader_.field(months_), months))
        failCell(months_, problem);
    if (paid_ != kNoColumn && !trimBlanks(reader_.field(paid_)).empty())
        if (Problem problem = readExactAmount(reader_.field(paid_), paid))
            failCell(paid_, problem);

    const AnnualPlan plan = planFor(pay, months, paid);
    if (!plan.sheet)
        failCell(pay_, "has no plan");
    const Sheet &sheet = *plan.sheet;
    writeCarriedFields();
    // December is always a month left.
    writer_.field(amountToText(sheet.wages[11]));
    writer_.count(0);
    writer_.field(amountToText(sheet.monthTaxes[11]));
    writer_.field(amountToText(sheet.bonus));
    writer_.field(amountToText(sheet.bonusTax));
    writer_.field(amountToText(sheet.total));
    writer_.field(amountToText(plan.paidBonusTax));
    const double allWage = months * yuexinshui(pay / months).value_or(0);
    const double saving = allWage - sheet.total;
    writer_.field(amountToText(allWage));
    writer_.field(amountToText(saving));
    totalAmount_ += sheet.total;
    savingAmount_ += saving;
}

// Only once a row has its plan: a row that fails leaves nothing half written.
void Rows::writeCarriedFields() {
    for (std::size_t i = 0; i < reader_.fieldCount(); ++i)
        writer_.field(reader_.field(i));
}

void Rows::planRow() {
    if (reader_.fieldCount() != header_.size())
        fail(reader_.line(), std::to_string(reader_.fieldCount()) +
                                 " fields where the header has " + std::to_string(header_.size()));
    if (options_.exact)
        planInExactMode();
    else
        planInCentsMode();
    writer_.endRecord();
    ++rows_;
}

std::string centsText(__int128 cents) {
    const bool negative = cents < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(cents) : cents;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0 || digits.size() < 3);
    digits.insert(digits.size() - 2, ".");
    return negative ? "-" + digits : digits;
}

PlanSummary Rows::run() {
    readHeader();
    long emptyLine = 0; // the first of the empty lines read since the last row
    try {
        while (reader_.next()) {
            if (reader_.isEmptyLine()) {
                if (emptyLine == 0)
                    emptyLine = reader_.line();
                continue;
            }
            if (emptyLine != 0)
                fail(emptyLine, "an empty line between rows (only the last lines may be empty)");
            planRow();
        }
    } catch (const CsvError &error) {
        failRead(error);
    }
    PlanSummary summary;
    summary.rows = rows_;
    summary.totalTax = options_.exact ? amountToText(totalAmount_) : centsText(totalCents_);
    summary.saving = options_.exact ? amountToText(savingAmount_) : centsText(savingCents_);
    return summary;
}

} // namespace

PlanSummary planRows(CsvReader &reader, std::string_view inputName, CsvWriter &writer,
                     const PlanOptions &options) {
    return Rows(reader, inputName, writer, options).run();
}

} // namespace tovanic::payroll
