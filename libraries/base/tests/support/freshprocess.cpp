#include "freshprocess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

const char kFreshProcessVariable[] = "KIV_TEST_FRESH_PROCESS";

} // namespace

bool isFreshTestProcess()
{
    return qEnvironmentVariableIsSet(kFreshProcessVariable);
}

bool runTestInFreshProcess(const QString &function, QString *output, const QStringList &launcher)
{
    QStringList arguments = launcher;
    arguments << QCoreApplication::applicationFilePath() << function;
    const QString program = arguments.takeFirst();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kFreshProcessVariable), function);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The test's own time limit covers a process that hangs.
    const bool finished = process.waitForFinished(-1);
    if (output) {
        *output = QString::fromLocal8Bit(process.readAll());
        if (!finished)
            output->append(QStringLiteral("%1 did not run: %2").arg(program, process.errorString()));
    }
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
