#ifndef WIZARDSUPPORT_H
#define WIZARDSUPPORT_H

// Driving the real installer on a real X server (Xvfb) with xdotool, for the
// end-to-end tests: a private display, a wizard run that presses through the
// pages as a user would, and what that run left behind.
#include "installtestsupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include <poll.h>
#include <xcb/xcb.h>

// Runs a program to its end; its exit code, -1 when it did not end well.
inline int runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      QByteArray *output = nullptr, int timeoutMs = kWizardPatienceMs)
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
            if (!m_process.waitForFinished(kWizardPatienceMs))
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
        if (!m_process.waitForStarted(kWizardPatienceMs))
            return QString();
        QByteArray number;
        QElapsedTimer timer;
        timer.start();
        while (!number.contains('\n') && timer.elapsed() < kWizardPatienceMs
               && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            number += m_process.readAllStandardOutput();
        }
        return number.contains('\n') ? QStringLiteral(":%1").arg(QString::fromLatin1(number.trimmed())) : QString();
    }

private:
    QProcess m_process;
};

// A connection of the test's own to the X server, for round trips through
// a client's event queue: the window manager's ping (_NET_WM_PING) sent to
// a window of the client comes back on the root window once the client's
// event loop has read every event sent to that window before it.
class XRoundTrip
{
public:
    explicit XRoundTrip(const QString &display)
    {
        int screenNumber = 0;
        m_connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return;
        m_root = screens.data->root;
        // The answer goes to those who watch the root's structure.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        m_valid = m_protocols && m_ping;
    }
    ~XRoundTrip() { xcb_disconnect(m_connection); }
    XRoundTrip(const XRoundTrip &) = delete;
    XRoundTrip &operator=(const XRoundTrip &) = delete;

    // Whether the window exists and is on the screen.
    bool viewable(uint32_t window)
    {
        if (!m_valid)
            return false;
        xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
        return shown;
    }

    // False when no answer came before the deadline, or the window left
    // the screen meanwhile.
    bool ping(uint32_t window, int timeoutMs)
    {
        if (!m_valid)
            return false;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_protocols;
        message.data.data32[0] = m_ping;
        message.data.data32[1] = ++m_serial; // in place of the time stamp
        message.data.data32[2] = window;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        xcb_flush(m_connection);
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                bool answer = false;
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *reply = reinterpret_cast<const xcb_client_message_event_t *>(event);
                    answer = reply->window == m_root && reply->data.data32[0] == m_ping
                        && reply->data.data32[1] == m_serial;
                }
                free(event);
                if (answer)
                    return true;
            }
            const qint64 left = timeoutMs - timer.elapsed();
            if (left <= 0 || xcb_connection_has_error(m_connection) || !viewable(window))
                return false;
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&descriptor, 1, int(qMin<qint64>(left, 200)));
        }
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_ping = 0;
    uint32_t m_serial = 0;
    bool m_valid = false;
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
    bool stopped = false; // a page handler ended the run (Wizard::stop)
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
    // The deadline of the whole run; a generous one by default.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // The working directory of the installer; the folder's root by default.
    void setWorkingDirectory(const QString &path) { m_workingDirectory = path; }
    // Presses nothing once this many pages were shown (0: no limit); the
    // run then waits for the installer to end or the time-out.
    void setPageLimit(int pages) { m_pageLimit = pages; }
    // The running installer's process id; 0 when none runs.
    qint64 processId() const { return m_pid; }
    // Called from a page handler: ends the run once the handler returns,
    // and the installer with it.
    void stop() { m_stop = true; }

    // Starts the installer and presses through every page: accepts the
    // licence, presses Next where a page waits for it, and notes whether
    // the install list page went on by itself. Every step waits for the
    // installer to have handled the one before; nothing is pressed twice
    // on one page unless the first press was handled and left it there.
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
        if (!process.waitForStarted(kWizardPatienceMs))
            return result;
        m_process = &process;
        m_pid = process.processId();
        m_window.clear();
        m_stop = false;
        m_deadline.start();

        // Paces the presses on a page that stays; each waits for the one
        // before to be handled anyway.
        QElapsedTimer quiet;
        quiet.start();
        while (running() && !m_stop) {
            process.waitForFinished(50);
            QStringList log = InstallerFolder::readLog(m_folder.logPath());
            const QStringList pages = shownPages(log);
            if (pages.size() > result.pages.size()) {
                result.pages = pages;
                if (pressing(result))
                    act(pages.last(), log);
                quiet.restart();
                continue;
            }
            if (!pressing(result) || quiet.elapsed() < 1000 || result.pages.isEmpty())
                continue;
            quiet.restart();
            // Whatever was pressed last has been handled once the round
            // trips are back: a page that is still shown waits for Next.
            if (!settle())
                continue;
            log = InstallerFolder::readLog(m_folder.logPath());
            if (shownPages(log).size() > result.pages.size())
                continue;
            const QString page = result.pages.last();
            // The unpack page goes on by itself or cannot go on; the list
            // page counts as staying only once its run has ended.
            if (page == QLatin1String("StpUnpackPage"))
                continue;
            if (page == QLatin1String("StpListPage")) {
                if (!runEnded(log))
                    continue;
                result.listPageStayed = true;
            }
            pressNext();
        }
        result.stopped = m_stop && process.state() != QProcess::NotRunning;
        result.timedOut = !result.stopped && process.state() != QProcess::NotRunning;
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        result.installer.finished = !result.timedOut && !result.stopped;
        result.installer.status = process.exitStatus();
        result.installer.exitCode = process.exitCode();
        result.installer.standardError = process.readAllStandardError();
        result.installer.log = InstallerFolder::readLog(m_folder.logPath());
        m_process = nullptr;
        m_pid = 0;
        m_window.clear();
        return result;
    }

    // The installer's visible top-level window, found by its process; found
    // again once the one found before has left the screen.
    QString window()
    {
        if (!m_window.isEmpty() && !roundTrip().viewable(m_window.toUInt()))
            m_window.clear();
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

    // The window once it is on the screen; empty when the installer ended
    // or the run's deadline passed first.
    QString waitForWindow()
    {
        while (window().isEmpty() && running())
            QTest::qWait(50);
        return window();
    }

    // Waits until the installer has handled everything sent to its window
    // so far, and what that posted in turn (a page change's new layout, the
    // window's new size). False when the window is gone or does not answer.
    bool settle()
    {
        // One round trip shows the events read, the next ones that the
        // event loop came round again.
        for (int i = 0; i < 3;) {
            const QString w = waitForWindow();
            if (w.isEmpty())
                return false;
            if (roundTrip().ping(w.toUInt(), int(qMin<qint64>(kWizardPatienceMs, remaining()))))
                ++i;
            else if (roundTrip().viewable(w.toUInt()))
                return false;
        }
        return true;
    }

    // Waits for a condition, polling it, until it holds, the installer has
    // ended or the run's deadline has passed; answers the condition.
    bool waitFor(const std::function<bool()> &condition)
    {
        while (!condition()) {
            if (!running())
                return condition();
            QTest::qWait(50);
        }
        return true;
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

    // Next is the rightmost button at the bottom of the window. (Return
    // presses the default button, but a page's own button that takes the
    // focus may take Return too.)
    void pressNext()
    {
        waitForWindow();
        const QSize size = windowSize();
        if (!size.isEmpty())
            click(size.width() - 58, size.height() - 22);
    }

    // A click at x, y inside the window.
    void click(int x, int y)
    {
        const QString w = waitForWindow();
        if (w.isEmpty())
            return;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), w, QString::number(x), QString::number(y),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    // A key (xdotool's names: "Return", "alt+a") sent to the window, which
    // gets the input focus first, as a user's would: until the window is
    // active, keys reach no widget of it.
    void key(const QString &name)
    {
        const QString w = waitForWindow();
        if (!w.isEmpty())
            xdotool({QStringLiteral("windowfocus"), w, QStringLiteral("key"), QStringLiteral("--window"), w, name});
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

    qint64 remaining() const { return m_timeoutMs - m_deadline.elapsed(); }
    XRoundTrip &roundTrip()
    {
        if (!m_roundTrip)
            m_roundTrip.reset(new XRoundTrip(m_environment.value(QStringLiteral("DISPLAY"))));
        return *m_roundTrip;
    }
    bool running() const
    {
        return m_process && m_process->state() != QProcess::NotRunning && remaining() > 0;
    }

    static QStringList shownPages(const QStringList &log)
    {
        QStringList pages;
        for (const QString &line : log) {
            if (line.startsWith(QLatin1String("next page: ")))
                pages << line.mid(11);
        }
        return pages;
    }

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
        // The page is shown and laid out before anything is pressed.
        if (!settle())
            return;
        if (m_handler && m_handler(*this, page, log))
            return;
        if (page == QLatin1String("StpUnpackPage") || page == QLatin1String("StpListPage"))
            return; // they move on by themselves, or stay
        if (page == QLatin1String("StpAgreementPage")) {
            key(QStringLiteral("alt+a"));
            settle();
        }
        pressNext();
    }

    const InstallerFolder &m_folder;
    QProcessEnvironment m_environment;
    QStringList m_arguments;
    PageHandler m_handler;
    QString m_workingDirectory;
    int m_timeoutMs = 4 * 60 * 1000;
    int m_pageLimit = 0;
    bool m_stop = false;
    QProcess *m_process = nullptr;
    QElapsedTimer m_deadline;
    std::shared_ptr<XRoundTrip> m_roundTrip;
    qint64 m_pid = 0;
    QString m_window;
};

// The button row at the bottom of the window: Cancel is its leftmost
// button, below the left edge of the page, right of the sidebar; Back is
// left of Next, the rightmost. Neither has a key of its own.
inline void pressCancel(Wizard &wizard)
{
    wizard.waitForWindow();
    const QSize size = wizard.windowSize();
    if (!size.isEmpty())
        wizard.click(218, size.height() - 22);
}

inline void pressBack(Wizard &wizard)
{
    wizard.waitForWindow();
    const QSize size = wizard.windowSize();
    if (!size.isEmpty())
        wizard.click(size.width() - 144, size.height() - 22);
}

#endif // WIZARDSUPPORT_H
