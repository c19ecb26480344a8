/*
 * Turns each person's year into a row of text cells that a plan reads through the RecordSource
 * interface. The constructor builds the header and all the rows at once, read hands them out in
 * batches, and place asks the client's source to name a line. The client table is held by
 * reference, so it and its source must outlive this object.
 */
#include "payroll/client/person_rows.h"

#include "payroll/text/cents_text.h"

#include <algorithm>
#include <array>

namespace tovanic::payroll::client {

namespace {

// The cells of a plan's inputs that the rows hold, in their order.
std::vector<PlanCell> inputCells() {
    std::vector<PlanCell> cells;
    for (const PersonInput &input : kPersonInputs)
        cells.push_back(input.cell);
    // Several items share PlanCell::Special, so a cell already listed is skipped and gets a single
    // column.
    for (const ItemInput &item : kItemInputs)
        if (std::find(cells.begin(), cells.end(), item.cell) == cells.end())
            cells.push_back(item.cell);
    return cells;
}

} // namespace

PersonRows::PersonRows(const std::vector<PersonYear> &persons, const ClientTable &client)
    : client_(client) {
    rows_.split = true;
    const std::vector<PlanCell> cells = inputCells();
    for (const std::string_view name : kIdentityColumns)
        rows_.addCell(CellKind::Text, name);
    for (const PlanCell cell : cells)
        rows_.addCell(CellKind::Text, inputColumn(cell).chinese);
    rows_.endRecord(client.headerLine);
    for (const PersonYear &person : persons) {
        for (const std::string *text :
             {&person.jobNumber, &person.name, &person.idTypeText, &person.idNumber})
            rows_.addCell(text->empty() ? CellKind::Empty : CellKind::Text, *text);
        std::array<long long, kPlanCellCount> values{};
        std::array<bool, kPlanCellCount> months{};
        for (const PersonInput &input : kPersonInputs) {
            values[planCellIndex(input.cell)] = input.value(person);
            months[planCellIndex(input.cell)] = input.months;
        }
        // Adds rather than assigns because of the shared cells: 800.00 of pension and 200.00 of
        // medical make 100000 cents under Special.
        for (const ItemInput &item : kItemInputs)
            values[planCellIndex(item.cell)] += person.monthly[itemIndex(item.item)];
        for (const PlanCell cell : cells) {
            const long long value = values[planCellIndex(cell)];
            // A count of months is written as a plain integer; formatted as an amount, 3 months
            // would become 3 cents.
            const std::string text = months[planCellIndex(cell)]
                                         ? std::to_string(value)
                                         : centsText(static_cast<std::int64_t>(value));
            rows_.addCell(CellKind::Text, text);
        }
        rows_.endRecord(client.rows.line(person.lastRow));
    }
}

bool PersonRows::read(SourceRows &into, std::size_t mostRecords, std::size_t /*mostBytes*/) {
    into.split = true;
    // next_ is kept between calls, so a batch resumes where the last one ended; the header goes
    // out first, as record 0.
    for (std::size_t taken = 0; taken < mostRecords && next_ < rows_.size(); ++taken, ++next_) {
        for (const StoredCell &stored : rows_.cellsOf(next_)) {
            const Cell cell = rows_.cell(stored);
            into.addCell(cell.kind, cell.text);
        }
        into.endRecord(rows_.line(next_));
    }
    return next_ < rows_.size();
}

// The column is dropped because the columns built here are not those of the client's file.
std::string PersonRows::place(long line, std::size_t /*column*/) const {
    return client_.source->place(line, kNoColumn);
}

} // namespace tovanic::payroll::client
