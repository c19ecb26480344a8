#include "window/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace tovanic {

namespace {

constexpr int kUsageError = 2;

// Qt's documented options for every widget program under X11 or Wayland; they
// keep working, and QApplication reads them later. Hidden from the help.
const char *const kQtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger"};
const char *const kQtFlagOptions[] = {"reverse", "widgetcount"};

QString usageText(const QList<QCommandLineOption> &options) {
    QString text = QStringLiteral("Usage: %1 [options]\n").arg(QCoreApplication::applicationName());
    text += QStringLiteral(
        "Calculator of the Chinese individual income tax on wages and salaries and on\n"
        "the annual one-time bonus. Without options it opens its window.\n\nOptions:\n");
    QStringList names;
    qsizetype width = 0;
    for (const QCommandLineOption &option : options) {
        QStringList spelled;
        for (const QString &name : option.names())
            spelled << (name.size() == 1 ? "-" : "--") + name;
        names << spelled.join(", ");
        width = std::max(width, names.back().size());
    }
    for (qsizetype i = 0; i < options.size(); ++i)
        text += "  " + names[i].leftJustified(width + 2) + options[i].description() + '\n';
    text += QStringLiteral("\nQt's own options, such as -platform or -style, are passed on to Qt.\n"
                           "See tovanic(1).\n");
    return text;
}

} // namespace

CommandLineOutcome readCommandLine(const QStringList &arguments) {
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Print this help and exit."));
    const QCommandLineOption version({"v", "version"},
                                     QStringLiteral("Print the version and exit."));

    QCommandLineParser parser;
    // -platform and the like are single-dash words, as QApplication reads them.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(help);
    parser.addOption(version);
    for (const char *name : kQtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : kQtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const QString usage = usageText({help, version});
    const QString program = QCoreApplication::applicationName();
    CommandLineOutcome outcome;
    QString error;
    if (!parser.parse(arguments))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments()[0]);

    if (!error.isEmpty()) {
        outcome.runWindow = false;
        outcome.exitCode = kUsageError;
        outcome.standardError = program + ": " + error + "\n\n" + usage;
    } else if (parser.isSet(help)) {
        outcome.runWindow = false;
        outcome.standardOutput = usage;
    } else if (parser.isSet(version)) {
        outcome.runWindow = false;
        outcome.standardOutput = program + ' ' + QCoreApplication::applicationVersion() + '\n';
    }
    return outcome;
}

std::optional<int> handleCommandLine(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineOutcome outcome = readCommandLine(arguments);
    if (outcome.runWindow)
        return std::nullopt;
    std::fputs(outcome.standardOutput.toLocal8Bit().constData(), stdout);
    std::fputs(outcome.standardError.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
    return outcome.exitCode;
}

} // namespace tovanic
