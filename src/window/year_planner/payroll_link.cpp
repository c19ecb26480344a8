/*
 * Ties the payroll pane to the year planner. Rules go from planner to pane, once by hand and then
 * at each rulesChanged; a chosen row comes back as field texts. The last folder is given to the
 * pane at the start and read back after its open and save actions.
 */
#include "window/year_planner/payroll_link.h"

#include "payroll/plan/cell_amounts.h"
#include "payroll/text/cents_text.h"
#include "window/payroll_view/payroll_pane.h"
#include "window/year_planner/year_planner.h"

#include <QAction>

#include <charconv>

namespace tovanic::planner {

using payroll::CellKind;
using payroll::InputKind;

namespace {

QString shortestDecimal(double number) {
    // Without a precision, to_chars writes the fewest digits that read back as the same double,
    // 0.1 as 0.1. Fixed notation can outgrow the buffer: 1e100 needs 101 characters, so it gives
    // an empty string.
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, number, std::chars_format::fixed);
    return error == std::errc() ? QString::fromLatin1(text, end - text) : QString();
}

} // namespace

QString fieldTextOf(const payroll::InputColumn &column, const payroll::InputCell &cell) {
    switch (cell.kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Field:
    case CellKind::Text:
        return QString::fromStdString(cell.text);
    case CellKind::Truth:
        return cell.number != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case CellKind::Number:
    case CellKind::Date:
        break;
    }
    // An amount readCents refuses falls through to the plain decimal, as do dates and numbers of
    // other kinds.
    if (column.kind == InputKind::Amount) {
        payroll::Cents cents = 0;
        if (payroll::readCents(cell.cell(), cents) == payroll::AmountError::None)
            return QString::fromStdString(payroll::centsText(cents));
    }
    return shortestDecimal(cell.number);
}

void linkPayrollPane(YearPlanner &planner, PayrollPane &pane) {
    // The signal below tells only later changes, so the present rules are set here, by pointer.
    payroll::Schedule schedule = pane.schedule();
    schedule.rules = &planner.rules();
    pane.setSchedule(schedule);
    pane.setLastFolder(planner.lastFolder());
    planner.addPayrollPane(&pane);

    QObject::connect(&planner, &YearPlanner::rulesChanged, &pane,
                     [&pane](const cents::Rules *rules) {
                         // Read afresh at each change, so that whatever else the pane's schedule
                         // holds by then is kept.
                         payroll::Schedule chosen = pane.schedule();
                         chosen.rules = rules;
                         pane.setSchedule(chosen);
                     });
    QObject::connect(&pane, &PayrollPane::rowChosen, &planner,
                     [&planner](const payroll::RowInput &row) {
                         InputTexts texts;
                         for (const payroll::InputColumn &column : payroll::kInputColumns) {
                             // An input may have no column, or one past the end of a short row,
                             // such as place 4 in a row of 3 cells; its text then stays as
                             // InputTexts made it.
                             const std::size_t cell = row.columns[planCellIndex(column.cell)];
                             if (cell != payroll::kNoColumn && cell < row.cells.size())
                                 texts[planCellIndex(column.cell)] =
                                     fieldTextOf(column, row.cells[cell]).toStdString();
                         }
                         planner.setInputs(texts);
                     });
    // After the pane's own dialogs, connected before: their folder kept.
    for (QAction *action : {pane.openAction(), pane.saveAction()})
        QObject::connect(action, &QAction::triggered, &planner, [&planner, &pane] {
            // An empty folder is not passed on, so it cannot replace the remembered one.
            if (!pane.lastFolder().isEmpty())
                planner.setLastFolder(pane.lastFolder());
        });
}

} // namespace tovanic::planner
