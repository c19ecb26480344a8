#pragma once

#include <QAbstractTableModel>

#include <memory>

namespace tovanic::payroll {
class PayrollPlan;
}

namespace tovanic {

// A planned payroll as a table: the input's columns carried, then the plan's;
// a row's texts asked of the plan as they are shown, none kept here. The
// vertical header names each row's line or sheet row; a bad row is marked
// there and tells its message.
class PayrollTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit PayrollTableModel(QObject *parent = nullptr);
    ~PayrollTableModel() override;

    // nullptr: an empty table.
    void setPlan(std::shared_ptr<const payroll::PayrollPlan> plan);
    const payroll::PayrollPlan *plan() const { return plan_.get(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::shared_ptr<const payroll::PayrollPlan> plan_;
};

} // namespace tovanic
