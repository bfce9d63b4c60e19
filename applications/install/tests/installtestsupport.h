#ifndef INSTALLTESTSUPPORT_H
#define INSTALLTESTSUPPORT_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logcapture.h"

// How long the tests wait for anything the installer does (a start, an
// end, a window, a page): generous, so that a slow, busy machine makes a
// test take longer, never fail.
const int kWizardPatienceMs = 120000;

// A program the test starts that ends with the test: a test that its time
// limit kills would otherwise leave its X server, window manager and
// installer running, to load the machine under the tests that follow.
class TiedProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == 1)
            ::_exit(127);
    }
};

// What one run of the installer left behind.
struct InstallerRun
{
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QByteArray standardError;
    // The debug log's messages, without their time stamps.
    QStringList log;

    bool exitedWith(int code) const { return finished && status == QProcess::NormalExit && exitCode == code; }
    bool logged(const QString &message) const { return log.contains(message); }
    bool loggedStart(const QString &prefix) const
    {
        for (const QString &line : log) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    }
    QString describe() const
    {
        return QStringLiteral("finished %1, status %2, exit code %3\nstderr:\n%4\nlog:\n%5")
            .arg(finished)
            .arg(int(status))
            .arg(exitCode)
            .arg(QString::fromLocal8Bit(standardError), log.join(QLatin1Char('\n')));
    }
};

// A private copy of the installer in "<root>/bin", as it is shipped: the
// program's own directory, its "resources" folder and the library folders
// beside it belong to the test alone. Run as root, plug-in discovery
// trusts only folders that nobody else can write, so they get mode 0755.
class InstallerFolder
{
public:
    explicit InstallerFolder(const QString &program)
    {
        m_bin = m_dir.filePath(QStringLiteral("bin"));
        makeDir(m_bin);
        m_program = QDir(m_bin).filePath(QFileInfo(program).fileName());
        m_valid = m_dir.isValid() && QFile::copy(program, m_program)
            && QFile::setPermissions(m_program, QFile::permissions(program));
    }

    bool isValid() const { return m_valid; }
    QString root() const { return m_dir.path(); }
    QString bin() const { return m_bin; }
    QString program() const { return m_program; }
    QString logPath() const { return m_dir.filePath(QStringLiteral("log.txt")); }

    // Copies source into the folder relative to root, which is made.
    bool addFile(const QString &source, const QString &folder, const QString &name = QString())
    {
        const QString target = QDir(root()).filePath(folder);
        makeDir(target);
        const QString file = QDir(target).filePath(name.isEmpty() ? QFileInfo(source).fileName() : name);
        QFile::remove(file);
        return QFile::copy(source, file);
    }

    bool writeFile(const QString &relativePath, const QByteArray &bytes)
    {
        const QString path = QDir(root()).filePath(relativePath);
        makeDir(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    // Runs the program (or the file that starts it) with the log option
    // added and reads the log.
    InstallerRun run(QStringList arguments, int timeoutMs = kWizardPatienceMs,
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                     const QString &program = QString()) const
    {
        QFile::remove(logPath());
        arguments << QStringLiteral("-p") << QStringLiteral("log=%1").arg(logPath());
        TiedProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(root());
        process.start(program.isEmpty() ? m_program : program, arguments);
        InstallerRun result;
        result.finished = process.waitForFinished(timeoutMs);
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

    static QStringList readLog(const QString &path) { return readLogMessages(path); }

    static void makeDir(const QString &path)
    {
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 0755);
    }

private:
    QTemporaryDir m_dir;
    QString m_bin;
    QString m_program;
    bool m_valid = false;
};

#endif // INSTALLTESTSUPPORT_H
