#include "drawing/fonts.h"

#include <QGuiApplication>
#include <QStringList>

namespace tovanic {

FontRequest fontRequest(ControlFont font) {
    switch (font) {
    case ControlFont::Song1425:
        return {kSongFamily, 14.25, false};
    case ControlFont::Kai12Bold:
        return {kKaiFamily, 12, true};
    case ControlFont::Song12:
        break;
    }
    return {kSongFamily, 12, false};
}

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

    QFont application = QGuiApplication::font();
    if (application.family() != song) {
        application.setFamily(song);
        QGuiApplication::setFont(application);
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
