/*
 * Loads Qt's own Chinese texts and installs them; the short form passes Qt's translations folder
 * on.
 */
#include "window/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tovanic {

bool installQtTranslation(QCoreApplication &app) {
    return installQtTranslation(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool installQtTranslation(QCoreApplication &app, const QString &directory) {
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), directory) ||
        !QCoreApplication::installTranslator(translator)) {
        // Being app's child, a failed translator would otherwise stay until app is destroyed.
        delete translator;
        return false;
    }
    return true;
}

} // namespace tovanic
