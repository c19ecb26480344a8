#pragma once

#include <QObject>

class QLabel;

namespace tovanic {

// Keeps the usage picture on its label as sharp as the screen allows: at
// device pixel ratio 1 the picture drawn at build time (start-up draws
// nothing), at any other ratio one drawn afresh at that ratio; drawn again
// when the window shows on, or moves to, a screen of another ratio.
class UsagePictureView final : public QObject {
  public:
    explicit UsagePictureView(QLabel &label); // owned by the label

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void showAtRatio();

    QLabel &label_;
    qreal shownRatio_ = 0;
    bool followsScreen_ = false;
};

} // namespace tovanic
