#pragma once

#include <QString>

class QCoreApplication;

namespace tovanic {

// Installs Qt's own Chinese texts (qtbase_zh_CN: the fields' context menu, the
// standard dialogs) into app from Qt's translations folder, whatever the
// locale, since the whole window is Chinese. Returns false, and changes
// nothing, when the file is not there.
bool installQtTranslation(QCoreApplication &app);

// The same from another folder.
bool installQtTranslation(QCoreApplication &app, const QString &directory);

} // namespace tovanic
