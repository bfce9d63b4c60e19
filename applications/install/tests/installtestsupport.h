#ifndef INSTALLTESTSUPPORT_H
#define INSTALLTESTSUPPORT_H

// What the installer's tests share (the library installtestsupport): a
// private copy of the installer and its runs, programs the tests start,
// and what a run leaves behind (the install record, the packages in a
// private rpm root).
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Kept for the tests that include this header for them.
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
    void setupChildProcess() override;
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
    bool loggedStart(const QString &prefix) const;
    QString describe() const;
};

// A private copy of the installer in "<root>/bin", as it is shipped: the
// program's own directory, its "resources" folder and the library folders
// beside it belong to the test alone. Run as root, plug-in discovery
// trusts only folders that nobody else can write, so they get mode 0755.
class InstallerFolder
{
public:
    explicit InstallerFolder(const QString &program);

    bool isValid() const { return m_valid; }
    QString root() const { return m_dir.path(); }
    QString bin() const { return m_bin; }
    QString program() const { return m_program; }
    QString logPath() const { return m_dir.filePath(QStringLiteral("log.txt")); }

    // Copies source into the folder relative to root, which is made.
    bool addFile(const QString &source, const QString &folder, const QString &name = QString());
    bool writeFile(const QString &relativePath, const QByteArray &bytes);

    // Runs the program (or the file that starts it) with the log option
    // added and reads the log.
    InstallerRun run(QStringList arguments, int timeoutMs = kWizardPatienceMs,
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                     const QString &program = QString()) const;

    static QStringList readLog(const QString &path) { return readLogMessages(path); }

    static void makeDir(const QString &path);

private:
    QTemporaryDir m_dir;
    QString m_bin;
    QString m_program;
    bool m_valid = false;
};

// Runs a program to its end; its exit code, -1 when it did not end well.
int runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               QByteArray *output = nullptr, int timeoutMs = kWizardPatienceMs);

// The time of the install record of product and version in the system
// settings folder system; -1 when there is none.
qint64 installRecordTime(const QString &system, const QString &product = QStringLiteral("Gadget"),
                         const QString &version = QStringLiteral("2.0"));

// Whether rpm's database in the private root holds the package name.
bool rpmPackageInstalled(const QString &root, const QString &name, const QProcessEnvironment &environment);

// The test's fake package tool (plugins/setup/tests/fakerpm.cpp) at
// BIN/tools/rpm, playing behaviour (its lines go to BIN/tools/behaviour).
bool installFakeRpm(const QString &bin, const QStringList &behaviour);

// A picture in one colour as setup.xml's "sidebar" element carries it:
// "PNG:" and the PNG file's bytes in hex.
QByteArray inlinePng(const QSize &size, const QColor &color = Qt::magenta);

// The numbers of the line a program wrote to path (its process ids, say);
// empty until the whole line is there.
QList<qint64> readIds(const QString &path);

#endif // INSTALLTESTSUPPORT_H
