#include "window/tovanic.h"

#include "window/commands.h"
#include "window/controls.h"
#include "window/fonts.h"
#include "window/icon.h"
#include "window/line_edit_fields.h"
#include "window/usage_picture.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

#include <limits>

using namespace tovanic;

namespace {

constexpr double kSmallestLabelPoints = 9;
// How a top-left aligned, word-wrapping label draws its caption.
constexpr int kCaptionFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QRect pixelRect(const TwipsRect &twips) {
    return QRect(twipsToPixels(twips.left), twipsToPixels(twips.top), twipsToPixels(twips.width),
                 twipsToPixels(twips.height));
}

// One past the last row that the caption inks in the given font, drawn
// unclipped at the label's wrap width the way the label draws it.
int inkBottom(const QLabel &label, const QFont &font) {
    QPixmap canvas(label.width(), 4 * label.height());
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(canvas.rect(), kCaptionFlags, label.text());
    painter.end();
    const QImage image = canvas.toImage();
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return y + 1;
    return 0;
}

// The substitute fonts draw ideographs over their whole em, taller than the
// fonts the layout was drawn with: a label too short for its caption's ink
// takes the largest font size, in one-pixel steps, at which none is cut off.
void fitCaption(QLabel &label) {
    QFont font = label.font();
    while (inkBottom(label, font) > label.height() && font.pointSizeF() > kSmallestLabelPoints)
        font.setPointSizeF(font.pointSizeF() - 0.75);
    label.setFont(font);
}

QWidget *makeControl(const ControlDescriptor &control, QWidget *window) {
    const QString caption = QString::fromUtf8(control.caption);
    switch (control.kind) {
    case ControlKind::Field: {
        auto *field = new QLineEdit(window);
        field->setMaxLength(std::numeric_limits<int>::max());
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
        picture->setPixmap(QPixmap::fromImage(usagePicture()));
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

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(tovanicIcon(size)));
    return icon;
}

} // namespace

Tovanic::Tovanic(QWidget *parent) : QWidget(parent) {
    installChineseFonts();
    setObjectName(kWindowName);
    setWindowTitle(kWindowCaption);
    setWindowIcon(programIcon());
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::HighlightedText));
    setPalette(background);
    setAutoFillBackground(true);
    resize(twipsToPixels(kCanvasWidthTwips), twipsToPixels(kCanvasHeightTwips));

    for (const ControlDescriptor &control : kControls) {
        QWidget *widget = makeControl(control, this);
        widget->setObjectName(control.name);
        const QRect rect = pixelRect(control.rect);
        widget->setGeometry(rect);
        widget->setFont(controlFont(control.font));
        widget->setAccessibleName(QString::fromStdString(tovanic::accessibleName(control)));
        if (control.kind == ControlKind::Label)
            fitCaption(*static_cast<QLabel *>(widget));
    }

    QWidget *previous = nullptr;
    for (const char *name : kFocusOrder) {
        QWidget *next = findChild<QWidget *>(name);
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }

    fields_ = std::make_unique<LineEditFields>(*this);
    for (const Command &command : kCommands) {
        auto *button = findChild<QPushButton *>(command.button);
        connect(button, &QPushButton::clicked, this,
                [this, button, &command] { runCommand(*button, command); });
    }
    connect(findChild<QPushButton *>(kExitButton), &QPushButton::clicked, this, &QWidget::close);

    findChild<QWidget *>(kFirstField)->setFocus();
}

Tovanic::~Tovanic() = default;

void Tovanic::runCommand(QPushButton &button, const Command &command) {
    button.setEnabled(false);
    command.work(*fields_);
    showMessage(command.message);
    button.setEnabled(true);
}

void Tovanic::showMessage(const char *text) {
    QMessageBox box(this);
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
