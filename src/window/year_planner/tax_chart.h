#pragma once

#include "core/cents_engine/tax_curve.h"

#include <QChartView>
#include <QString>

#include <optional>

class QAreaSeries;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace tovanic::planner {

// The year's total tax against the bonus: the curve through its exact
// points (so a jump is a step), the bonus tax's dead zones shaded, the total
// with no bonus as a line, the planned bonus marked, and under the pointer
// the bonus and its exact total. Coloured from the widget's palette.
class TaxChart : public QChartView {
    Q_OBJECT

  public:
    explicit TaxChart(QWidget *parent = nullptr);

    // Draws the curve of a planned row, or nothing.
    void showCurve(const cents::Rules &rules, const cents::AnnualInputs2019 &in,
                   cents::Cents plannedBonus);
    void clearCurve();

    // What the pointer shows: the bonus and its total, or nothing.
    QString pointerText() const { return pointerText_; }
    // The series the chart draws, for those who read it.
    const QLineSeries *curveSeries() const { return curve_; }
    const QLineSeries *allWageSeries() const { return allWage_; }
    const QScatterSeries *plannedSeries() const { return planned_; }
    int deadZoneCount() const { return deadZoneCount_; }

    // Tells the bonus and total under a point of the view, as the pointer does.
    void pointAt(QPointF viewPosition);

  signals:
    void pointerTextChanged(const QString &text);

  protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void applyPalette();
    void setPointerText(const QString &text);
    void removeDeadZones();

    QLineSeries *curve_;
    QLineSeries *allWage_;
    QScatterSeries *planned_;
    QValueAxis *bonusAxis_;
    QValueAxis *totalAxis_;
    QList<QAreaSeries *> deadZones_;
    int deadZoneCount_ = 0;
    QString pointerText_;
    // The row drawn, to find the exact total under the pointer.
    std::optional<std::pair<const cents::Rules *, cents::AnnualInputs2019>> row_;
};

// An amount of cents as the plan's CSV writes it: 3600000 as 36000.00.
QString centsText(cents::Cents amount);

} // namespace tovanic::planner
