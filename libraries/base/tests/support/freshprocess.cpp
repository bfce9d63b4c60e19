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
    // Through the script that CTest runs every test with: the new process
    // gets settings folders and a TMPDIR of its own too.
    const QString program = QStringLiteral(KIV_TEST_ENV_SCRIPT);
    const QStringList arguments = QStringList(launcher) << QCoreApplication::applicationFilePath() << function;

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
