/*
 * Draws a planned row's total tax against its bonus and tells the exact total under a point of the
 * view. showCurve takes the points, the all-wage total and the dead zones from the cents engine,
 * turns them into yuan for the series, and keeps the rules and amounts in row_. pointAt works the
 * total out again from row_ instead of reading it off the drawn line. clearCurve empties row_
 * along with the series, so that nothing is told while nothing is drawn. The colours are set in
 * applyPalette, which runs at construction, after each curve and on a palette change.
 */
#include "window/year_planner/tax_chart.h"

#include "payroll/text/cents_text.h"

#include <QAreaSeries>
#include <QChart>
#include <QEvent>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace tovanic::planner {

namespace {

// Doubles serve for places on the chart only; the figures told in words are formatted from whole
// cents.
double yuan(cents::Cents amount) {
    return static_cast<double>(amount) / 100.0;
}

} // namespace

QString centsText(cents::Cents amount) {
    return QString::fromStdString(payroll::centsText(amount));
}

TaxChart::TaxChart(QWidget *parent)
    // The chart given here: setChart would leave the view's own one behind.
    : QChartView(new QChart, parent), curve_(new QLineSeries), allWage_(new QLineSeries),
      planned_(new QScatterSeries), bonusAxis_(new QValueAxis), totalAxis_(new QValueAxis) {
    QChart *chart = this->chart();
    chart->setTitle(QStringLiteral("全年总税与一次性奖金"));
    curve_->setName(QStringLiteral("总税"));
    allWage_->setName(QStringLiteral("全按月薪总税"));
    planned_->setName(QStringLiteral("规划的奖金"));
    planned_->setMarkerSize(10);
    bonusAxis_->setTitleText(QStringLiteral("一次性奖金（元）"));
    totalAxis_->setTitleText(QStringLiteral("总税（元）"));
    bonusAxis_->setLabelFormat(QStringLiteral("%.0f"));
    totalAxis_->setLabelFormat(QStringLiteral("%.0f"));
    // An axis and a series must both belong to the chart before attachAxis can join them, hence
    // the axes first, then each series, then its attachment.
    chart->addAxis(bonusAxis_, Qt::AlignBottom);
    chart->addAxis(totalAxis_, Qt::AlignLeft);
    for (QAbstractSeries *series :
         {static_cast<QAbstractSeries *>(curve_), static_cast<QAbstractSeries *>(allWage_),
          static_cast<QAbstractSeries *>(planned_)}) {
        chart->addSeries(series);
        series->attachAxis(bonusAxis_);
        series->attachAxis(totalAxis_);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    setRenderHint(QPainter::Antialiasing);
    // Without tracking, move events come only while a button is held, and the pointer text would
    // not follow a plain hover.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setMinimumSize(280, 220);
    setAccessibleName(QStringLiteral("总税曲线"));
    setAccessibleDescription(
        QStringLiteral("全年总税随一次性奖金变化的曲线，阴影为奖金税的盲区；指针处显示奖金和总税"));
    applyPalette();
}

// removeSeries hands the series back to the caller, so each zone is deleted here; its two border
// lines are its children and go with it.
void TaxChart::removeDeadZones() {
    for (QAreaSeries *zone : deadZones_) {
        chart()->removeSeries(zone);
        delete zone;
    }
    deadZones_.clear();
    deadZoneCount_ = 0;
}

void TaxChart::clearCurve() {
    row_.reset();
    curve_->clear();
    allWage_->clear();
    planned_->clear();
    removeDeadZones();
    setPointerText({});
    // No scales without a curve to read on them.
    bonusAxis_->setVisible(false);
    totalAxis_->setVisible(false);
}

// row_ keeps the address of the rules and a copy of the amounts, so the rules must live as long as
// the curve is shown.
void TaxChart::showCurve(const cents::Rules &rules, const cents::AnnualInputs2019 &in,
                         cents::Cents plannedBonus) {
    const cents::TaxCurve curve = cents::taxCurve(rules, in);
    row_.emplace(&rules, in);
    QList<QPointF> points;
    // Starting from the all-wage total keeps its dashed line within the scale even where no point
    // of the curve comes near it.
    cents::Cents low = curve.allWageTotal, high = curve.allWageTotal;
    for (const cents::CurvePoint &point : curve.points) {
        points.append({yuan(point.bonus), yuan(point.total)});
        low = std::min(low, point.total);
        high = std::max(high, point.total);
    }
    curve_->replace(points);
    allWage_->replace({{0, yuan(curve.allWageTotal)}, {yuan(in.pay), yuan(curve.allWageTotal)}});
    planned_->replace({{yuan(plannedBonus), yuan(cents::curveTotal(rules, in, plannedBonus))}});

    // A twentieth of the spread, but at least 1 yuan, so that a flat curve still gets a scale with
    // some height. Totals from 10000 to 14000 yuan give a margin of 200 and a scale from 9800 to
    // 14200, before rounding; the bottom stays at 0 or above.
    const double margin = std::max(1.0, yuan(high - low) * 0.05);
    const double bottom = std::max(0.0, yuan(low) - margin), top = yuan(high) + margin;
    bonusAxis_->setVisible(true);
    totalAxis_->setVisible(true);
    bonusAxis_->setRange(0, std::max(1.0, yuan(in.pay)));
    totalAxis_->setRange(bottom, top);
    // Round figures on the scales.
    totalAxis_->applyNiceNumbers();
    bonusAxis_->applyNiceNumbers();
    // Read after applyNiceNumbers, which may move the ends of the scale; with the earlier ends the
    // shading could stop short of the plot's edges.
    const double shownBottom = totalAxis_->min(), shownTop = totalAxis_->max();
    allWage_->setName(rules.model == cents::TaxModel::Annual
                          ? QStringLiteral("全部并入综合所得总税")
                          : QStringLiteral("全按月薪总税"));

    removeDeadZones();
    for (const cents::DeadZone &zone : curve.deadZones) {
        auto *upper = new QLineSeries;
        auto *lower = new QLineSeries;
        // The curve ends where the whole pay is bonus, so a zone is cut there: one from 30000 to
        // 40000 yuan is shaded up to 35000 when the pay is 35000.
        const double to = yuan(std::min(zone.to, in.pay));
        upper->append({{yuan(zone.from), shownTop}, {to, shownTop}});
        lower->append({{yuan(zone.from), shownBottom}, {to, shownBottom}});
        auto *area = new QAreaSeries(upper, lower);
        // Made children of the area, so that deleting the area in removeDeadZones frees them too.
        upper->setParent(area);
        lower->setParent(area);
        area->setName(QStringLiteral("奖金税盲区"));
        chart()->addSeries(area);
        area->attachAxis(bonusAxis_);
        area->attachAxis(totalAxis_);
        // One entry in the legend for all of them.
        if (!deadZones_.isEmpty())
            for (QLegendMarker *marker : chart()->legend()->markers(area))
                marker->setVisible(false);
        deadZones_.append(area);
    }
    deadZoneCount_ = static_cast<int>(deadZones_.size());
    // The new areas get their shade only here.
    applyPalette();
}

void TaxChart::pointAt(QPointF viewPosition) {
    if (!row_ ||
        !chart()->plotArea().contains(chart()->mapFromScene(mapToScene(viewPosition.toPoint())))) {
        setPointerText({});
        return;
    }
    const QPointF value =
        chart()->mapToValue(chart()->mapFromScene(mapToScene(viewPosition.toPoint())));
    // The scale may run past the pay once its numbers are rounded, so the bonus is held between 0
    // and the pay. A pointer at 1234.567 yuan becomes 123457 cents and is told as 1234.57.
    const auto &[rules, in] = *row_;
    const double cents =
        std::clamp(std::round(value.x() * 100.0), 0.0, static_cast<double>(in.pay));
    const auto bonus = static_cast<cents::Cents>(cents);
    setPointerText(QStringLiteral("奖金 %1 元，总税 %2 元")
                       .arg(centsText(bonus), centsText(cents::curveTotal(*rules, in, bonus))));
}

void TaxChart::mouseMoveEvent(QMouseEvent *event) {
    pointAt(event->position());
    QChartView::mouseMoveEvent(event);
}

void TaxChart::leaveEvent(QEvent *event) {
    setPointerText({});
    QChartView::leaveEvent(event);
}

void TaxChart::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        applyPalette();
    QChartView::changeEvent(event);
}

// The text is stored before the signal, so a slot that asks pointerText gets the new one; a move
// that leaves the text unchanged signals nothing.
void TaxChart::setPointerText(const QString &text) {
    if (text == pointerText_)
        return;
    pointerText_ = text;
    emit pointerTextChanged(text);
}

// The theme by the palette's lightness, then the palette's own colours over
// it, so that the chart reads in light and dark desktops alike.
void TaxChart::applyPalette() {
    const QPalette &colours = palette();
    QChart *chart = this->chart();
    const bool dark = colours.color(QPalette::Base).lightness() < 128;
    const QChart::ChartTheme theme = dark ? QChart::ChartThemeDark : QChart::ChartThemeLight;
    // A new theme overwrites the colours of the axes and series, so it must come before the
    // settings below, and is skipped when it would not change.
    if (chart->theme() != theme)
        chart->setTheme(theme);
    const QColor text = colours.color(QPalette::Text);
    const QColor line = colours.color(QPalette::Highlight);
    chart->setBackgroundBrush(colours.brush(QPalette::Base));
    chart->setPlotAreaBackgroundVisible(false);
    chart->setTitleBrush(text);
    chart->legend()->setLabelColor(text);
    QColor grid = colours.color(QPalette::Mid);
    for (QValueAxis *axis : {bonusAxis_, totalAxis_}) {
        axis->setLabelsColor(text);
        axis->setTitleBrush(text);
        axis->setLinePenColor(text);
        axis->setGridLineColor(grid);
    }
    curve_->setPen(QPen(line, 2));
    QPen allWage(text, 1, Qt::DashLine);
    allWage_->setPen(allWage);
    planned_->setColor(line);
    planned_->setBorderColor(text);
    QColor shade = line;
    shade.setAlphaF(0.25);
    for (QAreaSeries *zone : deadZones_) {
        zone->setBrush(shade);
        zone->setPen(Qt::NoPen);
    }
    setBackgroundBrush(colours.brush(QPalette::Base));
}

} // namespace tovanic::planner
