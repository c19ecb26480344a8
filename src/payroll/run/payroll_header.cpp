#include "payroll/run/payroll_header.h"

#include "payroll/input/cell_text.h"
#include "payroll/input/csv_fields.h"
#include "payroll/plan/plan_columns.h"
#include "payroll/text/ascii.h"

#include <algorithm>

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
        return {PayrollColumns(std::move(names), errorAt, annual), ',', line};
    }

    const auto takeHeader = [&](char candidate) {
        CsvFields fields;
        fields.setSeparator(candidate);
        fields.parse(first.record(0), line, first.cut(0));
        std::vector<std::string> names;
        for (std::size_t i = 0; i < fields.fieldCount(); ++i)
            names.emplace_back(fields.field(i));
        return PayrollHeader{PayrollColumns(std::move(names), errorAt, annual), candidate, line};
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

namespace {

bool namedIn(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), trimmed(name)) != names.end();
}

} // namespace

std::vector<std::size_t> carriedColumns(const PayrollHeader &header, const RecordSource &source,
                                        std::string_view inputName,
                                        std::span<const std::string_view> planColumns,
                                        bool replacePlan) {
    const PayrollColumns &columns = header.columns;
    const std::vector<std::string> &names = columns.header();
    std::vector<std::size_t> readByPlan;
    for (const PlanCell cell : kPlanCells)
        readByPlan.push_back(columns.column(cell));
    std::vector<std::size_t> carried, clashing;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const bool read = std::find(readByPlan.begin(), readByPlan.end(), k) != readByPlan.end();
        if (!read && namedIn(planColumns, names[k]))
            clashing.push_back(k);
        const bool earlier =
            !read && (namedIn(kPlanColumns, names[k]) || namedIn(kAnnualPlanColumns, names[k]));
        if (!(replacePlan && earlier))
            carried.push_back(k);
    }
    if (!replacePlan && !clashing.empty()) {
        std::string list;
        for (const std::size_t k : clashing)
            list += (list.empty() ? "" : ", ") + std::string(trimmed(names[k]));
        throw dataError(inputName, source.place(header.line, clashing.front()),
                        "the input has columns of the plan already (" + list +
                            "): an earlier plan? --replace-plan plans anew in their place");
    }
    return carried;
}

} // namespace tovanic::payroll
