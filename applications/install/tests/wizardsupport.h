#ifndef WIZARDSUPPORT_H
#define WIZARDSUPPORT_H

// Driving the real installer on a real X server (Xvfb) with xdotool, for the
// end-to-end tests: a private display, a wizard run that presses through the
// pages as a user would, and what that run left behind.
#include "installtestsupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <functional>

// Runs a program to its end; its exit code, -1 when it did not end well.
inline int runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      QByteArray *output = nullptr, int timeoutMs = 30000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

// A private X server for the test.
class XServer
{
public:
    ~XServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The display name, once the server answers; empty when it did not start.
    QString start()
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                 QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp")});
        if (!m_process.waitForStarted(5000))
            return QString();
        QByteArray number;
        QElapsedTimer timer;
        timer.start();
        while (!number.contains('\n') && timer.elapsed() < 10000) {
            m_process.waitForReadyRead(200);
            number += m_process.readAllStandardOutput();
        }
        return number.contains('\n') ? QStringLiteral(":%1").arg(QString::fromLatin1(number.trimmed())) : QString();
    }

private:
    QProcess m_process;
};

// Base of the end-to-end test classes: they run as the super-user only, on
// a private X server that lives as long as the test object.
class WizardTestCase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("the installer runs as the super-user");
        m_display = m_server.start();
        QVERIFY2(!m_display.isEmpty(), "Xvfb did not start");
    }

private:
    XServer m_server;

protected:
    // The display name of the test's X server.
    QString m_display;
};

// The environment of a wizard run on display: the xcb platform, the
// system-wide settings store (where the install record goes) in system, and
// the sanitizer options that libxkbcommon-x11 needs.
inline QProcessEnvironment wizardEnvironment(const QString &display, const QString &system)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), system);
    // libxkbcommon-x11 hands strndup a buffer without a terminator, which
    // the strict string checks take for an overflow.
    QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty()) {
        sanitizer.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
    }
    return environment;
}

// What the wizard did on one run.
struct WizardRun
{
    QStringList pages; // from the log lines "next page: ..."
    bool listPageStayed = false;
    bool timedOut = false;
    InstallerRun installer;

    // The values of the log lines "... setting string NAME = VALUE persistent"
    // (or "transient"), in order.
    QStringList strings(const QString &name) const
    {
        const QString marker = QStringLiteral("setting string %1 = ").arg(name);
        QStringList values;
        for (const QString &line : installer.log) {
            const int at = line.indexOf(marker);
            if (at < 0)
                continue;
            QString value = line.mid(at + marker.size());
            for (const QLatin1String suffix : {QLatin1String(" persistent"), QLatin1String(" transient")}) {
                if (value.endsWith(suffix)) {
                    value.chop(suffix.size());
                    break;
                }
            }
            values << value;
        }
        return values;
    }
};

class Wizard
{
public:
    // Called when a page is shown (after the window settled), with the page
    // name and the log so far; answers true when it handled the page itself,
    // false to have Next pressed as for any other page.
    using PageHandler = std::function<bool(Wizard &wizard, const QString &page, const QStringList &log)>;

    Wizard(const InstallerFolder &folder, const QProcessEnvironment &environment)
        : m_folder(folder), m_environment(environment)
    {
    }

    void setArguments(const QStringList &arguments) { m_arguments = arguments; }
    void setPageHandler(const PageHandler &handler) { m_handler = handler; }
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // The working directory of the installer; the folder's root by default.
    void setWorkingDirectory(const QString &path) { m_workingDirectory = path; }
    // Presses nothing once this many pages were shown (0: no limit); the
    // run then waits for the installer to end or the time-out.
    void setPageLimit(int pages) { m_pageLimit = pages; }
    // The running installer's process id; 0 when none runs.
    qint64 processId() const { return m_pid; }

    // Starts the installer and presses through every page: accepts the
    // licence, presses Next where a page waits for it, and notes whether
    // the install list page went on by itself.
    WizardRun pressThrough()
    {
        WizardRun result;
        QFile::remove(m_folder.logPath());
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(m_workingDirectory.isEmpty() ? m_folder.root() : m_workingDirectory);
        process.start(m_folder.program(),
                      QStringList(m_arguments) << QStringLiteral("-p")
                                               << QStringLiteral("log=%1").arg(m_folder.logPath()));
        if (!process.waitForStarted(10000))
            return result;
        m_pid = process.processId();
        m_window.clear();

        QElapsedTimer timer;
        timer.start();
        QElapsedTimer idle;
        idle.start();
        while (process.state() != QProcess::NotRunning && timer.elapsed() < m_timeoutMs) {
            process.waitForFinished(50);
            const QStringList log = InstallerFolder::readLog(m_folder.logPath());
            QStringList pages;
            for (const QString &line : log) {
                if (line.startsWith(QLatin1String("next page: ")))
                    pages << line.mid(11);
            }
            if (pages.size() > result.pages.size()) {
                result.pages = pages;
                idle.restart();
                if (pressing(result))
                    act(pages.last(), log);
            } else if (idle.elapsed() > 1500) {
                // A page that stays waits for Next; the list page counts as
                // staying only once its run has ended (a slow run keeps Next
                // disabled meanwhile).
                if (result.pages.value(result.pages.size() - 1) == QLatin1String("StpListPage") && runEnded(log))
                    result.listPageStayed = true;
                idle.restart();
                if (pressing(result))
                    pressNext();
            }
        }
        result.timedOut = process.state() != QProcess::NotRunning;
        if (result.timedOut) {
            process.kill();
            process.waitForFinished();
        }
        result.installer.finished = !result.timedOut;
        result.installer.status = process.exitStatus();
        result.installer.exitCode = process.exitCode();
        result.installer.standardError = process.readAllStandardError();
        result.installer.log = InstallerFolder::readLog(m_folder.logPath());
        m_pid = 0;
        m_window.clear();
        return result;
    }

    // The installer's visible top-level window, found by its process.
    QString window()
    {
        if (!m_window.isEmpty() || m_pid <= 0)
            return m_window;
        QByteArray output;
        runProgram(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(m_pid), QStringLiteral("--name"), QStringLiteral(".")},
                   m_environment, &output);
        m_window = QString::fromLatin1(output.trimmed().split('\n').value(0).trimmed());
        return m_window;
    }

    // The window's size, from xdotool.
    QSize windowSize()
    {
        const QString w = window();
        if (w.isEmpty())
            return QSize();
        QByteArray geometry;
        runProgram(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), w},
                   m_environment, &geometry);
        int width = 0;
        int height = 0;
        for (const QByteArray &line : geometry.split('\n')) {
            if (line.startsWith("WIDTH="))
                width = line.mid(6).toInt();
            else if (line.startsWith("HEIGHT="))
                height = line.mid(7).toInt();
        }
        return QSize(width, height);
    }

    // Next is the rightmost button at the bottom of the window.
    void pressNext()
    {
        const QSize size = windowSize();
        if (size.isEmpty())
            return;
        click(size.width() - 58, size.height() - 22);
    }

    // A click at x, y inside the window.
    void click(int x, int y)
    {
        const QString w = window();
        if (w.isEmpty())
            return;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), w, QString::number(x), QString::number(y),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    // A key (xdotool's names: "Return", "alt+a") sent to the window.
    void key(const QString &name)
    {
        const QString w = window();
        if (!w.isEmpty())
            xdotool({QStringLiteral("key"), QStringLiteral("--window"), w, name});
    }

    // A screenshot of the window (ImageMagick's import); false without one.
    bool screenshot(const QString &path)
    {
        const QString w = window();
        return !w.isEmpty()
            && runProgram(QStringLiteral("import"), {QStringLiteral("-window"), w, path}, m_environment) == 0;
    }

    void xdotool(const QStringList &arguments) { runProgram(QStringLiteral("xdotool"), arguments, m_environment); }

private:
    bool pressing(const WizardRun &run) const { return m_pageLimit == 0 || run.pages.size() < m_pageLimit; }

    static bool runEnded(const QStringList &log)
    {
        for (const QString &line : log) {
            if (line.startsWith(QLatin1String("ListPage setting install success: ")))
                return true;
        }
        return false;
    }

    void act(const QString &page, const QStringList &log)
    {
        // The page is shown; let the window settle before pressing.
        QTest::qWait(200);
        if (m_handler && m_handler(*this, page, log))
            return;
        if (page == QLatin1String("StpUnpackPage") || page == QLatin1String("StpListPage"))
            return; // they move on by themselves, or stay
        if (page == QLatin1String("StpAgreementPage")) {
            key(QStringLiteral("alt+a"));
            QTest::qWait(200);
        }
        pressNext();
    }

    const InstallerFolder &m_folder;
    QProcessEnvironment m_environment;
    QStringList m_arguments;
    PageHandler m_handler;
    QString m_workingDirectory;
    int m_timeoutMs = 60000;
    int m_pageLimit = 0;
    qint64 m_pid = 0;
    QString m_window;
};

// Cancel is the leftmost button at the bottom of the window, below the
// left edge of the page, right of the sidebar.
inline void pressCancel(Wizard &wizard)
{
    const QSize size = wizard.windowSize();
    if (!size.isEmpty())
        wizard.click(218, size.height() - 22);
}

#endif // WIZARDSUPPORT_H
