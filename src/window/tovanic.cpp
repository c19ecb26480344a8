#include "window/tovanic.h"

#include "core/form/commands.h"
#include "drawing/caption_fit.h"
#include "drawing/fonts.h"
#include "drawing/usage_picture.h"
#include "window/clipped_text_tip.h"
#include "window/controls.h"
#include "window/enter_presses_button.h"
#include "window/light_palette.h"
#include "window/line_edit_fields.h"
#include "window/pictures.h"
#include "window/usage_picture_view.h"

#include <QApplication>
#include <QFontInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStringList>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tovanic {

namespace {

// What a field holds, as screen readers describe it.
constexpr int kMonthsField = 31;
constexpr const char *kMonthsDescription = "1 到 12 的月份数";
constexpr const char *kAmountDescription = "以元计的金额";
// Qt's standard limit of a single-line field: no amount needs a tenth of it,
// and a paste beyond it is cut there instead of swamping the field.
constexpr int kFieldMaxLength = 32767;

constexpr QSize kCanvasSize(twipsToPixels(kCanvasWidthTwips), twipsToPixels(kCanvasHeightTwips));

QRect pixelRect(const TwipsRect &twips) {
    return QRect(twipsToPixels(twips.left), twipsToPixels(twips.top), twipsToPixels(twips.width),
                 twipsToPixels(twips.height));
}

// A caption too short for its label takes a smaller font (drawing/caption_fit.h):
// the size worked out at build time where the font resolves as it did there,
// so that starting the window draws no caption off screen, and otherwise one
// fitted here.
void fitCaption(QLabel &label) {
    const QFont font = label.font();
    if (const auto built = builtCaptionSize(label.objectName())) {
        QFont fitted = font;
        fitted.setPointSizeF(built->points);
        const QFontInfo resolved(fitted);
        if (resolved.pixelSize() == built->pixels && resolved.family() == built->family) {
            label.setFont(fitted);
            return;
        }
    }
    label.setFont(fittedCaptionFont(label.text(), font, label.size()));
}

QWidget *makeControl(const ControlDescriptor &control, QWidget *window) {
    const QString caption = QString::fromUtf8(control.caption);
    switch (control.kind) {
    case ControlKind::Field: {
        auto *field = new QLineEdit(window);
        field->setMaxLength(kFieldMaxLength);
        tipClippedText(*field);
        // Without a description of its own, screen readers would read the
        // tooltip, the field's whole text again, as its description.
        field->setAccessibleDescription(QString::fromUtf8(
            fieldNumber(control) == kMonthsField ? kMonthsDescription : kAmountDescription));
        return field;
    }
    case ControlKind::Button: {
        auto *button = new QPushButton(caption, window);
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }
    case ControlKind::Label: {
        auto *label = new QLabel(caption, window);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        const auto rgb = colourRgb(control.colour);
        palette.setColor(QPalette::WindowText, rgb ? QColor(rgb->red, rgb->green, rgb->blue)
                                                   : palette.color(QPalette::ButtonText));
        label->setPalette(palette);
        return label;
    }
    case ControlKind::Picture: {
        auto *picture = new QLabel(window);
        new UsagePictureView(*picture); // owned by the picture
        picture->setAccessibleDescription(usageInstructions());
        return picture;
    }
    case ControlKind::ScrollBar: {
        auto *scrollBar = new QScrollBar(Qt::Vertical, window);
        scrollBar->setFocusPolicy(Qt::StrongFocus);
        return scrollBar;
    }
    }
    return nullptr;
}

// The button of each command, looked up in the control table when this compiles.
constexpr auto kCommandButtons = []() consteval {
    std::array<std::size_t, kCommands.size()> buttons{};
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        buttons[i] = controlIndex(kCommands[i].button);
    return buttons;
}
();

// The desktop's key to quit, and Ctrl+Q wherever the desktop has another.
QList<QKeySequence> quitKeys() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    const QKeySequence ctrlQ(Qt::CTRL | Qt::Key_Q);
    if (!keys.contains(ctrlQ))
        keys << ctrlQ;
    return keys;
}

QIcon programIcon() {
    QIcon icon;
    for (int size : kIconSizes)
        icon.addPixmap(QPixmap::fromImage(builtIcon(size)));
    return icon;
}

} // namespace

Tovanic::Tovanic(QWidget *parent) : QWidget(parent) {
    installChineseFonts();
    setObjectName(kWindowName);
    setWindowTitle(kWindowCaption);
    setWindowIcon(programIcon());
    // The colours the captions were drawn for, on a dark desktop too; the
    // controls inherit them.
    QPalette background = lightPalette();
    background.setColor(QPalette::Window, background.color(QPalette::HighlightedText));
    setPalette(background);
    setAutoFillBackground(true);
    resize(kCanvasSize);
    // A field lays out its empty text as soon as it is made, in the font it
    // inherits: let that be the fields' own, not a font loaded for nothing.
    setFont(controlFont(ControlFont::Song12));

    // The controls lie in a scroll area from the start, which shows no bars
    // while the window is as large as the canvas: moving a control there
    // later would take the focus off it, which Qt tells screen readers of,
    // and a line edit given it back by Qt puts its cursor at the end.
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("ControlsArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus); // the tab order stays the controls'
    scrollArea_->setGeometry(rect());
    auto *canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("ControlsCanvas"));
    canvas->resize(kCanvasSize);
    scrollArea_->setWidget(canvas); // filled in the window's colour

    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ControlDescriptor &control = kControls[i];
        QWidget *widget = makeControl(control, canvas);
        controls_[i] = widget;
        widget->setObjectName(control.name);
        const QRect rect = pixelRect(control.rect);
        widget->setGeometry(rect);
        widget->setFont(controlFont(control.font));
        widget->setAccessibleName(QString::fromStdString(tovanic::accessibleName(control)));
        if (control.kind == ControlKind::Label)
            fitCaption(*static_cast<QLabel *>(widget));
    }

    for (std::size_t i = 1; i < kFocusOrder.size(); ++i)
        setTabOrder(controls_[kFocusOrder[i - 1]], controls_[kFocusOrder[i]]);

    auto *enter = new EnterPressesButton(this);
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (kControls[i].kind == ControlKind::Button)
            enter->watch(*static_cast<QPushButton *>(controls_[i]));

    fields_ = std::make_unique<LineEditFields>(controls_);
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        auto *button = static_cast<QPushButton *>(controls_[kCommandButtons[i]]);
        const Command &command = kCommands[i];
        connect(button, &QPushButton::clicked, this,
                [this, button, &command] { runCommand(*button, command); });
    }
    connect(static_cast<QPushButton *>(controls_[kExitButton]), &QPushButton::clicked, this,
            &QWidget::close);
    auto *quit = new QShortcut(this);
    quit->setKeys(quitKeys());
    connect(quit, &QShortcut::activated, this, &QWidget::close);

    // Whichever way the focus comes to a control, by Tab or after a
    // command's box, all of the control scrolls into view (the scroll area
    // itself would show only a field's cursor).
    connect(qApp, &QApplication::focusChanged, scrollArea_,
            [area = scrollArea_](QWidget *, QWidget *now) {
                QWidget *canvas = area->widget();
                if (!now || !canvas->isAncestorOf(now))
                    return;
                const QRect place(now->mapTo(canvas, QPoint(0, 0)), now->size());
                area->ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + 1,
                                    place.height() / 2 + 1);
            });

    controls_[kFirstField]->setFocus();
}

Tovanic::~Tovanic() = default;

void Tovanic::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (QWindow *window = windowHandle(); window && !framed_)
        window->installEventFilter(this);
    fitIntoScreen();
}

void Tovanic::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    // A window manager tells the frame only once it has framed the window.
    if (isVisible() && framed_ && windowHandle()->frameMargins() != fittedFrame_)
        fitIntoScreen();
}

void Tovanic::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    scrollArea_->setGeometry(rect());
}

bool Tovanic::eventFilter(QObject *watched, QEvent *event) {
    // Once shown on the screen the window has been framed, and Qt knows the
    // frame: it sends no event of its own when it learns it.
    if (watched == windowHandle() && event->type() == QEvent::Expose && !framed_ &&
        windowHandle()->isExposed()) {
        framed_ = true;
        watched->removeEventFilter(this);
        fitIntoScreen();
    }
    return QWidget::eventFilter(watched, event);
}

QMargins Tovanic::knownOrGuessedFrame() const {
    const QMargins known = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (framed_ || !known.isNull())
        return known;
    // Before the window manager has framed the window: a title bar and a
    // border as the style draws them, so that the window opens near its
    // size and is brought to it once the frame is known.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return QMargins(border, title + border, border, border);
}

void Tovanic::fitIntoScreen() {
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    // A window sized to a guessed frame is sized again from the start, unless
    // it has been resized since (by more than the rounding of a scale).
    const QSize since = size() - fittedSize_;
    const bool resized = std::abs(since.width()) > 1 || std::abs(since.height()) > 1;
    const QSize start = guessedFrame_ && !resized ? kCanvasSize : size();
    fittedFrame_ = knownOrGuessedFrame();
    guessedFrame_ = !framed_ && windowHandle() && windowHandle()->frameMargins().isNull();
    const QRect available = screen->availableGeometry();
    // At a scale of 1.5 or 1.25 the frame, the window and the area are each
    // rounded to whole pixels on the screen: a pixel each way keeps their
    // sum on the area.
    const qreal ratio = devicePixelRatioF();
    const int rounding = ratio == std::floor(ratio) ? 0 : 1;
    const QRect room =
        available.marginsRemoved(fittedFrame_ + QMargins(rounding, rounding, rounding, rounding));
    QSize fitted = start;
    if (start.width() > room.width() || start.height() > room.height()) {
        // Scrolled one way, the controls have room for the scroll bar the other way.
        fitted = start.boundedTo(room.size());
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        if (fitted.width() < kCanvasSize.width())
            fitted.setHeight(
                std::min(room.height(), std::max(fitted.height(), kCanvasSize.height() + bar)));
        if (fitted.height() < kCanvasSize.height())
            fitted.setWidth(
                std::min(room.width(), std::max(fitted.width(), kCanvasSize.width() + bar)));
    }
    if (fitted != size())
        resize(fitted);
    fittedSize_ = fitted;
    // Where the window system placed a window that fits, it stays; one
    // brought down to the area, or framed over its edge, is moved so that
    // all of its frame lies on the area. A window's position is its
    // frame's corner.
    if (fitted == kCanvasSize && !framed_)
        return;
    const QSize frame = fitted.grownBy(fittedFrame_);
    const QPoint corner(std::clamp(pos().x(), available.left() + rounding,
                                   std::max(available.left() + rounding,
                                            available.right() + 1 - rounding - frame.width())),
                        std::clamp(pos().y(), available.top() + rounding,
                                   std::max(available.top() + rounding,
                                            available.bottom() + 1 - rounding - frame.height())));
    if (corner != pos())
        move(corner);
}

void Tovanic::runCommand(QPushButton &button, const Command &command) {
    // Qt hands the focus of a disabled widget on to the next control, where
    // the next keystroke would change an input: take it off first, and give
    // it back to the button once the box is gone.
    if (focusWidget() == &button)
        button.clearFocus();
    button.setEnabled(false);
    command.work(*fields_);
    showMessage(command.message);
    button.setEnabled(true);
    button.setFocus(Qt::OtherFocusReason);
}

void Tovanic::showMessage(const char *text) {
    QMessageBox box(this);
    useLightPalette(box); // a box is a window of its own and inherits no palette
    box.setWindowTitle(kMessageTitle);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(text));
    box.setIcon(QMessageBox::NoIcon);
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    ok->setText(QString::fromUtf8(kOkCaption));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace tovanic
