/*
 * Works out, from one table of the client, what each person has earned and had withheld this year,
 * and joins the pay planned for the rest of it. readYearSoFar checks identities and amounts row by
 * row, groups the rows by person, puts the months in order and reduces them to one PersonYear.
 * Depending on the layout, it sums the monthly rows or takes the totals of the last period.
 * joinPayFile then needs those persons, since it matches their numbers to the pay file and sets
 * pay and months left. Faulty rows leave a message in the shared list while reading goes on; an
 * unsuitable table throws.
 */
#include "payroll/client/year_so_far.h"

#include "payroll/client/identity.h"
#include "payroll/input/cell_text.h"
#include "payroll/text/ascii.h"
#include "payroll/text/cents_text.h"
#include "payroll/text/errors.h"
#include "payroll/text/shown.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace tovanic::payroll::client {

namespace {

// The allowance the client deducts for each month employed here.
constexpr Cents kMonthlyAllowance = 500000;

// Plain ASCII digits, whatever the locale. The bytes of Chinese characters in UTF-8 fall outside
// the range, signed char or not.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The civil date of a spreadsheet's serial day (1 is 1900-01-01, with the
// spreadsheet's 1900-02-29 that never was).
void civilOfSerial(long serial, int &year, int &month) {
    // Traced for 45292: 19723 days since 1970, 739191 after the shift below, era 5 with day 8706
    // in it, year 23 of the era, day 306, mp 10, so January 2024.
    long days = serial - 25569; // to days since 1970-01-01
    // Serials up to 60 come before the point where the invented leap day shifts the count, so they
    // need one day more: 1 gives -25567, which is 1900-01-01.
    if (serial < 61)
        ++days;
    // Days to civil, by eras of 400 years.
    days += 719468;
    // Division in C++ rounds toward zero; the correction makes it round down for days before the
    // first era.
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    // Years are counted from 1 March here, which puts the leap day at the end of a year. That is
    // why January and February belong to the next calendar year in the last line.
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long mp = (5 * dayOfYear + 2) / 153;
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Pads the month to two digits, as in 2024-06.
std::string monthText(int year, int month) {
    return std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month);
}

std::string textOf(const Cell &cell) {
    return std::string(trimmed(cellText(cell)));
}

// A bonus row of the detail or the return, by its income item.
bool isBonusItem(const std::string &item) {
    return item.find("一次性奖金") != std::string::npos;
}

// One row read: who, which month, and its amounts.
struct RowRead {
    std::string key; // type and number
    int year = 0, month = 0;
    Cents income = 0, taxFree = 0, withheld = 0;
    bool bonus = false;
    std::array<Cents, kItemCount> items{};
    Cents cumIncome = 0, cumTaxFree = 0, cumAllowance = 0, cumSpecial = 0, cumOther = 0,
          cumDonation = 0, prepaid = 0, balance = 0;
};

// Reads the amounts of a row; false, with the message in `bad`, at the
// first that is no amount.
class RowReader {
  public:
    // Keeps references to the table and the message list, so both must outlive the reader; it is
    // made anew for each row.
    RowReader(const ClientTable &table, std::size_t row, std::vector<std::string> &bad)
        : table_(table), row_(row), bad_(bad) {}

    // A column the layout lacks and a blank cell both give 0 and succeed, which lets one sequence
    // of calls serve all three layouts.
    bool amount(Field field, Cents &cents, bool mayBeNegative = false) {
        if (table_.column(field) == kNoColumn) {
            cents = 0;
            return true;
        }
        const Cell cell = table_.cell(row_, field);
        cents = 0;
        if (cell.blank())
            return true;
        const AmountError error =
            mayBeNegative ? readSignedCents(cell, cents) : readCents(cell, cents);
        if (error == AmountError::None)
            return true;
        bad_.push_back(table_.at(row_, field) + table_.nameOf(field) + " " + shown(cellText(cell)) +
                       " " + amountErrorText(error));
        return false;
    }

  private:
    const ClientTable &table_;
    std::size_t row_;
    std::vector<std::string> &bad_;
};

// The person's identity in row `row`: false, with the message, when the
// client would refuse it.
bool readIdentity(const ClientTable &table, std::size_t row, PersonYear &person,
                  std::vector<std::string> &bad) {
    // Two forms are kept: the text as the client wrote it, for the template, and the normalised
    // one, for checks and keys.
    person.idTypeText = textOf(table.cell(row, Field::IdType));
    person.idType = normalisedName(person.idTypeText);
    if (const std::string error = idTypeError(person.idType); !error.empty()) {
        bad.push_back(table.at(row, Field::IdType) + table.nameOf(Field::IdType) + " " +
                      shown(person.idType) + " " + error);
        return false;
    }
    const Cell number = table.cell(row, Field::IdNumber);
    // The second condition also refuses a card number that idNumberText would accept as a number,
    // such as one of 15 digits.
    if (!idNumberText(number, person.idNumber) ||
        (person.idType == kResidentIdCard && number.kind == CellKind::Number)) {
        bad.push_back(table.at(row, Field::IdNumber) + table.nameOf(Field::IdNumber) + " " +
                      shown(cellText(number)) +
                      " is a number, not a text: a 居民身份证 number of 18 digits does not "
                      "survive as a number (write the cell as text)");
        return false;
    }
    if (const std::string error = identityError(person.idType, person.idNumber); !error.empty()) {
        bad.push_back(table.at(row, Field::IdNumber) + table.nameOf(Field::IdNumber) + " " +
                      shown(person.idNumber) + " " + error);
        return false;
    }
    // One spelling of the check letter, so that rows ending in x and X fall to the same person;
    // joinPayFile does the same to its numbers.
    if (!person.idNumber.empty() && person.idNumber.back() == 'x')
        person.idNumber.back() = 'X';
    person.name = textOf(table.cell(row, Field::Name));
    person.jobNumber = textOf(table.cell(row, Field::JobNumber));
    return true;
}

// What the rows of the return leave to its title: the period.
bool periodAbove(const ClientTable &table, int &year, int &month) {
    bool found = false;
    for (std::size_t r = 0; r < table.above.size(); ++r)
        for (const StoredCell &stored : table.above.cellsOf(r)) {
            const std::string text = cellText(table.above.cell(stored));
            const std::size_t at = text.find("所属期");
            if (at == std::string::npos)
                continue;
            // The last year and month in it: the end of the period.
            for (std::size_t i = at; i + 4 <= text.size(); ++i) {
                // Four digits not preceded by another digit: a date is tried only from its first
                // digit, so 20240630 is not read again from its second digit on.
                if (!std::all_of(text.begin() + static_cast<long>(i),
                                 text.begin() + static_cast<long>(i + 4), isDigit) ||
                    (i > 0 && isDigit(text[i - 1])))
                    continue;
                int y = 0, m = 0;
                Cell cell(CellKind::Text, std::string_view(text).substr(i));
                if (readPeriod(cell, y, m)) {
                    year = y;
                    month = m;
                    found = true;
                }
            }
        }
    return found;
}

} // namespace

// special and additional divide the same monthly amounts by kind, so an item of kItems counts in
// exactly one of the two sums.
Cents PersonYear::special() const {
    Cents sum = 0;
    for (const ItemColumn &column : kItems)
        if (column.kind == ItemKind::Special)
            sum += monthly[itemIndex(column.item)];
    return sum;
}

Cents PersonYear::additional() const {
    Cents sum = 0;
    for (const ItemColumn &column : kItems)
        if (column.kind != ItemKind::Special)
            sum += monthly[itemIndex(column.item)];
    return sum;
}

// The identity number as text, false when the cell cannot hold one faithfully. number is filled in
// either case, for use in messages. An empty text is not refused here; callers that need a number
// test for it.
bool idNumberText(const Cell &cell, std::string &number) {
    if (cell.kind == CellKind::Number) {
        // Whole numbers of at most 15 digits pass, since a spreadsheet keeps no more digits than
        // that; the cast below is then exact.
        if (cell.number < 0 || cell.number >= 1e15 || std::floor(cell.number) != cell.number) {
            number = cellText(cell);
            return false;
        }
        number = std::to_string(static_cast<long long>(cell.number));
        return true;
    }
    number = textOf(cell);
    return cell.kind != CellKind::Date && cell.kind != CellKind::Truth;
}

// Reads year and month from a date serial or from text such as 20240601, 202406, 2024-06-01 or
// 2024年6月; the day is ignored. After a false return the two outputs may already have been changed,
// so callers must not use them.
bool readPeriod(const Cell &cell, int &year, int &month) {
    if (cell.kind == CellKind::Date || cell.kind == CellKind::Number) {
        // Limits the serial before it is cast: the lowest is January 1900 and the highest comes
        // out of civilOfSerial as December 9999. A time of day, the fraction, is cut off by the
        // cast.
        if (cell.number < 1 || cell.number > 2958465)
            return false;
        civilOfSerial(static_cast<long>(cell.number), year, month);
        return true;
    }
    const std::string text = textOf(cell);
    // The length of the leading run of digits decides the form: 8 or 6 for year and month written
    // together, 4 for a year followed by a separator.
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    if (i == 8 || i == 6) { // 20240601, 202406
        year = std::stoi(text.substr(0, 4));
        month = std::stoi(text.substr(4, 2));
        return month >= 1 && month <= 12;
    }
    if (i != 4)
        return false;
    year = std::stoi(text.substr(0, 4));
    std::size_t at = 4;
    // 年 takes three bytes in UTF-8, hence the step of 3. Position 4 exists at least as the end of
    // the text, so compare cannot throw.
    if (text.compare(at, 3, "年") == 0)
        at += 3;
    else if (at < text.size() && (text[at] == '-' || text[at] == '/' || text[at] == '.'))
        ++at;
    else
        return false;
    // Takes one or two digits and leaves the rest unread, so 2024-6-15 and 2024年6月 both give 6.
    std::size_t end = at;
    while (end < text.size() && end < at + 2 && isDigit(text[end]))
        ++end;
    if (end == at)
        return false;
    month = std::stoi(text.substr(at, end - at));
    return month >= 1 && month <= 12;
}

// Takes the minus sign off, lets readCents read the size and puts the sign back: -12.50 is read as
// 1250 and returned as -1250. Numbers and texts need separate branches because the sign sits in
// different places.
AmountError readSignedCents(const Cell &cell, Cents &cents) {
    if (cell.kind == CellKind::Number && cell.number < 0) {
        Cell positive = cell;
        positive.number = -cell.number;
        const AmountError error = readCents(positive, cents);
        cents = -cents;
        return error;
    }
    if (cell.kind == CellKind::Text || cell.kind == CellKind::Field) {
        const std::string_view text = trimmed(cell.text);
        if (text.starts_with('-')) {
            const AmountError error = readCents(text.substr(1), cents);
            cents = -cents;
            return error;
        }
    }
    return readCents(cell, cents);
}

// Goes over the data twice: first the rows, checked and collected by person, then the persons,
// whose months are ordered and reduced. Only persons without a fault in the second pass are
// returned, so the caller must look at bad to see who is missing.
YearSoFar readYearSoFar(const ClientTable &table) {
    const LayoutKind kind = table.layout->kind;
    if (kind != LayoutKind::WageList && kind != LayoutKind::TaxDetail && kind != LayoutKind::Return)
        throw DataError{table.atHeader() + std::string(table.layout->title) +
                        ", which holds one month, not the year so far: plan from the client's "
                        "list export of wages, its tax calculation detail or the withholding "
                        "return"};
    // True when a row holds one month's own amounts; otherwise a row carries totals up to its
    // period.
    const bool months = kind == LayoutKind::WageList;
    int returnYear = 0, returnMonth = 0;
    // Return rows carry no period of their own, so the one found above the header is given to each
    // of them.
    if (kind == LayoutKind::Return && !periodAbove(table, returnYear, returnMonth))
        throw DataError{table.atHeader() +
                        "no 税款所属期 above the header of the withholding return"};

    YearSoFar result;
    std::vector<std::string> &bad = result.bad;
    std::map<std::string, std::size_t> byKey;                         // type and number: the person
    std::map<std::string, std::size_t> byNumber;                      // number: the first row
    // Grows in step with result.persons, so one index serves both, and both maps hold that index.
    // The second part of a pair is the table row, kept for messages.
    std::vector<std::vector<std::pair<RowRead, std::size_t>>> rowsOf; // a person's rows
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        PersonYear person;
        if (!readIdentity(table, row, person, bad))
            continue;
        RowRead read;
        read.key = person.idType + '\n' + person.idNumber;
        if (kind == LayoutKind::Return) {
            read.year = returnYear;
            read.month = returnMonth;
        } else {
            // The totals of the detail reach to the end of its period, so that end is the month
            // that counts.
            const Field period = months ? Field::PeriodFrom : Field::PeriodTo;
            if (!readPeriod(table.cell(row, period), read.year, read.month)) {
                bad.push_back(table.at(row, period) + table.nameOf(period) + " " +
                              shown(cellText(table.cell(row, period))) +
                              " is no month (a date, or 2024-06-01)");
                continue;
            }
        }
        const std::string item = textOf(table.cell(row, Field::IncomeItem));
        read.bonus = isBonusItem(item);
        // Other income (劳务报酬所得, ...) is no part of the wages planned.
        if (!item.empty() && !read.bonus && item.find("工资") == std::string::npos)
            continue;
        RowReader amounts(table, row, bad);
        // The && chain stops at the first amount that cannot be read, so a row gives at most one
        // message about its amounts.
        bool good = amounts.amount(Field::Income, read.income) &&
                    amounts.amount(Field::TaxFree, read.taxFree) &&
                    amounts.amount(Field::Withheld, read.withheld);
        for (const ItemColumn &item : kItems)
            good = good && amounts.amount(item.field, read.items[itemIndex(item.item)]);
        // Prepaid tax and balance are the two that may be below zero, hence the last argument.
        good = good && amounts.amount(Field::CumIncome, read.cumIncome) &&
               amounts.amount(Field::CumTaxFree, read.cumTaxFree) &&
               amounts.amount(Field::CumAllowance, read.cumAllowance) &&
               amounts.amount(Field::CumSpecial, read.cumSpecial) &&
               amounts.amount(Field::CumOther, read.cumOther) &&
               amounts.amount(Field::CumDonation, read.cumDonation) &&
               amounts.amount(Field::CumPrepaid, read.prepaid, true) &&
               amounts.amount(Field::CumBalance, read.balance, true);
        if (!good)
            continue;
        // Two persons with one number: another name, or another type.
        if (const auto first = byNumber.find(person.idNumber); first != byNumber.end()) {
            const PersonYear &earlier = result.persons[first->second];
            if (earlier.name != person.name || earlier.idType != person.idType) {
                bad.push_back(table.at(row, Field::IdNumber) + table.nameOf(Field::IdNumber) + " " +
                              person.idNumber + " is also that of " + shown(earlier.name) + " (" +
                              earlier.idType + ", at " +
                              table.placeOf(rowsOf[first->second].front().second) +
                              "; two persons with one number)");
                continue;
            }
        }
        // Finds the person or adds one at the next index; at points to the entry in both cases,
        // and its index selects the list of rows.
        const auto [at, added] = byKey.emplace(read.key, result.persons.size());
        if (added) {
            byNumber.emplace(person.idNumber, result.persons.size());
            result.persons.push_back(person);
            rowsOf.emplace_back();
        }
        rowsOf[at->second].emplace_back(std::move(read), row);
    }

    // Each person's months in order, following on; the year from them.
    std::vector<PersonYear> persons;
    for (std::size_t p = 0; p < result.persons.size(); ++p) {
        PersonYear person = result.persons[p];
        auto &rows = rowsOf[p];
        std::vector<std::pair<RowRead, std::size_t>> bonuses;
        // Moves the bonus rows out first, since a bonus shares its month with wages and would look
        // like a repeated month in the checks below.
        std::erase_if(rows, [&](const auto &row) {
            if (row.first.bonus)
                bonuses.push_back(row);
            return row.first.bonus;
        });
        for (const auto &[read, row] : bonuses)
            person.paidBonus += read.income - read.taxFree;
        // A person exists only because a row was added, so if no wage row is left, bonuses has at
        // least one and front is valid.
        if (rows.empty()) {
            bad.push_back(table.atRow(bonuses.front().second) + shown(person.name) +
                          " has a bonus and no month of wages");
            continue;
        }
        // Stable, so that two rows of one month stay in file order and the message names the
        // earlier as the first.
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            return std::pair(a.first.year, a.first.month) < std::pair(b.first.year, b.first.month);
        });
        bool good = true;
        // Compares neighbours and stops at the first fault. The year is tested first, so the month
        // tests work within one year: 5 after 3 is refused because 4 was expected, and January
        // after December counts as another year.
        for (std::size_t i = 1; good && i < rows.size(); ++i) {
            const RowRead &before = rows[i - 1].first, &now = rows[i].first;
            const std::size_t row = rows[i].second;
            const Field period = months ? Field::PeriodFrom : Field::PeriodTo;
            if (now.year != before.year) {
                bad.push_back(table.at(row, period) + monthText(now.year, now.month) + " of " +
                              shown(person.name) + " is in another year than " +
                              monthText(before.year, before.month) + " (" +
                              table.placeOf(rows[i - 1].second) +
                              "; a file of one year is planned)");
                good = false;
            } else if (now.month == before.month) {
                bad.push_back(table.at(row, period) + monthText(now.year, now.month) + " of " +
                              shown(person.name) + " a second time (first at " +
                              table.placeOf(rows[i - 1].second) + "; a person twice)");
                good = false;
            } else if (now.month != before.month + 1) {
                bad.push_back(table.at(row, period) + "the months of " + shown(person.name) +
                              " do not follow on: " + monthText(now.year, now.month) + " after " +
                              monthText(before.year, before.month) + " (" +
                              table.placeOf(rows[i - 1].second) + "; a month is missing)");
                good = false;
            }
        }
        if (!good)
            continue;
        // After sorting, the last row is the latest month, from which the carried amounts below
        // are taken.
        const RowRead &last = rows.back().first;
        person.lastRow = rows.back().second;
        person.year = last.year;
        person.lastMonth = last.month;
        if (months) {
            // The list export: each month's row summed.
            person.monthsWorked = static_cast<int>(rows.size());
            for (const auto &[read, row] : rows) {
                person.wagesPaid += read.income - read.taxFree;
                person.withheld += read.withheld;
            }
            // Items are taken from the last month and not summed: a cumulative one is already a
            // total, and another stands for what a coming month will deduct.
            for (const ItemColumn &item : kItems) {
                const Cents amount = last.items[itemIndex(item.item)];
                if (item.kind == ItemKind::Cumulative)
                    person.totals[itemIndex(item.item)] = amount;
                else
                    person.monthly[itemIndex(item.item)] = amount;
            }
        } else {
            // The detail and the return: the totals of the last period.
            person.wagesPaid = last.cumIncome - last.cumTaxFree;
            // Tax prepaid and the balance still due or owed back make up the tax for the whole
            // period: 120000 and 30000 give 150000, 120000 and -20000 give 100000.
            person.withheld = last.prepaid + last.balance;
            // The allowance tells the months employed: 3000000 cents are 6 months. A remainder or
            // a total of zero is refused, which also keeps monthsWorked above 0 for the divisions
            // below.
            const Cents worked = last.cumAllowance / kMonthlyAllowance;
            if (last.cumAllowance % kMonthlyAllowance != 0 || worked < 1) {
                bad.push_back(table.at(rows.back().second, Field::CumAllowance) +
                              table.nameOf(Field::CumAllowance) + " " +
                              centsText(last.cumAllowance) +
                              " is no whole number of months of 5000");
                continue;
            }
            // More than the months of the period: the year's 60000 deducted
            // from January (公告2020年第19号); the months are the period's.
            person.monthsWorked = static_cast<int>(std::min<Cents>(worked, last.month));
            // These layouts give the special deductions as one sum, so it is placed whole under
            // one item and flagged as not split.
            person.specialSplit = false;
            // For the moment these three hold totals for the period; the loop below turns them
            // into monthly amounts, so it must run after them and only once.
            person.monthly[itemIndex(Item::Pension)] = last.cumSpecial;
            person.monthly[itemIndex(Item::Other)] = last.cumOther;
            person.monthly[itemIndex(Item::Donation)] = last.cumDonation;
            for (const ItemColumn &item : kItems)
                if (item.kind == ItemKind::Cumulative)
                    person.totals[itemIndex(item.item)] = last.items[itemIndex(item.item)];
            // Totals to a month, below.
            for (const Item item : {Item::Pension, Item::Other, Item::Donation})
                person.monthly[itemIndex(item)] =
                    (2 * person.monthly[itemIndex(item)] + person.monthsWorked) /
                    (2 * person.monthsWorked);
        }
        // A cumulative item a month: its total over the months, to the cent
        // half up (the months left deduct it; the months paid are in the
        // tax withheld already).
        for (const ItemColumn &item : kItems)
            if (item.kind == ItemKind::Cumulative)
                person.monthly[itemIndex(item.item)] =
                    (2 * person.totals[itemIndex(item.item)] + person.monthsWorked) /
                    (2 * person.monthsWorked);
        // One year a file: the plan is of one year, its caps and its rules.
        if (persons.empty())
            result.year = person.year;
        // The first person who passes the checks sets the year, and a later one of another year is
        // reported and left out.
        if (person.year != result.year) {
            bad.push_back(table.atRow(person.lastRow) + shown(person.name) + " is of " +
                          std::to_string(person.year) + ", the file's persons before of " +
                          std::to_string(result.year));
            continue;
        }
        persons.push_back(std::move(person));
    }
    // Replaced only now, because the indexes in byNumber and rowsOf refer to the list as it was
    // first collected.
    result.persons = std::move(persons);
    return result;
}

// Matches by number alone and checks in both directions: persons missing from the pay file, then
// pay rows that match no person. Persons with a fault stay in the list, so year.bad must be empty
// before pay and monthsLeft can be relied on.
void joinPayFile(YearSoFar &year, const ClientTable &client, const ClientTable &pay) {
    std::map<std::string, std::size_t> rowOf; // number: the pay file's row
    for (std::size_t row = 0; row < pay.rows.size(); ++row) {
        std::string number;
        const Cell cell = pay.cell(row, Field::IdNumber);
        if (!idNumberText(cell, number) || number.empty()) {
            year.bad.push_back(pay.at(row, Field::IdNumber) + pay.nameOf(Field::IdNumber) + " " +
                               shown(cellText(cell)) + " is no identity number");
            continue;
        }
        if (!number.empty() && number.back() == 'x')
            number.back() = 'X';
        // The first row of a number stays in use; a later one is only reported.
        if (const auto [at, added] = rowOf.emplace(number, row); !added)
            year.bad.push_back(pay.at(row, Field::IdNumber) + number + " a second time (first at " +
                               pay.placeOf(at->second) + "; a person twice)");
    }
    std::map<std::string, bool> joined;
    for (PersonYear &person : year.persons) {
        const auto found = rowOf.find(person.idNumber);
        if (found == rowOf.end()) {
            year.bad.push_back(client.at(person.lastRow, Field::IdNumber) + person.idNumber +
                               " of " + shown(person.name) + " is not in the pay file " +
                               pay.inputName);
            continue;
        }
        const std::size_t row = found->second;
        // Set before the amounts are read, so that a person with a faulty pay cell is not also
        // reported as unknown to the client.
        joined[person.idNumber] = true;
        if (pay.column(Field::IdType) != kNoColumn) {
            const std::string type = normalisedName(textOf(pay.cell(row, Field::IdType)));
            // The type is optional in the pay file: a missing column or an empty cell is accepted,
            // and a differing type is reported without ending the row's checks.
            if (!type.empty() && type != person.idType)
                year.bad.push_back(pay.at(row, Field::IdType) + type + " where " +
                                   client.inputName + " has " + person.idType + " for " +
                                   person.idNumber);
        }
        const Cell payCell = pay.cell(row, Field::Pay);
        if (const AmountError error = readCents(payCell, person.pay); error != AmountError::None) {
            year.bad.push_back(pay.at(row, Field::Pay) + pay.nameOf(Field::Pay) + " " +
                               shown(cellText(payCell)) + " " + amountErrorText(error));
            continue;
        }
        const Cell monthsCell = pay.cell(row, Field::MonthsLeft);
        // A given number of months may not run past December: after month 9 at most 3 are
        // accepted. A blank cell means all the months left.
        if (!monthsCell.blank()) {
            if (const AmountError error = readMonths(monthsCell, person.monthsLeft);
                error != AmountError::None)
                year.bad.push_back(pay.at(row, Field::MonthsLeft) + pay.nameOf(Field::MonthsLeft) +
                                   " " + shown(cellText(monthsCell)) + " " +
                                   amountErrorText(error));
            else if (person.monthsLeft > 12 - person.lastMonth)
                year.bad.push_back(pay.at(row, Field::MonthsLeft) + pay.nameOf(Field::MonthsLeft) +
                                   " " + std::to_string(person.monthsLeft) + " of " +
                                   shown(person.name) + " is more than the " +
                                   std::to_string(12 - person.lastMonth) + " months after " +
                                   monthText(person.year, person.lastMonth));
        } else if (person.lastMonth >= 12) {
            year.bad.push_back(pay.at(row, Field::MonthsLeft) + "no months left after " +
                               monthText(person.year, person.lastMonth) + " of " +
                               shown(person.name) + " (give its 剩余月份数)");
        } else {
            person.monthsLeft = 12 - person.lastMonth;
        }
    }
    // Rows never matched above belong to numbers that the client's table does not have among its
    // accepted persons.
    for (const auto &[number, row] : rowOf)
        if (!joined.count(number))
            year.bad.push_back(pay.at(row, Field::IdNumber) + number + " is not in " +
                               client.inputName);
}

} // namespace tovanic::payroll::client
