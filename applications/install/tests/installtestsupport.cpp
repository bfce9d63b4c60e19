/*
 * Gives a test a private installer tree, runs the program in it and reads back what it left.
 * InstallerFolder copies the program into a temporary directory, and run() starts it through a
 * TiedProcess and packs exit data, standard error and log into one InstallerRun. The free
 * functions work beside it: they start other programs, put the fake rpm in place and look up
 * install records, packages and written numbers.
 */
#include "installtestsupport.h"

#include "testfiles.h"

#include <QSettings>

#include <csignal>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef FAKE_RPM
#error "FAKE_RPM must name the test's fake package tool"
#endif

// Runs in the child between fork and exec; the death signal asked for here stays in force across
// an ordinary exec.
void TiedProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test ended before prctl took effect, no signal comes: process 1 is then already the
    // parent, and the child leaves at once.
    if (::getppid() == 1)
        ::_exit(127);
}

bool InstallerRun::loggedStart(const QString &prefix) const
{
    for (const QString &line : log) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

QString InstallerRun::describe() const
{
    // Standard error and log go in through one arg call: in two, a "%5" inside standard error
    // would be replaced by the log.
    return QStringLiteral("finished %1, status %2, exit code %3\nstderr:\n%4\nlog:\n%5")
        .arg(finished)
        .arg(int(status))
        .arg(exitCode)
        .arg(QString::fromLocal8Bit(standardError), log.join(QLatin1Char('\n')));
}

InstallerFolder::InstallerFolder(const QString &program)
{
    m_bin = m_dir.filePath(QStringLiteral("bin"));
    makeDir(m_bin);
    m_program = QDir(m_bin).filePath(QFileInfo(program).fileName());
    m_valid = m_dir.isValid() && QFile::copy(program, m_program)
        && QFile::setPermissions(m_program, QFile::permissions(program));
}

bool InstallerFolder::addFile(const QString &source, const QString &folder, const QString &name)
{
    const QString target = QDir(root()).filePath(folder);
    makeDir(target);
    const QString file = QDir(target).filePath(name.isEmpty() ? QFileInfo(source).fileName() : name);
    // QFile::copy does not overwrite, so adding a file again needs the old one gone.
    QFile::remove(file);
    return QFile::copy(source, file);
}

bool InstallerFolder::writeFile(const QString &relativePath, const QByteArray &bytes)
{
    const QString path = QDir(root()).filePath(relativePath);
    makeDir(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

InstallerRun InstallerFolder::run(QStringList arguments, int timeoutMs, const QProcessEnvironment &environment,
                                  const QString &program) const
{
    // A run that ends before it opens its log would otherwise be judged by the previous run's
    // messages.
    QFile::remove(logPath());
    arguments << QStringLiteral("-p") << QStringLiteral("log=%1").arg(logPath());
    TiedProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(root());
    process.start(program.isEmpty() ? m_program : program, arguments);
    InstallerRun result;
    result.finished = process.waitForFinished(timeoutMs);
    // Also taken when the program did not start. finished stays false, so exitedWith() fails
    // whatever status the killed program reports.
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.status = process.exitStatus();
    result.exitCode = process.exitCode();
    result.standardError = process.readAllStandardError();
    result.log = readLog(logPath());
    return result;
}

void InstallerFolder::makeDir(const QString &path)
{
    // mkpath obeys the umask; chmod then gives the last folder exactly 0755, while parents made on
    // the way keep the umask's mode.
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0755);
}

int runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               QByteArray *output, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A timeout, a failed start and a crash all answer -1 and leave output untouched.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

qint64 installRecordTime(const QString &system, const QString &product, const QString &version)
{
    const QString record = QDir(system).filePath(QStringLiteral("Brevicor/%1.conf").arg(product));
    if (!QFileInfo::exists(record))
        return -1;
    // toLongLong answers 0 for a missing or malformed value; number tells that from a stored 0.
    bool number = false;
    const qint64 when = QSettings(record, QSettings::IniFormat)
                            .value(QStringLiteral("%1/Setup/LastInstalled").arg(version))
                            .toString()
                            .toLongLong(&number);
    return number ? when : -1;
}

bool rpmPackageInstalled(const QString &root, const QString &name, const QProcessEnvironment &environment)
{
    return runProgram(QStringLiteral("rpm"),
                      {QStringLiteral("-q"), QStringLiteral("--root"), root, QStringLiteral("--dbpath"),
                       QStringLiteral("/var/lib/rpm"), name},
                      environment)
        == 0;
}

bool installFakeRpm(const QString &bin, const QStringList &behaviour)
{
    const QString tools = QDir(bin).filePath(QStringLiteral("tools"));
    InstallerFolder::makeDir(tools);
    const QString tool = QDir(tools).filePath(QStringLiteral("rpm"));
    QFile::remove(tool);
    if (!QFile::copy(QStringLiteral(FAKE_RPM), tool))
        return false;
    QFile file(QDir(tools).filePath(QStringLiteral("behaviour")));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(behaviour.join(QLatin1Char('\n')).toUtf8() + '\n') > 0;
}

QByteArray inlinePng(const QSize &size, const QColor &color)
{
    return "PNG:" + pngBytes(size, color).toHex();
}

QList<qint64> readIds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QList<qint64>();
    const QByteArray text = file.readAll();
    // The newline marks a finished line: read too early, "1234" could show as "12" and pass for
    // another number.
    if (!text.endsWith('\n'))
        return QList<qint64>();
    QList<qint64> ids;
    for (const QByteArray &word : text.simplified().split(' '))
        ids << word.toLongLong();
    return ids;
}
