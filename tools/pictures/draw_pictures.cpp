// Build tool: tovanic_pictures PIXELS_DIR ICONS_DIR. Draws the program's icon in
// each of its sizes and the usage picture, and writes them as the plain pixel
// files that the window compiles in (PIXELS_DIR) and as the icon theme's PNG
// files, ICONS_DIR/<n>x<n>/apps/tovanic.png. Runs with any Qt platform, such
// as offscreen; the usage picture needs the Chinese fonts.
#include "drawing/fonts.h"
#include "drawing/icon.h"
#include "drawing/picture_files.h"
#include "drawing/usage_picture.h"

#include <QGuiApplication>
#include <QDir>
#include <QSaveFile>

#include <cstdio>

namespace {

bool writePixels(const QImage &image, const QString &path) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()) ==
               image.sizeInBytes() &&
           file.commit();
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

    if (!written) {
        std::fprintf(stderr, "%s: cannot write the pictures\n", argv[0]);
        return 1;
    }
    return 0;
}
