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
};

// Reads the program's arguments (the program's name first) without any
// QCoreApplication, so that --help and --version need no display. The name and
// version printed are QCoreApplication::applicationName() and
// applicationVersion(). Qt's own options (-platform, -style, ...) are accepted
// and left for QApplication.
CommandLineOutcome readCommandLine(const QStringList &arguments);

// For main(), before QApplication exists: reads argv, prints what the outcome
// asks for, and gives the exit status unless the window is to run.
std::optional<int> handleCommandLine(int argc, char *argv[]);

} // namespace tovanic
