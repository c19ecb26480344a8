// The year planner window driven as a user would: its results against
// tovanic-plan's plan of the same row, run as a program, and against figures
// worked by hand; a bad input told beside its field; the schedule chooser;
// the chart over the plan.
#include "payroll/plan_program.h"
#include "window/year_planner/tax_chart.h"
#include "window/year_planner/year_planner.h"

#include <QChart>
#include <QComboBox>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using tovanic::payroll::kInputColumns;
using tovanic::payroll::PlanCell;
using tovanic::planner::YearPlanner;

namespace {

using Inputs = QMap<QString, QString>; // by the column's Chinese name

// The column read from a CSV line of tovanic-plan, by the header's names.
QMap<QString, QString> planned(const QByteArray &out) {
    const QList<QByteArray> lines = out.split('\n');
    QMap<QString, QString> values;
    if (lines.size() < 2)
        return values;
    const QStringList names = QString::fromUtf8(lines[0]).split(',');
    const QStringList fields = QString::fromUtf8(lines[1]).split(',');
    for (qsizetype i = 0; i < names.size() && i < fields.size(); ++i)
        values[names[i]] = fields[i];
    return values;
}

PlanCell cellNamed(const QString &name) {
    for (const auto &column : kInputColumns)
        if (QString::fromUtf8(column.chinese.data(), qsizetype(column.chinese.size())) == name)
            return column.cell;
    qFatal("no input column %s", qPrintable(name));
}

void fill(YearPlanner &window, const Inputs &inputs) {
    for (auto it = inputs.begin(); it != inputs.end(); ++it) {
        QLineEdit *field = window.inputField(cellNamed(it.key()));
        QVERIFY2(field, qPrintable(it.key()));
        field->selectAll();
        // Typed, or pasted where Qt Test types no such keys.
        bool ascii = true;
        for (const QChar c : it.value())
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(field, it.value());
        else
            field->insert(it.value());
        if (it.value().isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
    }
}

} // namespace

class YearPlannerTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void resultsAreTovanicPlans_data();
    void resultsAreTovanicPlans();
    void badInputToldBesideItsField_data();
    void badInputToldBesideItsField();
    void chooserSwitchesTheInputs();
    void chartFollowsThePlan();
    void tabRunsDownTheFields();
    void pointerShowsBonusAndTotal();
    void chartTakesThePalette_data();
    void chartTakesThePalette();
    void stateIsRemembered();
    void fitsSmallScreens();

  private:
    QTemporaryDir settingsFolder_;
};

void YearPlannerTest::initTestCase() {
    // Settings of the test's own, apart from other runs of it.
    QVERIFY(settingsFolder_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder_.path());
}

void YearPlannerTest::resultsAreTovanicPlans_data() {
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<Inputs>("byHand"); // some results worked by hand
    // 38000 taxable: 2000 to 36000 of bonus all cost 3 %, 1140; no bonus
    // 10 %, 1280; a bonus above 36000 falls into the dead zone.
    QTest::newRow("2019 beside a dead zone")
        << QByteArray("2019") << Inputs{{"待发薪金", "98000"}, {"剩余月份数", "12"}}
        << Inputs{{"总税", "1140.00"}, {"全部并入综合所得总税", "1280.00"}, {"节税", "140.00"}};
    // Half a year of 10000 a month paid, 900 withheld; 60000 taxable in the
    // year: 3480 as wages, 1800 with a bonus from 24000 to 36000, 900 of
    // them withheld before.
    QTest::newRow("2019 mid-year")
        << QByteArray("2019")
        << Inputs{{"待发薪金", "60000"},
                  {"剩余月份数", "6"},
                  {"已发工资", "60000"},
                  {"已预扣税", "900"},
                  {"已任职月份数", "6"}}
        << Inputs{{"总税", "900.00"}, {"全部并入综合所得总税", "2580.00"}, {"节税", "1680.00"}};
    QTest::newRow("2019 deductions") << QByteArray("2019")
                                     << Inputs{{"待发薪金", "456789.01"},
                                               {"剩余月份数", "12"},
                                               {"每月专项扣除", "2500"},
                                               {"每月专项附加扣除", "3000"}}
                                     << Inputs{};
    // 6000 taxable, all at 5 % however paid: 300 as wages; the cents'
    // rounding takes 5 off: 2499.89 a month taxed 24.9945, 24.99, and a
    // bonus of 1.32 taxed 0.066, 0.07.
    QTest::newRow("2019 other payers, items, first job")
        << QByteArray("2019")
        << Inputs{{"待发薪金", "180000"},    {"剩余月份数", "5"},    {"已任职月份数", "0"},
                  {"其他综合所得", "40000"}, {"其他已缴税", "1200"}, {"首次任职", "是"},
                  {"子女教育", "2000"},      {"住房租金", "1500"}}
        << Inputs{};
    QTest::newRow("2008-03 one rate")
        << QByteArray("2008-03") << Inputs{{"待发薪金", "30000"}, {"剩余月份数", "12"}}
        << Inputs{{"月薪", "2499.89"}, {"月税", "24.99"},  {"一次性奖金", "1.32"},
                  {"奖金税", "0.07"},  {"总税", "299.95"}, {"全按月薪总税", "300.00"}};
    QTest::newRow("2008-03 bonuses paid")
        << QByteArray("2008-03")
        << Inputs{{"待发薪金", "150000"}, {"剩余月份数", "5"}, {"已发一次性奖金总和", "20000"}}
        << Inputs{};
    // 72000 taxable: 4680 as wages (6000 a month at 10 %); 36000 of bonus
    // at 3 % and 3000 a month at 3 %, 2160, less a cent's rounding: 35999.52
    // and 8000.04 a month, 1079.99 and 12 x 90.00.
    QTest::newRow("2018-10") << QByteArray("2018-10")
                             << Inputs{{"待发薪金", "132000"}, {"剩余月份数", "12"}}
                             << Inputs{{"一次性奖金", "35999.52"},
                                       {"月薪", "8000.04"},
                                       {"总税", "2159.99"},
                                       {"全按月薪总税", "4680.00"}};
    // 36000 taxable: 2340 as wages (3000 a month at 10 %), 1080 with a
    // bonus of 18000 (540) and 5000 a month (12 x 45), less a cent's
    // rounding: 17999.52 taxed 539.9856, 539.99, and 5000.04 a month taxed
    // 45.004, 45.00.
    QTest::newRow("2011-09") << QByteArray("2011-09")
                             << Inputs{{"待发薪金", "78000"}, {"剩余月份数", "12"}}
                             << Inputs{{"一次性奖金", "17999.52"},
                                       {"月薪", "5000.04"},
                                       {"总税", "1079.99"},
                                       {"全按月薪总税", "2340.00"},
                                       {"节税", "1260.01"}};
}

void YearPlannerTest::resultsAreTovanicPlans() {
    QFETCH(QByteArray, rules);
    QFETCH(Inputs, inputs);
    QFETCH(Inputs, byHand);
    YearPlanner window(tovanic::cents::findRules(rules.toStdString()));
    window.show();
    fill(window, inputs);
    QVERIFY(window.plan().planned());

    const PlanRun run = runPlan({"--rules", QString::fromLatin1(rules)},
                                (QStringList(inputs.keys()).join(',') + '\n' +
                                 QStringList(inputs.values()).join(',') + '\n')
                                    .toUtf8());
    QCOMPARE(run.status, 0);
    const QMap<QString, QString> row = planned(run.out);
    int months = 0;
    for (const std::string_view column : window.plan().columns) {
        const QString name = QString::fromUtf8(column.data(), qsizetype(column.size()));
        QVERIFY2(row.contains(name), qPrintable(name));
        QCOMPARE(window.result(column), row[name]);
        if (name.endsWith("月预扣")) {
            QCOMPARE(window.monthTable()->item(months, 0)->text(), row[name]);
            ++months;
        }
    }
    QCOMPARE(window.monthTable()->rowCount(), months);
    for (auto it = byHand.begin(); it != byHand.end(); ++it)
        QCOMPARE(window.result(it.key().toStdString()), it.value());
    // The chart marks the plan's bonus at the plan's total.
    const QList<QPointF> planned = window.chart()->plannedSeries()->points();
    QCOMPARE(planned.size(), 1);
    QCOMPARE(planned.front(), QPointF(row["一次性奖金"].toDouble(), row["总税"].toDouble()));
}

void YearPlannerTest::badInputToldBesideItsField_data() {
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<Inputs>("told");
    QTest::newRow("pay not an amount")
        << QByteArray("2011-09") << Inputs{{"待发薪金", "12,5"}, {"剩余月份数", "12"}}
        << Inputs{{"待发薪金", "待发薪金: \"12,5\" is not an amount (plain digits and at most two "
                               "decimals)"}};
    QTest::newRow("two bad, 2019")
        << QByteArray("2019")
        << Inputs{{"待发薪金", "100000"}, {"剩余月份数", "13"}, {"已预扣税", "-5"}}
        << Inputs{{"剩余月份数",
                   "剩余月份数: \"13\" is not a month count (a whole number from 1 to 12)"},
                  {"已预扣税", "已预扣税: \"-5\" is negative (amounts are 0 or more)"}};
    QTest::newRow("months empty")
        << QByteArray("2018-10") << Inputs{{"待发薪金", "1"}, {"剩余月份数", ""}}
        << Inputs{{"剩余月份数",
                   "剩余月份数: \"\" is not a month count (a whole number from 1 to 12)"}};
}

void YearPlannerTest::badInputToldBesideItsField() {
    QFETCH(QByteArray, rules);
    QFETCH(Inputs, inputs);
    QFETCH(Inputs, told);
    YearPlanner window(tovanic::cents::findRules(rules.toStdString()));
    window.show();
    fill(window, inputs);
    QVERIFY(!window.plan().planned());
    for (const auto &column : kInputColumns) {
        QLabel *error = window.inputError(column.cell);
        if (!error)
            continue;
        const QString name =
            QString::fromUtf8(column.chinese.data(), qsizetype(column.chinese.size()));
        QCOMPARE(error->text(), told.value(name));
        QCOMPARE(error->isVisible(), told.contains(name));
        if (told.contains(name))
            QCOMPARE(window.inputField(column.cell)->accessibleDescription(), told[name]);
    }
    // No figures of a plan that is not there, and no curve.
    QCOMPARE(window.result("总税"), QString());
    QCOMPARE(window.chart()->curveSeries()->count(), 0);
}

void YearPlannerTest::chooserSwitchesTheInputs() {
    YearPlanner window(tovanic::cents::findRules("2011-09"));
    window.show();
    fill(window, {{"待发薪金", "78000"}, {"剩余月份数", "12"}});
    QVERIFY(!window.inputField(PlanCell::Withheld));
    QCOMPARE(window.result("总税"), QString("1079.99"));
    QVERIFY(!window.monthTable()->isVisible());

    window.rulesChooser()->setCurrentIndex(window.rulesChooser()->findData("2019"));
    QCOMPARE(window.rules().name, std::string_view("2019"));
    QVERIFY(window.inputField(PlanCell::Withheld));
    QCOMPARE(window.inputField(PlanCell::Pay)->text(), QString("78000"));
    QVERIFY(window.monthTable()->isVisible());
    QCOMPARE(window.monthTable()->rowCount(), 12);
    // 78000 in 2019: 18000 taxable, all at 3 %.
    QCOMPARE(window.result("总税"), QString("540.00"));
}

void YearPlannerTest::chartFollowsThePlan() {
    YearPlanner window(tovanic::cents::findRules("2019"));
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fill(window, {{"待发薪金", "98000"}, {"剩余月份数", "12"}});
    const tovanic::planner::TaxChart *chart = window.chart();
    // The curve's first point, no bonus, is the all-wage total; its last the
    // whole pay as bonus: 98000 x 10 % - 210.
    const QList<QPointF> points = chart->curveSeries()->points();
    QVERIFY(points.size() >= 2);
    QCOMPARE(points.front(), QPointF(0, 1280));
    QCOMPARE(points.back(), QPointF(98000, 9590));
    QCOMPARE(chart->allWageSeries()->points().front().y(), 1280.0);
    QCOMPARE(chart->plannedSeries()->points().front().y(), 1140.0);
    // 36000 to 38566.67, the first dead zone, lies under 98000.
    QCOMPARE(chart->deadZoneCount(), 1);

    fill(window, {{"待发薪金", "200000"}});
    QCOMPARE(window.chart()->curveSeries()->points().back(), QPointF(200000, 38590));
    QCOMPARE(chart->deadZoneCount(), 2);
}

// From the chooser, Tab goes down the fields in the order of the columns,
// then to the months' table; each field is named for screen readers.
void YearPlannerTest::tabRunsDownTheFields() {
    YearPlanner window(tovanic::cents::findRules("2019"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.rulesChooser()->setFocus();
    for (const auto &column : kInputColumns) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.inputField(column.cell));
        QCOMPARE(window.inputField(column.cell)->accessibleName(),
                 QString::fromUtf8(column.chinese.data(), qsizetype(column.chinese.size())));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.monthTable());
}

void YearPlannerTest::pointerShowsBonusAndTotal() {
    YearPlanner window(tovanic::cents::findRules("2019"));
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fill(window, {{"待发薪金", "98000"}, {"剩余月份数", "12"}});
    tovanic::planner::TaxChart *chart = window.chart();
    // The chart lays itself out anew once the events of the change are seen.
    QApplication::processEvents();
    const QPointF scene = chart->chart()->mapToPosition(QPointF(20000, 1000));
    QTest::mouseMove(chart->viewport(), chart->mapFromScene(scene));
    // Near 20000 of bonus all of the 38000 taxable is at 3 %: 1140, each of
    // the two taxes rounded to the cent on its own.
    static const QRegularExpression told(
        QStringLiteral("^奖金 (\\d+\\.\\d\\d) 元，总税 (\\d+\\.\\d\\d) 元$"));
    const QRegularExpressionMatch match = told.match(chart->pointerText());
    QVERIFY2(match.hasMatch(), qPrintable(chart->pointerText()));
    QVERIFY(std::abs(match.captured(1).toDouble() - 20000) < 1000);
    QVERIFY(std::abs(match.captured(2).toDouble() - 1140) <= 0.011);

    QTest::mouseMove(chart->viewport(), QPoint(1, 1)); // outside the plot
    QCOMPARE(chart->pointerText(), QString());
}

// The chart is drawn in the palette's colours, dark or light.
void YearPlannerTest::chartTakesThePalette_data() {
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("highlight");
    QTest::addColumn<int>("theme");
    QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black) << QColor(0, 90, 200)
                           << int(QChart::ChartThemeLight);
    QTest::newRow("dark") << QColor(30, 30, 30) << QColor(230, 230, 230) << QColor(90, 160, 255)
                          << int(QChart::ChartThemeDark);
}

void YearPlannerTest::chartTakesThePalette() {
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(QColor, highlight);
    QFETCH(int, theme);
    YearPlanner window(tovanic::cents::findRules("2019"));
    fill(window, {{"待发薪金", "200000"}, {"剩余月份数", "12"}});
    QPalette palette = window.palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Highlight, highlight);
    window.setPalette(palette);
    window.show();
    const tovanic::planner::TaxChart *chart = window.chart();
    QCOMPARE(int(chart->chart()->theme()), theme);
    QCOMPARE(chart->chart()->backgroundBrush().color(), base);
    QCOMPARE(chart->curveSeries()->pen().color(), highlight);
    QCOMPARE(chart->allWageSeries()->pen().color(), text);
    QCOMPARE(chart->chart()->legend()->labelColor(), text);
}

// The size, the rules and the last folder outlast the window.
void YearPlannerTest::stateIsRemembered() {
    {
        YearPlanner window(tovanic::cents::findRules("2019"));
        window.resize(900, 560);
        window.show();
        window.rulesChooser()->setCurrentIndex(window.rulesChooser()->findData("2008-03"));
        window.setLastFolder("/tmp/payrolls");
        window.close();
    }
    YearPlanner again;
    QCOMPARE(again.rules().name, std::string_view("2008-03"));
    QCOMPARE(again.size(), QSize(900, 560));
    QCOMPARE(again.lastFolder(), QString("/tmp/payrolls"));
    // Rules named win over those remembered.
    YearPlanner named(tovanic::cents::findRules("2018-10"));
    QCOMPARE(named.rules().name, std::string_view("2018-10"));
}

// Fits 800 x 600 and 1024 x 600 less their panels: what it needs at the
// least is no larger.
void YearPlannerTest::fitsSmallScreens() {
    YearPlanner window(tovanic::cents::findRules("2019"));
    window.show();
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    QVERIFY2(least.width() <= 780 && least.height() <= 520,
             qPrintable(QStringLiteral("%1 x %2").arg(least.width()).arg(least.height())));
}

QTEST_MAIN(YearPlannerTest)
#include "tst_year_planner.moc"
