#pragma once

#include <QString>

namespace tovanic {

// The names the program goes by: the application name, which the programs'
// --help and --version print and which Qt gives the window as its X11 class
// (WM_CLASS); and the desktop entry it is started from, also its Wayland app
// id and its AppStream id, so that the desktop finds the entry's icon and
// name for the window.
inline constexpr const char *kApplicationName = "tovanic";
inline constexpr const char *kDesktopFileName = "org.tovanic.tovanic";

// The year planner is an application of its own on the desktop, with its own
// entry, class and app id, so that the desktop tells its window apart.
inline constexpr const char *kPlannerApplicationName = "tovanic-planner";
inline constexpr const char *kPlannerDesktopFileName = "org.tovanic.tovanic.planner";

// Announces the names and the version, before the application object is made.
void nameApplication(const QString &version);

// Announces the year planner's names instead, once the command line asks
// for it.
void namePlanner();

} // namespace tovanic
