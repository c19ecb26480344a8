// The examples of tovanic-plan in its manual page and in the README, run as
// they are shown: each marked example gives its input files, the command,
// what the program prints and writes and its summary line, and the program
// must print and write exactly that. The expectations are the documents' own
// text, which a reader checks against the tables by hand; this keeps the
// documents and the program agreeing.
#include "plan_program.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

namespace {

using FileLines = std::pair<QString, QStringList>; // a file's name and its lines

struct Example {
    QString name;  // the row's name: the document's and the example's
    QString place; // document:line of the example's marker
    QList<FileLines> inputs;
    QStringList arguments;
    bool outputShown = true; // false where the document shows the summary alone
    QStringList printed;     // standard output
    QList<FileLines> written;
    QString summary; // the one line on standard error
    QString error;   // what of the example could not be read
};

} // namespace

Q_DECLARE_METATYPE(Example)

class TestManualExamples : public QObject {
    Q_OBJECT

  private slots:
    void everyDocumentHasItsExamples();
    void examplesRunAsShown_data();
    void examplesRunAsShown();
};

namespace {

const QString kManualPage = QStringLiteral(TOVANIC_MANUAL_PAGE);
const QString kReadme = QStringLiteral(TOVANIC_README);

QStringList fileLines(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The lines of a program's output or of a file it wrote; a last line
// without its line end is shown as such.
QStringList textLines(const QByteArray &bytes) {
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (lines.back().isEmpty())
        lines.removeLast();
    else
        lines.back() += QStringLiteral(" [no line end]");
    return lines;
}

// A command as a shell splits it, where it has no quoting, expansion or
// redirection: the test reads none of them.
QStringList commandWords(const QString &command, QString *error) {
    static const QRegularExpression shellSyntax(QStringLiteral(R"([\\'"$`*?<>|;&()~])"));
    if (shellSyntax.match(command).hasMatch()) {
        *error = QStringLiteral("the command has shell syntax the test does not read: ") + command;
        return {};
    }
    return command.split(u' ', Qt::SkipEmptyParts);
}

// The file that -o OUT or --output=OUT names, if any.
QString outputFile(const QStringList &arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if ((arguments[i] == u"-o" || arguments[i] == u"--output") && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(u"--output="))
            return arguments[i].mid(9);
    }
    return {};
}

// A file named in an example is written in the test's own folder.
bool isPlainFileName(const QString &name) {
    return !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..";
}

// The roff of the manual page's examples, in text lines: the escapes \-
// (a minus sign), \e (a backslash), \& (nothing, as before a leading dot or
// quote), \(aq (') and \(dq ("); any other is refused rather than guessed at.
QString fromRoff(const QString &line, QString *error) {
    QString text;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != u'\\') {
            text += line[i];
            continue;
        }
        const QString rest = line.mid(i + 1);
        if (rest.startsWith(u'-')) {
            text += u'-';
            i += 1;
        } else if (rest.startsWith(u'e')) {
            text += u'\\';
            i += 1;
        } else if (rest.startsWith(u'&')) {
            i += 1;
        } else if (rest.startsWith(u"(aq")) {
            text += u'\'';
            i += 3;
        } else if (rest.startsWith(u"(dq")) {
            text += u'"';
            i += 3;
        } else {
            *error = QStringLiteral("a roff escape the test does not read: \\") + rest.left(3);
            return {};
        }
    }
    return text;
}

// An example of the manual page: the display .EX … .EE after its marker, a
// terminal's lines. "$ cat FILE" before the command shows an input file,
// after it a file the command wrote; "$ tovanic-plan …" is the command, and
// the lines after it are what it prints: standard output, then the summary
// on standard error, which comes last.
Example manualExample(const QStringList &lines, qsizetype marker, const QString &name) {
    Example example;
    example.name = QStringLiteral("tovanic-plan.1: ") + name;
    example.place = QStringLiteral("tovanic-plan.1.in:%1").arg(marker + 1);
    qsizetype i = marker + 1;
    if (i >= lines.size() || lines[i] != u".EX") {
        example.error = QStringLiteral("no .EX after the marker");
        return example;
    }
    bool commandSeen = false;
    QList<FileLines> *files = nullptr; // where the lines go: a file's
    QStringList *shown = nullptr;      // or the command's
    for (++i; i < lines.size() && lines[i] != u".EE"; ++i) {
        if (lines[i].startsWith(u".\\\""))
            continue; // a comment
        if (lines[i].startsWith(u'.') || lines[i].startsWith(u'\'')) {
            example.error = QStringLiteral("a request within the example: ") + lines[i];
            return example;
        }
        const QString line = fromRoff(lines[i], &example.error);
        if (!example.error.isEmpty())
            return example;
        if (!line.startsWith(u"$ ")) {
            if (!shown && !files) {
                example.error = QStringLiteral("lines before any command");
                return example;
            }
            (shown ? *shown : files->back().second).append(line);
            continue;
        }
        const QStringList words = commandWords(line.mid(2), &example.error);
        if (!example.error.isEmpty())
            return example;
        if (words.size() == 2 && words[0] == u"cat" && isPlainFileName(words[1])) {
            files = commandSeen ? &example.written : &example.inputs;
            files->append({words[1], {}});
            shown = nullptr;
        } else if (!words.isEmpty() && words[0] == u"tovanic-plan" && !commandSeen) {
            commandSeen = true;
            example.arguments = words.mid(1);
            shown = &example.printed;
            files = nullptr;
        } else {
            example.error = QStringLiteral("a command the test does not run: ") + line;
            return example;
        }
    }
    if (i == lines.size())
        example.error = QStringLiteral("no .EE");
    else if (!commandSeen)
        example.error = QStringLiteral("no tovanic-plan command");
    else if (example.printed.isEmpty() || !example.printed.back().startsWith(u"tovanic-plan: "))
        example.error = QStringLiteral("no summary line after the command");
    else
        example.summary = example.printed.takeLast();
    return example;
}

QList<Example> manualExamples(QString *error) {
    const QStringList lines = fileLines(kManualPage, error);
    static const QRegularExpression exampleMarker(QStringLiteral(R"(^\.\\" example: (\S+)$)"));
    // The summary line of an example shown again elsewhere in the page: the
    // display .RS … .RE after the marker holds that line alone.
    static const QRegularExpression summaryMarker(
        QStringLiteral(R"(^\.\\" summary of example: (\S+)$)"));
    QList<Example> examples;
    QList<std::pair<qsizetype, QString>> summaries; // the marker's line, the example's name
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto match = exampleMarker.match(lines[i]); match.hasMatch())
            examples.append(manualExample(lines, i, match.captured(1)));
        else if (const auto summaryMatch = summaryMarker.match(lines[i]); summaryMatch.hasMatch())
            summaries.append({i, summaryMatch.captured(1)});
    }
    for (const auto &[i, name] : std::as_const(summaries)) {
        Example summary;
        const QString shownName = QStringLiteral("tovanic-plan.1: ") + name;
        bool shown = false;
        for (const Example &example : std::as_const(examples)) {
            if (example.name == shownName) {
                summary = example;
                shown = true;
            }
        }
        summary.name = QStringLiteral("tovanic-plan.1: summary of ") + name;
        summary.place = QStringLiteral("tovanic-plan.1.in:%1").arg(i + 1);
        summary.outputShown = false;
        summary.summary.clear();
        if (!shown)
            summary.error = QStringLiteral("no example of that name");
        else if (!summary.error.isEmpty())
            summary.error = QStringLiteral("its example: ") + summary.error;
        else if (i + 3 >= lines.size() || lines[i + 1] != u".RS" || lines[i + 3] != u".RE")
            summary.error = QStringLiteral("not one line between .RS and .RE after the marker");
        else
            summary.summary = fromRoff(lines[i + 2], &summary.error);
        examples.append(summary);
    }
    return examples;
}

// The fenced code block that starts at or after line i, skipping blank lines
// and prose, which are gathered into prose (joined by spaces, as Markdown
// joins the lines of a paragraph); i is left after the block's closing fence.
QStringList readmeBlock(const QStringList &lines, qsizetype &i, QString *prose, QString *error) {
    for (; i < lines.size() && !lines[i].startsWith(u"```"); ++i)
        *prose += lines[i] + u' ';
    QStringList block;
    for (++i; i < lines.size() && !lines[i].startsWith(u"```"); ++i)
        block.append(lines[i]);
    if (i >= lines.size())
        *error = QStringLiteral("no fenced code block, or one without its end");
    ++i;
    return block;
}

// The one code span of the prose that starts with the text given.
QString readmeSpan(const QString &prose, const QString &start, QString *error) {
    static const QRegularExpression span(QStringLiteral("`([^`]+)`"));
    QStringList found;
    for (auto it = span.globalMatch(prose); it.hasNext();) {
        const QString text = it.next().captured(1);
        if (text.startsWith(start))
            found.append(text);
    }
    if (found.size() != 1)
        *error = QStringLiteral("not one code span that starts with \"%1\" but %2 in: %3")
                     .arg(start)
                     .arg(found.size())
                     .arg(prose);
    return found.value(0);
}

// An example of the README, after its marker: the input file named by the
// marker in a code block; prose with the command as a code span, then the
// block of what it writes (to standard output, or to the file of -o); and
// the paragraph after that block with the summary line as a code span.
Example readmeExample(const QStringList &lines, qsizetype marker, const QString &name) {
    Example example;
    example.name = QStringLiteral("README.md: ") + name;
    example.place = QStringLiteral("README.md:%1").arg(marker + 1);
    if (!isPlainFileName(name)) {
        example.error = QStringLiteral("not a file name: ") + name;
        return example;
    }
    qsizetype i = marker + 1;
    QString ignored, commandProse, summaryProse;
    const QStringList input = readmeBlock(lines, i, &ignored, &example.error);
    const QStringList output = readmeBlock(lines, i, &commandProse, &example.error);
    while (i < lines.size() && lines[i].isEmpty())
        ++i;
    for (; i < lines.size() && !lines[i].isEmpty(); ++i)
        summaryProse += lines[i] + u' ';
    if (!ignored.trimmed().isEmpty())
        example.error = QStringLiteral("prose between the marker and the input: ") + ignored;
    if (!example.error.isEmpty())
        return example;
    const QString command =
        readmeSpan(commandProse, QStringLiteral("tovanic-plan "), &example.error);
    example.summary = readmeSpan(summaryProse, QStringLiteral("tovanic-plan: "), &example.error);
    if (!example.error.isEmpty())
        return example;
    example.arguments = commandWords(command, &example.error).mid(1);
    example.inputs = {{name, input}};
    if (const QString out = outputFile(example.arguments); out.isEmpty())
        example.printed = output;
    else if (isPlainFileName(out))
        example.written = {{out, output}};
    else
        example.error = QStringLiteral("not a file name: ") + out;
    return example;
}

QList<Example> readmeExamples(QString *error) {
    const QStringList lines = fileLines(kReadme, error);
    static const QRegularExpression marker(QStringLiteral(R"(^<!-- example: (\S+) -->$)"));
    QList<Example> examples;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto match = marker.match(lines[i]); match.hasMatch())
            examples.append(readmeExample(lines, i, match.captured(1)));
    }
    return examples;
}

QList<Example> allExamples(QString *error) {
    return manualExamples(error) + readmeExamples(error);
}

} // namespace

// The examples the documents show are all found, under names of their own, so
// that losing a marker cannot leave an example unchecked.
void TestManualExamples::everyDocumentHasItsExamples() {
    QString error;
    const QList<Example> examples = allExamples(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList names;
    for (const Example &example : examples)
        names.append(example.name);
    QCOMPARE(names, QStringList({"tovanic-plan.1: pay.csv", "tovanic-plan.1: pay2019.csv",
                                 "tovanic-plan.1: list.csv", "tovanic-plan.1: april.csv",
                                 "tovanic-plan.1: summary of pay.csv", "README.md: pay.csv",
                                 "README.md: pay2019.csv"}));
}

void TestManualExamples::examplesRunAsShown_data() {
    QTest::addColumn<Example>("example");
    QString error;
    for (const Example &example : allExamples(&error))
        QTest::newRow(qPrintable(example.name)) << example;
}

void TestManualExamples::examplesRunAsShown() {
    QFETCH(Example, example);
    QVERIFY2(example.error.isEmpty(),
             qPrintable(example.place + QStringLiteral(": ") + example.error));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const auto &[name, lines] : std::as_const(example.inputs)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write((lines.join(u'\n') + u'\n').toUtf8()) >= 0);
    }
    const PlanRun run = runPlan(example.arguments, {}, folder.path());
    QCOMPARE(textLines(run.err), QStringList{example.summary});
    QCOMPARE(run.status, 0);
    if (!example.outputShown)
        return;
    QCOMPARE(textLines(run.out), example.printed);
    for (const auto &[name, lines] : std::as_const(example.written)) {
        QFile file(folder.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly),
                 qPrintable(name + QStringLiteral(": ") + file.errorString()));
        QCOMPARE(textLines(file.readAll()), lines);
    }
}

QTEST_GUILESS_MAIN(TestManualExamples)
#include "tst_manual_examples.moc"
