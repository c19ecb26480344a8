#pragma once

#include "payroll/session/payroll_plan.h"

#include <QMetaType>
#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

Q_DECLARE_METATYPE(tovanic::payroll::RowInput)

namespace tovanic {

class PayrollTableModel;

// A payroll in a window: opened (打开, Ctrl+O) from a CSV file or a
// workbook, planned on worker threads while a progress bar runs (取消 keeps
// nothing), shown in a table with its bad rows listed beside it, and saved
// (另存为, Ctrl+S) as CSV or .xlsx under tovanic-plan's rules. The schedule
// is set from outside; a row chosen in the table is told with its cells.
class PayrollPane : public QWidget {
    Q_OBJECT

  public:
    explicit PayrollPane(QWidget *parent = nullptr);
    ~PayrollPane() override;

    // The schedule the payroll is planned under; the payroll open (or one
    // that failed) is planned again under a new one.
    void setSchedule(const payroll::Schedule &schedule);
    const payroll::Schedule &schedule() const { return schedule_; }
    // The folder the file dialogs open in, for the window to remember.
    const QString &lastFolder() const { return lastFolder_; }
    void setLastFolder(const QString &folder) { lastFolder_ = folder; }
    // How files are read (an encoding, a sheet, ...); for the next one opened.
    void setReadOptions(const payroll::ReadOptions &read) { read_ = read; }

    // The plan shown, or nullptr.
    const payroll::PayrollPlan *plan() const;
    bool planning() const { return job_ != nullptr; }
    // Of the plan on its way, the records read so far.
    long long recordsRead() const;

    QAction *openAction() const { return openAction_; }
    QAction *saveAction() const { return saveAction_; }
    QTableView *table() const { return table_; }
    QListWidget *badRowList() const { return badRows_; }
    QProgressBar *progressBar() const { return progress_; }
    QPushButton *cancelButton() const { return cancel_; }
    // What the pane says of the payroll: planned, cancelled, why not saved.
    QString statusText() const;
    // The source line of the bad row last activated that has no row.
    QString sourceText() const;

  public slots:
    // The file dialogs.
    void open();
    void saveAs();
    // Starts planning a file; the plan shown goes at once.
    void openFile(const QString &path);
    // Saves the plan to `path`, a workbook when it ends in .xlsx, else CSV;
    // false, with the reason in the status, when it was not saved.
    bool saveTo(const QString &path);
    void cancel();

  signals:
    // The input of the row chosen in the table, as typed values.
    void rowChosen(const tovanic::payroll::RowInput &row);
    // Planning ended: a plan shown, or none (failed, cancelled).
    void finished(bool planned);

  private:
    struct Job;
    void start();
    void poll();
    void showResult(payroll::PlanResult result);
    void showBadRows();
    void goToBadRow(QListWidgetItem *item);
    void setStatus(const QString &text);
    void updateActions();

    payroll::Schedule schedule_;
    payroll::ReadOptions read_;
    QString path_; // of the payroll open or being opened
    std::unique_ptr<Job> job_;
    bool again_ = false; // planned again once the job now cancelled is done
    QString lastFolder_;

    QAction *openAction_;
    QAction *saveAction_;
    QPushButton *openButton_;
    QPushButton *saveButton_;
    QPushButton *cancel_;
    QProgressBar *progress_;
    QLabel *status_;
    QTableView *table_;
    PayrollTableModel *model_;
    QLabel *badRowsLabel_;
    QListWidget *badRows_;
    QLabel *source_;
    QTimer *poll_;
};

} // namespace tovanic
