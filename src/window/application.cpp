/*
 * Sets the application's names through Qt's static setters, which need no application object. The
 * planner's names replace those set before, while the version stays as it was.
 */
#include "window/application.h"

#include <QGuiApplication>

namespace tovanic {

void nameApplication(const QString &version) {
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QCoreApplication::setApplicationVersion(version);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

void namePlanner() {
    QCoreApplication::setApplicationName(QString::fromLatin1(kPlannerApplicationName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kPlannerDesktopFileName));
}

} // namespace tovanic
