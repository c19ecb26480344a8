#include "window/fonts.h"

#include <QApplication>
#include <QStringList>

namespace tovanic {

void installChineseFonts() {
    // The names asked for are Windows fonts; these are their free look-alikes,
    // with a font that covers all of GB2312 as the last resort.
    const QString song = QString::fromUtf8(kSongFamily);
    const QString kai = QString::fromUtf8(kKaiFamily);
    if (QFont::substitutes(song).isEmpty())
        QFont::insertSubstitutions(
            song, {QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Zen Hei")});
    if (QFont::substitutes(kai).isEmpty())
        QFont::insertSubstitutions(
            kai, {QStringLiteral("AR PL UKai CN"), QStringLiteral("WenQuanYi Zen Hei")});

    QFont application = QApplication::font();
    if (application.family() != song) {
        application.setFamily(song);
        QApplication::setFont(application);
    }
}

QFont controlFont(ControlFont font) {
    const FontRequest request = fontRequest(font);
    QFont qfont(QString::fromUtf8(request.family));
    qfont.setPointSizeF(request.points);
    qfont.setBold(request.bold);
    return qfont;
}

} // namespace tovanic
