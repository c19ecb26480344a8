#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tovanic {

// What the command line asks for: the window, or a text and an exit status.
struct CommandLineOutcome {
    bool runWindow = true;
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
    // When the window runs: the arguments for QApplication, the program's name
    // first, each of Qt's options as Qt reads it.
    QStringList qtArguments;
    // Which window: the year planner (--rules NAME, or --planner for the
    // rules last chosen) rather than the 2011 window.
    bool planner = false;
    QString rules; // empty: those last chosen
};

// Reads the program's arguments (the program's name first) without any
// QCoreApplication, so that --help and --version need no display. The name and
// version printed are QCoreApplication::applicationName() and
// applicationVersion(). Qt's own options (-platform, -style, -name, ...) are
// accepted and handed on to QApplication in the form Qt reads them.
CommandLineOutcome readCommandLine(const QStringList &arguments);

// For main(), before QApplication exists: reads argv, prints what the outcome
// asks for, and gives the exit status unless the window is to run (1 when the
// text could not be written). For the window, argc and argv become the
// arguments for QApplication, kept until the program ends.
// The window asked for goes to `window` when it is given.
std::optional<int> handleCommandLine(int &argc, char **&argv, CommandLineOutcome *window = nullptr);

} // namespace tovanic
