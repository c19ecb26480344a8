/*
 * Answers a Qt view's questions from a shared, read-only payroll plan. setPlan swaps the plan
 * inside a model reset, and the counts, cell texts and headers are then read from it on demand.
 * With no plan both counts are 0 and the data and header calls return empty values.
 */
#include "window/payroll_view/payroll_table_model.h"

#include "payroll/session/payroll_plan.h"

#include <QApplication>
#include <QStyle>

namespace tovanic {

PayrollTableModel::PayrollTableModel(QObject *parent) : QAbstractTableModel(parent) {}

PayrollTableModel::~PayrollTableModel() = default;

void PayrollTableModel::setPlan(std::shared_ptr<const payroll::PayrollPlan> plan) {
    // The swap lies inside the reset, so that views drop their indexes into the old plan before
    // asking for the new counts.
    beginResetModel();
    plan_ = std::move(plan);
    endResetModel();
}

int PayrollTableModel::rowCount(const QModelIndex &parent) const {
    // A valid parent is a cell, and a table's cells have no children, hence 0.
    return parent.isValid() || !plan_ ? 0 : static_cast<int>(plan_->rowCount());
}

int PayrollTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() || !plan_ ? 0 : static_cast<int>(plan_->columnCount());
}

QVariant PayrollTableModel::data(const QModelIndex &index, int role) const {
    if (!plan_ || !index.isValid())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(plan_->text(row, column));
    // Columns from carriedCount() on go right whatever they hold. With 3 carried, column 3 goes
    // right at once, column 2 only if its kind is neither Field nor Text.
    case Qt::TextAlignmentRole: {
        // Amounts to the right, as a spreadsheet has them.
        const bool number = column >= plan_->carriedCount() ||
                            (plan_->cell(row, column).kind != payroll::CellKind::Field &&
                             plan_->cell(row, column).kind != payroll::CellKind::Text);
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::ToolTipRole:
        if (const payroll::BadRow *bad = plan_->badRowOf(row))
            return QString::fromStdString(bad->message);
        return {};
    default:
        return {};
    }
}

QVariant PayrollTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A negative section would become a huge index in the cast below.
    if (!plan_ || section < 0)
        return {};
    const auto at = static_cast<std::size_t>(section);
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && at < plan_->columnCount())
            return QString::fromStdString(plan_->columnNames()[at]);
        return {};
    }
    if (at >= plan_->rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::number(plan_->line(at));
    case Qt::DecorationRole:
        if (plan_->bad(at))
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::ToolTipRole:
        if (const payroll::BadRow *bad = plan_->badRowOf(at))
            return QString::fromStdString(bad->message);
        // A row can be bad with no BadRow to quote; this general text then explains its icon.
        return plan_->bad(at) ? QStringLiteral("这一行无法规划") : QVariant();
    default:
        return {};
    }
}

} // namespace tovanic
