/*
 * Runs a payroll from file to table to saved plan. openFile() and setSchedule() lead to start(),
 * which hands copies of the settings to a worker thread held in job_; a timer calls poll() on the
 * window's thread until the worker is done, and showResult() then puts the plan in the table
 * model, the bad rows in the list and the outcome in the status line. The widgets are touched only
 * on the window's thread; the worker shares nothing but the Job. job_ being set means busy, and
 * updateActions() derives the buttons from it, so it has to run after job_ or the plan changes.
 */
#include "window/payroll_view/payroll_pane.h"

#include "payroll/input/workbook_reader.h"
#include "payroll/input/xls_reader.h"
#include "window/payroll_view/payroll_table_model.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <system_error>
#include <thread>

namespace tovanic {

namespace {

// How often a plan on its way is looked at: often enough for the bar to move
// smoothly, seldom enough to cost nothing.
constexpr int kPollMs = 50;

// Shared constants because saveAs() compares the filter chosen in the dialog with kXlsxFilter; the
// texts must be identical for that to work.
const QString kCsvFilter = QStringLiteral("CSV 文本 (*.csv *.txt)");
const QString kXlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");
const QString kXlsFilter = QStringLiteral("Excel 97-2003 工作簿 (*.xls)");

// The role of a bad row's item: its row in the plan, or -1.
constexpr int kRowRole = Qt::UserRole;
// The bad row's line number in the source, used by goToBadRow() when there is no table row; 0
// means there is nothing to show.
constexpr int kLineRole = Qt::UserRole + 1;

// Names the schedule for the status line: the rules' own name, or the default rules' when none are
// set, followed by a suffix for each option that is on.
QString scheduleName(const payroll::Schedule &schedule) {
    const cents::Rules &rules = schedule.rules ? *schedule.rules : cents::defaultRules();
    QString name = QString::fromUtf8(rules.name.data(), static_cast<qsizetype>(rules.name.size()));
    if (schedule.foldBonus)
        name += QStringLiteral("，奖金并入工资");
    if (schedule.exact)
        name += QStringLiteral("，不舍入到分");
    return name;
}

} // namespace

// A plan on its way on a thread of its own; the pane polls it.
struct PayrollPane::Job {
    // Used by both threads while planning runs: the window reads the counters and sets the cancel
    // flag.
    payroll::PlanProgress progress;
    payroll::PlanResult result;
    // Set by the worker as its last step. Until it reads true, the window must not touch result.
    std::atomic<bool> done{false};
    std::thread thread;

    // The cancel flag goes up before the join, so the wait lasts until the worker notices it and
    // not until the whole plan is made. The join cannot be left out: destroying a joinable
    // std::thread ends the program. A thread that never started or was already joined is skipped.
    ~Job() {
        progress.cancel = true;
        if (thread.joinable())
            thread.join();
    }
};

PayrollPane::PayrollPane(QWidget *parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("工资表"));

    openAction_ = new QAction(QStringLiteral("打开(&O)…"), this);
    openAction_->setShortcut(QKeySequence::Open);
    // The shortcut works only while the focus is in this pane or its children, so another part of
    // the window can use Ctrl+O itself. It also needs the addAction() below, which ties the action
    // to the pane.
    openAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    openAction_->setToolTip(QStringLiteral("打开 CSV、.xlsx 或 .xls 工资表并规划 (Ctrl+O)"));
    connect(openAction_, &QAction::triggered, this, &PayrollPane::open);
    addAction(openAction_);

    saveAction_ = new QAction(QStringLiteral("另存为(&S)…"), this);
    saveAction_->setShortcut(QKeySequence::Save);
    saveAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    saveAction_->setToolTip(QStringLiteral("把计划存为 CSV 或 .xlsx (Ctrl+S)"));
    connect(saveAction_, &QAction::triggered, this, &PayrollPane::saveAs);
    addAction(saveAction_);

    openButton_ = new QPushButton(openAction_->text(), this);
    openButton_->setToolTip(openAction_->toolTip());
    // The button goes through the action, so the click, the shortcut and outside users of
    // openAction() share one path, and a disabled action ignores them all.
    connect(openButton_, &QPushButton::clicked, openAction_, &QAction::trigger);
    saveButton_ = new QPushButton(saveAction_->text(), this);
    saveButton_->setToolTip(saveAction_->toolTip());
    connect(saveButton_, &QPushButton::clicked, saveAction_, &QAction::trigger);
    cancel_ = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel_->setToolTip(QStringLiteral("停止规划，什么也不保留"));
    connect(cancel_, &QPushButton::clicked, this, &PayrollPane::cancel);

    progress_ = new QProgressBar(this);
    progress_->setAccessibleName(QStringLiteral("规划进度"));
    progress_->setTextVisible(true);

    status_ = new QLabel(this);
    // The file's own texts are shown, never read as markup.
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->setAccessibleName(QStringLiteral("工资表状态"));

    model_ = new PayrollTableModel(this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setAccessibleName(QStringLiteral("工资表的计划"));
    table_->setAccessibleDescription(
        QStringLiteral("每行一人：工资表的各列，然后是计划的各列；选中一行把它填入规划"));
    // Rows of one height, not measured one by one: a million of them scroll
    // without a stall.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Has to come after setModel(), which gives the view a new selection model; a connection made
    // earlier would be to the old one. Keyboard moves, clicks and goToBadRow() all end up here.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The current index is invalid when the selection is cleared, and then there is no
                // row to tell of.
                if (current.isValid() && model_->plan())
                    emit rowChosen(model_->plan()->input(static_cast<std::size_t>(current.row())));
            });
    auto *tableLabel = new QLabel(QStringLiteral("计划(&P)："), this);
    tableLabel->setBuddy(table_);

    badRows_ = new QListWidget(this);
    badRows_->setAccessibleName(QStringLiteral("无法规划的行"));
    badRows_->setAccessibleDescription(
        QStringLiteral("每项是一行的位置和原因；激活一项转到那一行"));
    // Lets the list measure one item and take the rest as equal, which keeps a long list quick to
    // lay out.
    badRows_->setUniformItemSizes(true);
    connect(badRows_, &QListWidget::itemActivated, this, &PayrollPane::goToBadRow);
    badRowsLabel_ = new QLabel(QStringLiteral("无法规划的行(&B)："), this);
    badRowsLabel_->setBuddy(badRows_);
    source_ = new QLabel(this);
    source_->setTextFormat(Qt::PlainText);
    source_->setWordWrap(true);
    source_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    source_->setAccessibleName(QStringLiteral("该行的原文"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(openButton_);
    buttons->addWidget(saveButton_);
    buttons->addWidget(progress_, 1);
    buttons->addWidget(cancel_);

    auto *tablePart = new QWidget(this);
    auto *tableLayout = new QVBoxLayout(tablePart);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(tableLabel);
    tableLayout->addWidget(table_);
    auto *badPart = new QWidget(this);
    auto *badLayout = new QVBoxLayout(badPart);
    badLayout->setContentsMargins(0, 0, 0, 0);
    badLayout->addWidget(badRowsLabel_);
    badLayout->addWidget(badRows_);
    badLayout->addWidget(source_);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(tablePart);
    split->addWidget(badPart);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    layout->addWidget(split, 1);

    // Stays idle until start() sets it going; poll() stops it.
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &PayrollPane::poll);

    setStatus(
        QStringLiteral("打开一个工资表 (Ctrl+O)：按 %1 规则规划").arg(scheduleName(schedule_)));
    // With no plan yet, these two calls put the list, its label and the buttons into their empty
    // state.
    showBadRows();
    updateActions();
}

// Defined here and not in the header because unique_ptr can delete a Job only where the type is
// complete.
PayrollPane::~PayrollPane() = default; // a job on its way is cancelled and waited for

// start() takes the plan out of the model, so ask again after openFile() or setSchedule() and do
// not keep the pointer across them.
const payroll::PayrollPlan *PayrollPane::plan() const {
    return model_->plan();
}

long long PayrollPane::recordsRead() const {
    return job_ ? job_->progress.records.load() : 0;
}

QString PayrollPane::statusText() const {
    return status_->text();
}

QString PayrollPane::sourceText() const {
    return source_->text();
}

// A running job works on a copy of the old schedule, so its result is of no use. It is told to
// stop without being waited for, and poll() starts the new plan once it has ended. Since poll()
// looks at again_ before showing anything, even a job that finished in the meantime is dropped.
void PayrollPane::setSchedule(const payroll::Schedule &schedule) {
    schedule_ = schedule;
    if (job_) {
        again_ = true;
        job_->progress.cancel = true;
        return;
    }
    // A payroll that failed may plan under other rules (those of 2019 read
    // more columns); one cancelled stays closed.
    if (!path_.isEmpty())
        start();
}

void PayrollPane::open() {
    QFileDialog dialog(this, QStringLiteral("打开工资表"), lastFolder_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("工资表 (*.csv *.txt *.xlsx *.xls)"), kCsvFilter,
                           kXlsxFilter, kXlsFilter, QStringLiteral("所有文件 (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    openFile(dialog.selectedFiles().first());
}

void PayrollPane::openFile(const QString &path) {
    // Resetting the job cancels it and blocks until its thread has ended; its result is never
    // shown.
    if (job_) // one at a time: the one on its way goes first
        job_.reset();
    // Left set from an earlier setSchedule(), this would make poll() throw the new file's plan
    // away and make it a second time.
    again_ = false;
    path_ = path;
    lastFolder_ = QFileInfo(path).absolutePath();
    start();
}

void PayrollPane::start() {
    // Nothing of the plan before stays while this one is made.
    model_->setPlan(nullptr);
    source_->clear();
    showBadRows();
    job_ = std::make_unique<Job>();
    // A plain pointer is enough for the thread, as ~Job() joins it before the members go. The
    // path, options and schedule are copied, so the window may change its own while the worker
    // runs.
    Job *job = job_.get();
    const std::string path = path_.toStdString();
    const payroll::ReadOptions read = read_;
    const payroll::Schedule schedule = schedule_;
    try {
        job->thread = std::thread([job, path, read, schedule] {
            job->result = payroll::planPayroll(path, read, schedule, job->progress);
            // The release here pairs with the acquire in poll(): whoever sees done as true also
            // sees the finished result.
            job->done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error &error) {
        // The thread was not started, so there is nothing to join and the reset returns at once.
        // It comes before updateActions(), which would otherwise still find the pane busy.
        job_.reset();
        setStatus(QStringLiteral("无法规划 %1：%2")
                      .arg(QFileInfo(path_).fileName(), QString::fromLocal8Bit(error.what())));
        updateActions();
        emit finished(false);
        return;
    }
    // A range of 0 to 0 shows a bar that only signals activity, until poll() knows the file's
    // size.
    progress_->setRange(0, 0);
    progress_->setValue(0);
    setStatus(QStringLiteral("正在按 %1 规则规划 %2 …")
                  .arg(scheduleName(schedule_), QFileInfo(path_).fileName()));
    poll_->start();
    updateActions();
}

void PayrollPane::poll() {
    // The timer can outlive its job: openFile() drops a running one, and if the next thread then
    // fails to start, the timer is still ticking.
    if (!job_)
        return poll_->stop();
    const payroll::PlanProgress &progress = job_->progress;
    if (!job_->done.load(std::memory_order_acquire)) {
        // Zero until the size is known. After that the bar counts in thousandths, which fit an int
        // however large the file: 250 of 2000 bytes gives 125. The minimum keeps it at 1000 if
        // more bytes are counted than the total.
        const long long total = progress.totalBytes.load();
        if (total > 0) {
            progress_->setRange(0, 1000);
            progress_->setValue(
                static_cast<int>(std::min(1000LL, progress.bytes.load() * 1000 / total)));
        }
        progress_->setFormat(QStringLiteral("已读 %1 行").arg(progress.records.load()));
        return;
    }
    poll_->stop();
    job_->thread.join();
    // The result is moved out before the reset destroys it along with the Job. The reset in turn
    // comes before start() and showResult(), so that the pane no longer counts as busy when the
    // buttons are updated.
    payroll::PlanResult result = std::move(job_->result);
    job_.reset();
    if (again_) {
        again_ = false;
        start();
        return;
    }
    showResult(std::move(result));
}

void PayrollPane::showResult(payroll::PlanResult result) {
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setFormat(QString());
    const QString name = QFileInfo(path_).fileName();
    switch (result.status) {
    case payroll::PlanResult::Status::Cancelled:
        setStatus(QStringLiteral("已取消：%1 没有规划，什么也没有保留。").arg(name));
        // Forgetting the path is what keeps a cancelled payroll closed: setSchedule() plans again
        // only when there is one. The failed case below keeps it.
        path_.clear();
        updateActions();
        emit finished(false);
        return;
    case payroll::PlanResult::Status::Failed:
        setStatus(
            QStringLiteral("无法规划 %1：%2").arg(name, QString::fromStdString(result.error)));
        updateActions();
        emit finished(false);
        return;
    case payroll::PlanResult::Status::Planned:
        break;
    }
    progress_->setValue(1);
    const std::shared_ptr<const payroll::PayrollPlan> plan = std::move(result.plan);
    // The model must have the plan before showBadRows() and updateActions() run, as both ask the
    // model for it.
    model_->setPlan(plan);
    const payroll::PlanSummary &summary = plan->summary();
    QString text =
        QStringLiteral("%1：按 %2 规则规划了 %3 行，总税合计 %4，节税合计 %5")
            .arg(name, scheduleName(schedule_))
            .arg(summary.rows)
            .arg(QString::fromStdString(summary.totalTax), QString::fromStdString(summary.saving));
    if (!plan->sheetName().empty())
        text += QStringLiteral("（工作表 %1）").arg(QString::fromStdString(plan->sheetName()));
    if (plan->badRowCount() > 0)
        text += QStringLiteral("；%1 行无法规划，见下面的列表").arg(plan->badRowCount());
    setStatus(text + QStringLiteral("。"));
    showBadRows();
    updateActions();
    emit finished(true);
}

// Rebuilds the list from the model's plan, so it also serves to empty it: without a plan the label
// says there are none and no items are added.
void PayrollPane::showBadRows() {
    badRows_->clear();
    const payroll::PayrollPlan *plan = model_->plan();
    const long long count = plan ? plan->badRowCount() : 0;
    badRowsLabel_->setText(count > 0 ? QStringLiteral("无法规划的行(&B)：%1 行").arg(count)
                                     : QStringLiteral("无法规划的行(&B)：无"));
    if (!plan)
        return;
    for (const payroll::BadRow &bad : plan->badRows()) {
        auto *item = new QListWidgetItem(QString::fromStdString(bad.message), badRows_);
        // A bad row that is missing from the table is stored as -1, which sends goToBadRow() to
        // the source line instead.
        item->setData(kRowRole, bad.row == payroll::kNoRow ? -1 : static_cast<qlonglong>(bad.row));
        item->setData(kLineRole, static_cast<qlonglong>(bad.line));
        item->setToolTip(bad.row == payroll::kNoRow
                             ? QStringLiteral("这一行的格子读不出，表中没有它；激活显示原文")
                             : QStringLiteral("激活转到表中的这一行"));
    }
    // The plan may list fewer bad rows than it counts. With 1200 counted and 1000 listed, one last
    // item says that 200 more are not shown.
    const long long unlisted = count - static_cast<long long>(plan->badRows().size());
    if (unlisted > 0) {
        auto *item = new QListWidgetItem(QStringLiteral("还有 %1 行无法规划，未列出").arg(unlisted),
                                         badRows_);
        item->setFlags(Qt::ItemIsEnabled);
        item->setData(kRowRole, -1);
        item->setData(kLineRole, 0);
    }
}

// Goes by what showBadRows() stored in the item: a row of 0 or more is selected in the table,
// otherwise the source line is shown below the list.
void PayrollPane::goToBadRow(QListWidgetItem *item) {
    const payroll::PayrollPlan *plan = model_->plan();
    if (!item || !plan)
        return;
    const qlonglong row = item->data(kRowRole).toLongLong();
    const long line = static_cast<long>(item->data(kLineRole).toLongLong());
    if (row >= 0) {
        source_->clear();
        const QModelIndex index = model_->index(static_cast<int>(row), 0);
        // Changing the current row also sets off rowChosen through the table's selection model,
        // just as a click on that row would.
        table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        table_->scrollTo(index, QAbstractItemView::PositionAtCenter);
        return;
    }
    if (line <= 0)
        return;
    // No row to go to: the line itself, where a text still has it.
    const std::string text = plan->sourceLine(line);
    // No text came back for this line, so the item's own message stands in for it.
    if (text.empty())
        source_->setText(QStringLiteral("表中没有这一行：%1").arg(item->text()));
    else
        source_->setText(QStringLiteral("表中没有这一行，第 %1 行原文：%2")
                             .arg(line)
                             .arg(QString::fromStdString(text)));
}

void PayrollPane::saveAs() {
    const payroll::PayrollPlan *plan = model_->plan();
    // The plan is needed for the suggested filter as well as for saving, so the dialog does not
    // open without one.
    if (!plan || job_)
        return;
    QFileDialog dialog(this, QStringLiteral("计划另存为"), lastFolder_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({kCsvFilter, kXlsxFilter});
    // A plan with a sheet name is offered as a workbook first, any other as CSV.
    dialog.selectNameFilter(plan->sheetName().empty() ? kCsvFilter : kXlsxFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    // A name without its suffix takes the filter's.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Only these three suffixes count as one. A name such as 2024.06 has the suffix 06, so it
    // becomes 2024.06.csv or 2024.06.xlsx, depending on the filter.
    if (suffix != QStringLiteral("csv") && suffix != QStringLiteral("txt") &&
        suffix != QStringLiteral("xlsx"))
        path += dialog.selectedNameFilter() == kXlsxFilter ? QStringLiteral(".xlsx")
                                                           : QStringLiteral(".csv");
    // saveTo() has already put the reason in the status line, and the message box repeats it from
    // there.
    if (!saveTo(path))
        QMessageBox::warning(this, QStringLiteral("计划没有保存"), statusText());
}

bool PayrollPane::saveTo(const QString &path) {
    const payroll::PayrollPlan *plan = model_->plan();
    if (!plan)
        return false;
    const std::string target = path.toStdString();
    // The name alone decides the form, not the dialog's filter, so a direct call to saveTo()
    // follows the same rule as saveAs().
    const payroll::SaveForm form =
        payroll::isWorkbookName(target) ? payroll::SaveForm::Workbook : payroll::SaveForm::Text;
    const payroll::SaveResult result = plan->save(target, form);
    const QString name = QFileInfo(path).fileName();
    switch (result.status) {
    case payroll::SaveResult::Status::Saved:
        // Only a successful save moves the folder in which the next dialog opens.
        lastFolder_ = QFileInfo(path).absolutePath();
        setStatus(QStringLiteral("计划已存为 %1。").arg(name));
        return true;
    case payroll::SaveResult::Status::BadRows:
        setStatus(QStringLiteral("计划没有保存：%1 行无法规划。与 tovanic-plan 一样，有无法规划的行"
                                 "时不写出计划，以免少了这些人的计划被当成完整的；请在工资表中改正"
                                 "这些行后重新打开。")
                      .arg(plan->badRowCount()));
        return false;
    case payroll::SaveResult::Status::SameFile:
        setStatus(QStringLiteral("计划没有保存：%1 就是打开的工资表，不能覆盖它。").arg(name));
        return false;
    case payroll::SaveResult::Status::Failed:
        setStatus(QStringLiteral("计划没有保存，%1 没有改动：%2")
                      .arg(name, QString::fromStdString(result.error)));
        return false;
    }
    // Each case above returns, so this is reached only by a status that is none of them.
    return false;
}

// Only asks the worker to stop; job_ stays until poll() sees that it has ended, and the result's
// status then decides what is shown. Clearing again_ also drops a new plan that setSchedule() had
// waiting.
void PayrollPane::cancel() {
    if (!job_)
        return;
    again_ = false;
    job_->progress.cancel = true;
    // Shows that the request was taken; updateActions() enables the button again when the next job
    // starts.
    cancel_->setEnabled(false);
    setStatus(QStringLiteral("正在取消…"));
}

void PayrollPane::setStatus(const QString &text) {
    status_->setText(text);
}

// Works everything out afresh from job_ and the model's plan, so it may be called at any time.
// Saving needs a plan and no running job, while the progress bar and the cancel button show only
// during one.
void PayrollPane::updateActions() {
    const bool busy = job_ != nullptr;
    openAction_->setEnabled(!busy);
    openButton_->setEnabled(!busy);
    const bool saveable = !busy && model_->plan();
    saveAction_->setEnabled(saveable);
    saveButton_->setEnabled(saveable);
    cancel_->setEnabled(busy);
    progress_->setVisible(busy);
    cancel_->setVisible(busy);
}

} // namespace tovanic
