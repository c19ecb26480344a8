#include "payroll/run/payroll_header.h"

#include "payroll/input/cell_text.h"
#include "payroll/input/csv_fields.h"

#include <optional>

namespace tovanic::payroll {

PayrollHeader readPayrollHeader(RecordSource &source, std::string_view inputName, char separator,
                                bool annual) {
    SourceRows first;
    source.read(first, 1, 0);
    const auto error = [&](long line, std::size_t column, const std::string &what) {
        return dataError(inputName, source.place(line, column), what);
    };
    if (first.size() == 0)
        throw error(1, kNoColumn, "no header line (the input is empty)");
    const long line = first.line(0);
    if (!first.errors.empty())
        throw error(line, first.errors[0].column,
                    "column " + std::to_string(first.errors[0].column + 1) + ": " +
                        first.errors[0].what);
    const PayrollColumns::ErrorAt errorAt = [&](std::size_t column, const std::string &what) {
        return error(line, column, what);
    };

    if (first.split) {
        std::vector<std::string> names;
        for (const StoredCell &cell : first.cellsOf(0))
            names.push_back(cellText(first.cell(cell)));
        return {PayrollColumns(std::move(names), errorAt, annual), ','};
    }

    const auto takeHeader = [&](char candidate) {
        CsvFields fields;
        fields.setSeparator(candidate);
        fields.parse(first.record(0), line, first.cut(0));
        std::vector<std::string> names;
        for (std::size_t i = 0; i < fields.fieldCount(); ++i)
            names.emplace_back(fields.field(i));
        return PayrollHeader{PayrollColumns(std::move(names), errorAt, annual), candidate};
    };
    if (separator == 0) {
        for (const char candidate : {',', '\t', ';'}) {
            try {
                return takeHeader(candidate);
            } catch (const CsvError &) {
            } catch (const DataError &) {
            }
        }
    }
    try {
        return takeHeader(separator == 0 ? ',' : separator);
    } catch (const CsvError &failure) {
        throw error(failure.line, failure.field,
                    csvErrorText(failure, "column " + std::to_string(failure.field + 1)));
    }
}

} // namespace tovanic::payroll
