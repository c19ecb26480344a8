#pragma once

#include "core/cents_engine/schedules.h"
#include "payroll/plan/row_cells.h"
#include "window/year_planner/row_plan.h"

#include <QMainWindow>
#include <QString>

#include <array>

class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSplitter;
class QTableWidget;

namespace tovanic::planner {

class TaxChart;

// The year planner: one row of a payroll under a schedule chosen in the
// window, planned as tovanic-plan plans it, with its tax drawn against the
// bonus. Its inputs are the columns the schedule reads, its results the
// columns its planner appends, so both follow the tables of the payroll.
class YearPlanner : public QMainWindow {
    Q_OBJECT

  public:
    // Opens under the rules named, or those last chosen when none are.
    explicit YearPlanner(const cents::Rules *rules = nullptr, QWidget *parent = nullptr);
    ~YearPlanner() override;

    const cents::Rules &rules() const { return *rules_; }
    void setRules(const cents::Rules &rules);

    // The text of an input, as a payroll's row would hold it.
    void setInput(payroll::PlanCell cell, const QString &text);
    QString input(payroll::PlanCell cell) const;
    // Every input at once, planned once: a payroll's row chosen.
    void setInputs(const InputTexts &texts);

    // The widgets of the window, for those who drive it: the field of an
    // input and the words beside it (nullptr when the rules do not read it),
    // the text shown for a result column, the month table.
    QLineEdit *inputField(payroll::PlanCell cell) const;
    QLabel *inputError(payroll::PlanCell cell) const;
    QString result(std::string_view column) const;
    QComboBox *rulesChooser() const { return chooser_; }
    QTableWidget *monthTable() const { return months_; }
    TaxChart *chart() const { return chart_; }
    const RowPlan &plan() const { return plan_; }

    // The payroll's pane, under the planner: the window takes it.
    void addPayrollPane(QWidget *pane);

    // The folder a payroll was last opened from or saved to.
    QString lastFolder() const;
    void setLastFolder(const QString &folder);

  signals:
    // Another schedule was chosen, in the window or by setRules.
    void rulesChanged(const tovanic::cents::Rules *rules);

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void buildInputs();
    void buildResults();
    void replan();
    void saveState() const;

    const cents::Rules *rules_;
    InputTexts texts_;
    RowPlan plan_;

    QComboBox *chooser_;
    QSplitter *outer_;
    QSplitter *planner_;
    QScrollArea *sheetScroll_;
    bool sized_ = false;
    QGroupBox *inputsBox_;
    QFormLayout *inputsForm_;
    QGroupBox *resultsBox_;
    QFormLayout *resultsForm_;
    QLabel *planNote_;
    QTableWidget *months_;
    TaxChart *chart_;
    QLabel *pointer_;
    std::array<QLineEdit *, payroll::kPlanCellCount> fields_{};
    std::array<QLabel *, payroll::kPlanCellCount> errors_{};
    std::vector<QLabel *> resultValues_; // by plan column; nullptr for a month's
    std::vector<int> monthRows_;         // by plan column: the month table's row, or -1
};

} // namespace tovanic::planner
