#include "window/application.h"

#include <QGuiApplication>

namespace tovanic {

void nameApplication(const QString &version) {
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QCoreApplication::setApplicationVersion(version);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

} // namespace tovanic
