#include "window/usage_picture_view.h"

#include "drawing/usage_picture.h"
#include "window/pictures.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace tovanic {

UsagePictureView::UsagePictureView(QLabel &label) : QObject(&label), label_(label) {
    showAtRatio();
    label_.installEventFilter(this);
}

bool UsagePictureView::eventFilter(QObject *watched, QEvent *event) {
    // The window's screen is known once it shows; it may not be the one the
    // picture was made for.
    if (event->type() == QEvent::Show && !followsScreen_) {
        if (QWindow *window = label_.window()->windowHandle()) {
            followsScreen_ = true;
            connect(window, &QWindow::screenChanged, this, &UsagePictureView::showAtRatio);
            showAtRatio();
        }
    }
    return QObject::eventFilter(watched, event);
}

void UsagePictureView::showAtRatio() {
    const qreal ratio = label_.devicePixelRatioF();
    if (ratio == shownRatio_)
        return;
    shownRatio_ = ratio;
    label_.setPixmap(QPixmap::fromImage(ratio == 1 ? builtUsagePicture() : usagePicture(ratio)));
}

} // namespace tovanic
