/*
 * Shows one row's inputs, its plan and its tax curve in a window, and plans again on each edit.
 * texts_ holds the inputs and outlives the fields: an edit writes its text there, then replan asks
 * planRow for a new plan_ and spreads it over the error labels, the results, the month table and
 * the chart. A change of rules goes through buildInputs, buildResults and replan in that order, as
 * replan writes into the widgets the first two make. The window's geometry, the rules and the last
 * folder are kept in QSettings between runs.
 */
#include "window/year_planner/year_planner.h"

#include "window/year_planner/tax_chart.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tovanic::planner {

using payroll::InputColumn;
using payroll::kInputColumns;
using payroll::PlanCell;
using payroll::planCellIndex;

namespace {

// The planner's settings: ~/.config/tovanic/year-planner.conf.
constexpr char kSettingsOrganization[] = "tovanic";
constexpr char kSettingsName[] = "year-planner";

const cents::Rules &rememberedRules() {
    const QSettings settings(QString::fromLatin1(kSettingsOrganization),
                             QString::fromLatin1(kSettingsName));
    // Held in a variable because the view passed to findRules points into its bytes.
    const QByteArray name = settings.value(QStringLiteral("rules")).toString().toUtf8();
    if (const cents::Rules *rules = cents::findRules(std::string_view(name.data(), name.size())))
        return *rules;
    return cents::allRules().back(); // the rules in force
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// How the chooser names a schedule: its name and the days it was in force.
QString rulesTitle(const cents::Rules &rules) {
    if (rules.to.empty())
        return QStringLiteral("%1（%2 起）").arg(fromView(rules.name), fromView(rules.from));
    return QStringLiteral("%1（%2 至 %3）")
        .arg(fromView(rules.name), fromView(rules.from), fromView(rules.to));
}

// The accelerator of an input: the first letter of its English name that no
// other control has taken; R is the chooser's.
QString withAccelerator(const InputColumn &column, QString &taken) {
    const QString chinese = fromView(column.chinese);
    // taken grows from one field to the next within a build. As R is in it from the start, an
    // English name "Rent" would get E, or N if E is gone too; a name with no free letter is shown
    // without an accelerator.
    for (const char c : column.english) {
        const QChar letter = QChar::fromLatin1(c).toUpper();
        if (letter.isLetter() && !taken.contains(letter)) {
            taken += letter;
            return QStringLiteral("%1(&%2)").arg(chinese, letter);
        }
    }
    return chinese;
}

// What a field takes, by the kind of its column.
QString inputHint(const InputColumn &column) {
    QString hint = column.required ? QStringLiteral("必填：") : QStringLiteral("可空：");
    switch (column.kind) {
    case payroll::InputKind::Amount:
        hint += QStringLiteral("金额（元），至多两位小数");
        break;
    case payroll::InputKind::Months:
        hint += QStringLiteral("1 到 12 的整数");
        break;
    case payroll::InputKind::MonthCount:
        hint += QStringLiteral("0 到 12 的整数");
        break;
    case payroll::InputKind::YesNo:
        hint += QStringLiteral("是或否");
        break;
    }
    return hint;
}

// A plan's column of one month's withholding, "3月预扣": its month, or 0.
int monthOf(std::string_view column) {
    // The whole name must match: "3月预扣" gives 3, while "一次性奖金" gives 0, which buildResults takes
    // as not a month.
    static const QRegularExpression month(QStringLiteral("^(\\d+)月预扣$"));
    const QRegularExpressionMatch match = month.match(fromView(column));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

YearPlanner::YearPlanner(const cents::Rules *rules, QWidget *parent)
    : QMainWindow(parent), rules_(rules ? rules : &rememberedRules()) {
    setWindowTitle(QStringLiteral("年度个税规划"));
    // The only input that starts filled; the others are empty until typed or set.
    texts_[planCellIndex(PlanCell::Months)] = "12";

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    chooser_ = new QComboBox;
    // Each entry carries the schedule's name as its data, which is what finds the schedule again;
    // the title is only for reading.
    for (const cents::Rules &each : cents::allRules())
        chooser_->addItem(rulesTitle(each), fromView(each.name));
    chooser_->setAccessibleName(QStringLiteral("税制"));
    chooser_->setAccessibleDescription(QStringLiteral("按哪一期的个人所得税规则规划"));
    auto *chooserLabel = new QLabel(QStringLiteral("税制(&R)："));
    chooserLabel->setBuddy(chooser_);
    top->addWidget(chooserLabel);
    top->addWidget(chooser_);
    top->addStretch(1);
    layout->addLayout(top);

    // Left the inputs and the results, which scroll on a small screen; right
    // the chart.
    auto *sheet = new QWidget;
    auto *sheetLayout = new QVBoxLayout(sheet);
    inputsBox_ = new QGroupBox(QStringLiteral("输入"));
    inputsForm_ = new QFormLayout(inputsBox_);
    // Amounts need no width beyond their digits: the chart takes the rest.
    inputsForm_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    resultsBox_ = new QGroupBox(QStringLiteral("规划结果"));
    auto *resultsLayout = new QVBoxLayout(resultsBox_);
    planNote_ = new QLabel;
    planNote_->setWordWrap(true);
    resultsForm_ = new QFormLayout;
    months_ = new QTableWidget(0, 1);
    months_->setHorizontalHeaderLabels({QStringLiteral("预扣（元）")});
    months_->horizontalHeader()->setStretchLastSection(true);
    months_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No scroll bars, as buildResults makes the table tall enough for all its rows.
    months_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    months_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    months_->setAccessibleName(QStringLiteral("每月预扣"));
    months_->setAccessibleDescription(QStringLiteral("剩余各月按累计预扣法预扣的税款"));
    resultsLayout->addWidget(planNote_);
    resultsLayout->addLayout(resultsForm_);
    resultsLayout->addWidget(months_);
    sheetLayout->addWidget(inputsBox_);
    sheetLayout->addWidget(resultsBox_);
    sheetLayout->addStretch(1);
    auto *scroll = sheetScroll_ = new QScrollArea;
    scroll->setWidget(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *chartPane = new QWidget;
    auto *chartLayout = new QVBoxLayout(chartPane);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chart_ = new TaxChart;
    pointer_ = new QLabel;
    pointer_->setAccessibleName(QStringLiteral("指针处的奖金和总税"));
    chartLayout->addWidget(chart_, 1);
    chartLayout->addWidget(pointer_);
    connect(chart_, &TaxChart::pointerTextChanged, pointer_, &QLabel::setText);

    auto *planner = planner_ = new QSplitter(Qt::Horizontal);
    planner->addWidget(scroll);
    planner->addWidget(chartPane);
    // Width gained when the window grows goes to the chart, while the sheet keeps its own.
    planner->setStretchFactor(0, 0);
    planner->setStretchFactor(1, 1);
    planner->setChildrenCollapsible(false);
    outer_ = new QSplitter(Qt::Vertical);
    outer_->addWidget(planner);
    outer_->setChildrenCollapsible(false);
    layout->addWidget(outer_, 1);
    setCentralWidget(central);

    // Set before the signal is connected, so that opening the window does not run the handler
    // below.
    chooser_->setCurrentIndex(chooser_->findData(fromView(rules_->name)));
    connect(chooser_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QByteArray name = chooser_->itemData(index).toString().toUtf8();
        if (const cents::Rules *chosen =
                cents::findRules(std::string_view(name.data(), name.size())))
            setRules(*chosen);
    });
    // The fields in place first, so that the Tab order runs within the window.
    buildInputs();
    buildResults();
    replan();

    // A size that fits the screen, or the one it had.
    const QSettings settings(QString::fromLatin1(kSettingsOrganization),
                             QString::fromLatin1(kSettingsName));
    if (!restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray())) {
        // Used when no geometry is stored or it cannot be restored. It is held to nine tenths of
        // the free screen: 800 by 600 gives 720 by 540.
        QSize size(1000, 680);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableSize() * 9 / 10);
        resize(size);
    }
}

YearPlanner::~YearPlanner() = default;

// Schedules are compared by address, and the address is kept, so the rules passed must outlive the
// window. The typed texts stay in texts_, so a column the new rules do not read gets its text back
// when a later schedule reads it.
void YearPlanner::setRules(const cents::Rules &rules) {
    if (&rules == rules_)
        return;
    rules_ = &rules;
    // Blocked so that moving the chooser does not come back here through its own handler.
    const QSignalBlocker quiet(chooser_);
    chooser_->setCurrentIndex(chooser_->findData(fromView(rules.name)));
    buildInputs();
    buildResults();
    replan();
    // Signalled last, when the fields, the results and plan_ all follow the new rules, so a slot
    // can read any of them.
    emit rulesChanged(rules_);
}

void YearPlanner::buildInputs() {
    // The notices that set the rules, too long to show beside the chooser.
    chooser_->setToolTip(fromView(rules_->notice));
    // removeRow deletes the row's widgets as well, which leaves the pointers in fields_ and
    // errors_ dangling until they are cleared just below.
    while (inputsForm_->rowCount() > 0)
        inputsForm_->removeRow(0);
    // A null entry marks a column the rules do not read; replan, setInput and setInputs all test
    // for it.
    fields_.fill(nullptr);
    errors_.fill(nullptr);
    QString taken = QStringLiteral("R");
    // The Tab order is chained from the chooser through each field to the month table and the
    // chart; fields made anew would otherwise come after the widgets that were there before.
    QWidget *previous = chooser_;
    for (const InputColumn &column : kInputColumns) {
        if (!readsColumn(*rules_, column))
            continue;
        const std::size_t index = planCellIndex(column.cell);
        // The text goes in before textChanged is connected, so building the fields plans nothing.
        auto *field = new QLineEdit(QString::fromStdString(texts_[index]));
        field->setAccessibleName(fromView(column.chinese));
        field->setAccessibleDescription(inputHint(column));
        field->setPlaceholderText(column.required ? QStringLiteral("必填")
                                                  : QStringLiteral("可空"));
        field->setToolTip(inputHint(column));
        auto *error = new QLabel;
        error->setWordWrap(true);
        error->setTextInteractionFlags(Qt::TextSelectableByMouse);
        error->setAccessibleName(fromView(column.chinese) + QStringLiteral("的错误"));
        error->hide();
        // The field and its error share one box, and so one row of the form, with the error
        // straight under the field it is about.
        auto *cellBox = new QWidget;
        auto *cellLayout = new QVBoxLayout(cellBox);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(2);
        cellLayout->addWidget(field);
        cellLayout->addWidget(error);
        auto *label = new QLabel(withAccelerator(column, taken));
        // The form's field is the box, so the label is tied to the line edit by hand for its
        // accelerator to reach it.
        label->setBuddy(field);
        inputsForm_->addRow(label, cellBox);
        // The index is captured by value, as the loop's own is gone by the time the text changes.
        connect(field, &QLineEdit::textChanged, this, [this, index](const QString &text) {
            texts_[index] = text.toStdString();
            replan();
        });
        setTabOrder(previous, field);
        previous = field;
        fields_[index] = field;
        errors_[index] = error;
    }
    setTabOrder(previous, months_);
    setTabOrder(months_, chart_);
}

void YearPlanner::buildResults() {
    while (resultsForm_->rowCount() > 0)
        resultsForm_->removeRow(0);
    // Both lists run parallel to the plan's columns, and replan uses one index for them and for
    // the plan's values.
    resultValues_.clear();
    monthRows_.clear();
    // Planned only for its columns, which planRow fills in before it reads any input, so they are
    // there even when the texts are bad.
    const std::span<const std::string_view> columns = planRow(*rules_, texts_).columns;
    QStringList monthNames;
    for (const std::string_view column : columns) {
        if (const int month = monthOf(column)) {
            // For the columns "一次性奖金", "3月预扣" and "4月预扣", monthRows_ becomes -1, 0, 1 and
            // resultValues_ a label and two nulls, with table rows headed 3月 and 4月.
            monthRows_.push_back(static_cast<int>(monthNames.size()));
            monthNames << QStringLiteral("%1月").arg(month);
            resultValues_.push_back(nullptr);
            continue;
        }
        monthRows_.push_back(-1);
        auto *value = new QLabel;
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAccessibleName(fromView(column));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        resultsForm_->addRow(fromView(column) + QStringLiteral("："), value);
        resultValues_.push_back(value);
    }
    months_->setRowCount(static_cast<int>(monthNames.size()));
    months_->setVerticalHeaderLabels(monthNames);
    // Each row needs its item now, since replan sets the text of items without testing for null.
    // setItem deletes the one it replaces.
    for (int row = 0; row < months_->rowCount(); ++row) {
        auto *item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        months_->setItem(row, 0, item);
    }
    // All twelve months at once: the sheet scrolls, not the table.
    months_->resizeRowsToContents();
    // Taken after the rows are resized, as length is the sum of their heights: a header of 24,
    // twelve rows of 20 and a frame of 1 give 24 + 240 + 2 = 266.
    months_->setMinimumHeight(months_->horizontalHeader()->sizeHint().height() +
                              months_->verticalHeader()->length() + 2 * months_->frameWidth());
    months_->setVisible(!monthNames.isEmpty());
}

// Leaves the fields' texts alone, so it cannot set off textChanged and call itself.
void YearPlanner::replan() {
    plan_ = planRow(*rules_, texts_);
    bool bad = false;
    for (const InputColumn &column : kInputColumns) {
        const std::size_t index = planCellIndex(column.cell);
        if (!errors_[index])
            continue;
        const QString error = QString::fromStdString(plan_.errors[index]);
        errors_[index]->setText(error);
        errors_[index]->setVisible(!error.isEmpty());
        // A screen reader tells the field's fault with the field.
        fields_[index]->setAccessibleDescription(error.isEmpty() ? inputHint(column) : error);
        bad = bad || !error.isEmpty();
    }
    // Tested first because a plan can hold both: planRow replaces a bad cell by a readable one and
    // goes on, and the planner may then give no plan.
    if (!plan_.noPlan.empty())
        planNote_->setText(QString::fromStdString(plan_.noPlan));
    else if (bad)
        planNote_->setText(QStringLiteral("输入有误，见各栏下的说明。"));
    else
        planNote_->clear();
    planNote_->setVisible(!planNote_->text().isEmpty());
    // The values match resultValues_ in number because both follow the columns of the same rules,
    // so buildResults must have run since the rules last changed. Without a plan each text is
    // emptied, and no figure of an earlier plan stays in view.
    for (std::size_t k = 0; k < resultValues_.size(); ++k) {
        const QString text = plan_.planned() ? QString::fromStdString(plan_.values[k]) : QString();
        if (resultValues_[k])
            resultValues_[k]->setText(text);
        else
            months_->item(monthRows_[k], 0)->setText(text);
    }
    if (plan_.planned()) {
        chart_->showCurve(*rules_, plan_.inputs, plan_.bonus);
    } else {
        chart_->clearCurve();
    }
}

// With a field, setText signals the change, and the field's handler stores the text and plans; an
// equal text signals nothing and needs no new plan. Without a field, both are done here, so that
// the text waits for rules that read it.
void YearPlanner::setInput(PlanCell cell, const QString &text) {
    const std::size_t index = planCellIndex(cell);
    if (fields_[index]) {
        fields_[index]->setText(text);
    } else {
        texts_[index] = text.toStdString();
        replan();
    }
}

void YearPlanner::setInputs(const InputTexts &texts) {
    texts_ = texts;
    for (std::size_t index = 0; index < texts_.size(); ++index)
        if (fields_[index]) {
            // Blocked because each field's signal would plan the row again; the texts are already
            // stored, and one plan at the end serves them all.
            const QSignalBlocker quiet(fields_[index]);
            fields_[index]->setText(QString::fromStdString(texts_[index]));
        }
    replan();
}

// Answers from texts_, so it also gives the text of a column the present rules do not read.
QString YearPlanner::input(PlanCell cell) const {
    return QString::fromStdString(texts_[planCellIndex(cell)]);
}

// The pointer holds only until the rules change, when buildInputs deletes the fields and makes new
// ones; the same goes for inputError.
QLineEdit *YearPlanner::inputField(PlanCell cell) const {
    return fields_[planCellIndex(cell)];
}

QLabel *YearPlanner::inputError(PlanCell cell) const {
    return errors_[planCellIndex(cell)];
}

// An empty text means either that the rules have no such column or that the row is not planned.
QString YearPlanner::result(std::string_view column) const {
    for (std::size_t k = 0; k < plan_.columns.size(); ++k)
        if (plan_.columns[k] == column)
            return plan_.planned() ? QString::fromStdString(plan_.values[k]) : QString();
    return {};
}

void YearPlanner::addPayrollPane(QWidget *pane) {
    auto *box = new QGroupBox(QStringLiteral("工资表"));
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(pane);
    // In a scroll area of its own, which asks for little height: the window
    // still fits a small screen, where the pane is scrolled.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(box);
    outer_->addWidget(scroll);
    // The planner went in first, at index 0, so index 1 is the pane.
    outer_->setStretchFactor(1, 1);
}

QString YearPlanner::lastFolder() const {
    return QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsName))
        .value(QStringLiteral("lastFolder"))
        .toString();
}

// Stored at the call, while the geometry and the rules wait for the window to close.
void YearPlanner::setLastFolder(const QString &folder) {
    QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsName))
        .setValue(QStringLiteral("lastFolder"), folder);
}

void YearPlanner::saveState() const {
    QSettings state(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsName));
    state.setValue(QStringLiteral("geometry"), saveGeometry());
    // Kept by name, which rememberedRules looks up at the next start.
    state.setValue(QStringLiteral("rules"), fromView(rules_->name));
}

// The sheet as wide as its fields and the vertical scroll bar, once its
// style and fonts are known; the chart the rest.
void YearPlanner::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Only the first show sets the split; later ones leave it where the user has moved it.
    if (sized_)
        return;
    sized_ = true;
    const int sheet = sheetScroll_->widget()->sizeHint().width() +
                      sheetScroll_->verticalScrollBar()->sizeHint().width() +
                      2 * sheetScroll_->frameWidth();
    // With 1000 to share and a sheet of 360, the chart gets 640; it is given at least 1 when the
    // sheet alone is wider than the splitter.
    planner_->setSizes({sheet, std::max(1, planner_->width() - sheet)});
}

// The only place that saves the state: a window destroyed without being closed leaves the settings
// of the last close.
void YearPlanner::closeEvent(QCloseEvent *event) {
    saveState();
    QMainWindow::closeEvent(event);
}

} // namespace tovanic::planner
