/*
 * Decides from the arguments whether the program prints a text and exits or opens a window, before
 * QApplication exists. readCommandLine only parses and fills in an outcome; handleCommandLine acts
 * on it, either writing the texts and returning an exit status or replacing argc and argv with the
 * words meant for Qt. The application's name and version have to be set beforehand, since the
 * usage and version texts read them from QCoreApplication.
 */
#include "window/command_line.h"

#include "core/cents_engine/schedules.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tovanic {

namespace {

constexpr int kUsageError = 2;
constexpr int kWriteError = 1;

// Qt's documented options for every widget program under X11 or Wayland, and
// those its X11 platform reads (-display, -name, -nograb, ...); they keep
// working, handed on to QApplication in the form Qt reads them. Hidden from
// the help.
const char *const kQtValueOptions[] = {"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "qwindowgeometry",
                                       "qwindowicon",
                                       "qwindowtitle",
                                       "session",
                                       "display",
                                       "geometry",
                                       "name",
                                       "title",
                                       "icon",
                                       "visual",
                                       "style",
                                       "stylesheet",
                                       "qmljsdebugger"};
// These take no value, so qtArguments must not consume the word after them; an option listed in
// the wrong table would shift all the words that follow.
const char *const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
// The one value Qt reads only joined to its option by '='.
const char *const kJoinedValueOption = "qmljsdebugger";

bool isOneOf(const QString &name, const auto &names) {
    return std::any_of(std::begin(names), std::end(names),
                       [&name](const char *known) { return name == QLatin1String(known); });
}

// The arguments for QApplication, once the parser has taken them all, without
// the program's own: each Qt option as Qt itself reads it, one dash and its
// value in the next word ("--platform=xcb" is "-platform xcb"), whatever
// spelling the parser took.
QStringList qtArguments(const QStringList &arguments) {
    QStringList handedOn{arguments.value(0)};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString word = arguments[i];
        word.remove(0, word.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = word.indexOf('=');
        const QString name = equals < 0 ? word : word.left(equals);
        // The program's own, which choose the window.
        if (name == QLatin1String("planner"))
            continue;
        // The value is skipped along with the option: "--rules NAME" takes two words,
        // "--rules=NAME" only one.
        if (name == QLatin1String("rules")) {
            i += equals < 0;
            continue;
        }
        if (isOneOf(name, kQtFlagOptions)) {
            handedOn << '-' + name;
            continue;
        }
        // Moving i onto the value keeps the loop from reading it as an option of its own, even
        // when it begins with a dash.
        QString value = equals < 0 ? arguments.value(++i) : word.mid(equals + 1);
        if (name == QLatin1String(kJoinedValueOption))
            handedOn << '-' + name + '=' + value;
        else
            handedOn << '-' + name << value;
    }
    return handedOn;
}

// Writes the text, and says whether all of it reached the stream.
bool write(const QString &text, std::FILE *stream) {
    // With nothing to write the stream is left alone, so a closed or full output is no failure for
    // a run that prints nothing there.
    if (text.isEmpty())
        return true;
    // fputs may only fill the buffer, so a full disk can show up as late as the flush. The flush
    // stands first in the condition below so that it runs even after fputs has failed.
    const bool written = std::fputs(text.toLocal8Bit().constData(), stream) >= 0;
    return std::fflush(stream) == 0 && written && !std::ferror(stream);
}

// Works in two passes: the first spells out each option and finds the widest, the second pads them
// all to that width, so the descriptions line up.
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
        names << spelled.join(", ") +
                     (option.valueName().isEmpty() ? QString() : ' ' + option.valueName());
        // "-v, --version" is the widest of the program's own at 13 characters, so descriptions
        // start in column 17: two blanks, the 13, and two more.
        width = std::max(width, names.back().size());
    }
    // A description's later lines go under its first.
    for (qsizetype i = 0; i < options.size(); ++i)
        text += "  " + names[i].leftJustified(width + 2) +
                options[i].description().replace('\n', '\n' + QString(width + 4, ' ')) + '\n';
    text += QStringLiteral("\nQt's own options, such as -platform or -style, are passed on to Qt.\n"
                           "See tovanic(1).\n");
    return text;
}

} // namespace

CommandLineOutcome readCommandLine(const QStringList &arguments) {
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Print this help and exit."));
    const QCommandLineOption version({"v", "version"},
                                     QStringLiteral("Print the version and exit."));
    QString ruleNames;
    // The list of names serves both the help of --rules and the message about an unknown name, so
    // the two agree with the rules the engine has.
    for (const cents::Rules &each : cents::allRules())
        ruleNames += (ruleNames.isEmpty() ? "" : ", ") +
                     QString::fromUtf8(each.name.data(), qsizetype(each.name.size()));
    const QCommandLineOption rules(
        "rules",
        QStringLiteral("Open the year planner under the rules NAME,\none of %1.").arg(ruleNames),
        QStringLiteral("NAME"));
    const QCommandLineOption planner(
        "planner", QStringLiteral("Open the year planner under the rules last chosen."));

    QCommandLineParser parser;
    // -platform and the like are single-dash words, as QApplication reads them.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(rules);
    parser.addOption(planner);
    for (const char *name : kQtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        // A value name is what makes the parser expect a value; without it the "xcb" of "-platform
        // xcb" would count as a positional argument and be refused.
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : kQtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const QString usage = usageText({help, version, rules, planner});
    const QString program = QCoreApplication::applicationName();
    CommandLineOutcome outcome;
    QString error;
    // The first error found is the one told, and an error goes before --help and --version:
    // "--help extra" ends with the usage status, not with success.
    if (!parser.parse(arguments))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments()[0]);
    else if (parser.isSet(rules) && !cents::findRules(parser.value(rules).toUtf8().toStdString()))
        // As tovanic-plan tells it.
        error = QStringLiteral("unknown rules %1 (the rules are %2)")
                    .arg(parser.value(rules), ruleNames);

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
    } else {
        // The original words are handed over, not the parser's results, so the order and any
        // repeats of Qt's options are kept.
        outcome.qtArguments = qtArguments(arguments);
        outcome.planner = parser.isSet(rules) || parser.isSet(planner);
        outcome.rules = parser.value(rules);
    }
    return outcome;
}

std::optional<int> handleCommandLine(int &argc, char **&argv, CommandLineOutcome *window) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineOutcome outcome = readCommandLine(arguments);
    if (window)
        *window = outcome;
    if (outcome.runWindow) {
        // QApplication keeps argc and argv for the program's lifetime. Words
        // handed on unchanged keep their own bytes.
        static std::vector<QByteArray> words;
        // Static, because argv goes on pointing into these lists after the function returns. They
        // are filled but not cleared, so this path is for one call per process.
        static std::vector<char *> pointers;
        int next = 0;
        for (const QString &argument : outcome.qtArguments) {
            int same = next;
            // The search starts after the last match, so repeated words pair up in order. For
            // "tovanic --platform=xcb -style fusion", the new words "-platform" and "xcb" match
            // nothing and leave next at 1; "-style" is then found at 2 and "fusion" at 3.
            while (same < argc && QString::fromLocal8Bit(argv[same]) != argument)
                ++same;
            if (same < argc) {
                words.emplace_back(argv[same]);
                next = same + 1;
            } else {
                words.push_back(argument.toLocal8Bit());
            }
        }
        // The pointers are taken only once the list of words is complete, so that they refer to
        // the words in their final place.
        for (QByteArray &word : words)
            pointers.push_back(word.data());
        // argv ends with a null pointer by convention, and argc does not count it.
        pointers.push_back(nullptr);
        argc = int(words.size());
        argv = pointers.data();
        return std::nullopt;
    }
    const bool answered = write(outcome.standardOutput, stdout);
    // Saved at once, since writing to stderr may change errno before the message below uses it.
    const int writeErrno = errno;
    write(outcome.standardError, stderr);
    // A lost answer outweighs the outcome's own status, so a script does not take a cut-off
    // --version for success. Failures on stderr go unreported, as no stream is left to tell them
    // on.
    if (!answered) {
        const QString failure = QStringLiteral("%1: cannot write the output: %2\n")
                                    .arg(QCoreApplication::applicationName(),
                                         QString::fromLocal8Bit(std::strerror(writeErrno)));
        write(failure, stderr);
        return kWriteError;
    }
    return outcome.exitCode;
}

} // namespace tovanic
