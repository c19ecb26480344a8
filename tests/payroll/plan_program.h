/*
 * Starts the program named by TOVANIC_PLAN_PROGRAM, which must be a string literal, feeds it the
 * input and waits for its end, so a test gets both outputs and the exit code as one value.
 */
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

// tovanic-plan run as a process, with its input on standard input.
struct PlanRun {
    // Stays -1 when the program does not start, runs out of time or crashes.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

inline PlanRun runPlan(const QStringList &arguments, const QByteArray &input = {},
                       const QString &workingDirectory = {}) {
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(TOVANIC_PLAN_PROGRAM), arguments);
    PlanRun run;
    if (!process.waitForStarted(10000)) {
        qWarning("tovanic-plan did not start");
        return run;
    }
    process.write(input);
    // Tells the program that its input has ended; one that reads to the end would otherwise wait
    // on.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        qWarning("tovanic-plan did not finish within 60 s");
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}
