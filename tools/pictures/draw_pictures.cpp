// Build tool: tovanic_pictures PIXELS_DIR ICONS_DIR. Draws the program's icon in
// each of its sizes and the usage picture, and writes them as the plain pixel
// files that the window compiles in (PIXELS_DIR) and as the icon theme's PNG
// files, ICONS_DIR/<n>x<n>/apps/tovanic.png; works out the fitted font size of
// each label's caption into PIXELS_DIR too. Runs with any Qt platform, such
// as offscreen; the usage picture and the captions need the Chinese fonts.
#include "drawing/caption_fit.h"
#include "drawing/fonts.h"
#include "drawing/icon.h"
#include "drawing/picture_files.h"
#include "drawing/usage_picture.h"
#include "window/controls.h"

#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSize>

#include <cstdio>

namespace {

bool writePixels(const QImage &image, const QString &path) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()) ==
               image.sizeInBytes() &&
           file.commit();
}

// The fitted font of every label, one line each (see captionSizesName()).
bool writeCaptionSizes(const QString &path) {
    QByteArray lines;
    for (const tovanic::ControlDescriptor &control : tovanic::kControls) {
        if (control.kind != tovanic::ControlKind::Label)
            continue;
        const QSize label(tovanic::twipsToPixels(control.rect.width),
                          tovanic::twipsToPixels(control.rect.height));
        const QFont fitted = tovanic::fittedCaptionFont(QString::fromUtf8(control.caption),
                                                        tovanic::controlFont(control.font), label);
        const QFontInfo resolved(fitted);
        lines += QStringLiteral("%1 %2 %3 %4\n")
                     .arg(QString::fromUtf8(control.name))
                     .arg(fitted.pointSizeF())
                     .arg(resolved.pixelSize())
                     .arg(resolved.family())
                     .toUtf8();
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(lines) == lines.size() && file.commit();
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PIXELS_DIR ICONS_DIR\n", argv[0]);
        return 2;
    }
    const QDir pixels(QString::fromLocal8Bit(argv[1]));
    const QDir icons(QString::fromLocal8Bit(argv[2]));
    bool written = pixels.mkpath(QStringLiteral("."));

    for (int size : tovanic::kIconSizes) {
        const QImage icon =
            tovanic::tovanicIcon(size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QString theme = QStringLiteral("%1x%1/apps").arg(size);
        written = written && writePixels(icon, pixels.filePath(tovanic::iconPixelsName(size))) &&
                  icons.mkpath(theme) &&
                  icon.save(icons.filePath(theme + QStringLiteral("/tovanic.png")));
    }

    tovanic::installChineseFonts(); // the picture's text asks for 宋体
    const QImage usage = tovanic::usagePicture().convertToFormat(QImage::Format_RGB32);
    written = written && writePixels(usage, pixels.filePath(tovanic::usagePicturePixelsName()));
    written = written && writeCaptionSizes(pixels.filePath(tovanic::captionSizesName()));

    if (!written) {
        std::fprintf(stderr, "%s: cannot write the pictures\n", argv[0]);
        return 1;
    }
    return 0;
}
