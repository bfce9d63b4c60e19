#ifndef WIZARDSUPPORT_H
#define WIZARDSUPPORT_H

// Driving the real installer on a real X server (Xvfb) with xdotool, for the
// end-to-end tests: a private display, a wizard run that presses through the
// pages as a user would, and what that run left behind. The window probe
// (plugins/windowprobeplugin.cpp) beside the program says where the buttons
// are and whether they can be pressed.
#include "installtestsupport.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

#include <poll.h>
#include <xcb/xcb.h>

#ifndef WINDOW_PROBE_PLUGIN
#error "WINDOW_PROBE_PLUGIN must name the window probe, which the driver places beside the program"
#endif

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

// A key (xdotool's names: "Return", "alt+a") sent to window, which gets
// the input focus first, as a user's would: until the window is active,
// keys reach no widget of it. A key that closes the window on its press
// loses its release with the window, and the server, which keeps its state
// from client to client, would hold it down: it is released again without
// a window.
inline void sendKey(const QString &window, const QString &name, const QProcessEnvironment &environment)
{
    runProgram(QStringLiteral("xdotool"),
               {QStringLiteral("windowfocus"), window, QStringLiteral("key"), QStringLiteral("--window"), window, name},
               environment);
    runProgram(QStringLiteral("xdotool"), {QStringLiteral("keyup"), name}, environment);
}

// A private X server for the test. It does not reset when its last client
// leaves: a client that connects while it resets (the next row's window
// manager or installer) is refused the display.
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
                                                 QStringLiteral("-noreset"), QStringLiteral("-screen"),
                                                 QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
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
    TiedProcess m_process;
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

// One snapshot of the window probe: its lines without the "window probe: "
// prefix ("window X,Y WxH", "button NAME on X,Y WxH", ...), and where in the
// log it begins.
struct WindowSnapshot
{
    int line = -1; // the index of its "begin" line; -1: no snapshot
    QStringList lines;

    bool isNull() const { return line < 0; }

    // The rest of the line that starts with prefix; a null string without.
    QString value(const QString &prefix) const
    {
        for (const QString &l : lines) {
            if (l.startsWith(prefix))
                return l.mid(prefix.size());
        }
        return QString();
    }

    // The rectangle that ends the line that starts with prefix, in the
    // toolkit's coordinates on the screen; null without.
    QRect rect(const QString &prefix) const
    {
        static const QRegularExpression pattern(QStringLiteral("(-?\\d+),(-?\\d+) (\\d+)x(\\d+)$"));
        const QRegularExpressionMatch m = pattern.match(value(prefix));
        return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                    m.captured(4).toInt())
                            : QRect();
    }

    // "on" or "off" for a button that is shown ("btnNext", "btnBack",
    // "btnCancel"), a null string for one that is not.
    QString buttonState(const QString &name) const
    {
        return value(QStringLiteral("button %1 ").arg(name)).section(QLatin1Char(' '), 0, 0);
    }
    QRect button(const QString &name) const { return rect(QStringLiteral("button %1 ").arg(name)); }

    // The middle of r in the pixels of the window (the X window "id"): the
    // window's unscaled place on the screen, times its scale.
    QPoint inWindow(const QRect &r) const
    {
        const QPointF middle = QRectF(r).center() - rect(QStringLiteral("client ")).topLeft();
        return (middle * value(QStringLiteral("ratio ")).toDouble()).toPoint();
    }
};

// The last whole snapshot of the window probe in log; the null snapshot
// when there is none.
inline WindowSnapshot lastWindowSnapshot(const QStringList &log)
{
    const QString prefix = QStringLiteral("window probe: ");
    const int end = log.lastIndexOf(QStringLiteral("window probe: end"));
    WindowSnapshot snapshot;
    for (int i = end - 1; i >= 0; --i) {
        if (log.at(i) == QLatin1String("window probe: begin")) {
            snapshot.line = i;
            break;
        }
    }
    for (int i = snapshot.line + 1; snapshot.line >= 0 && i < end; ++i) {
        if (log.at(i).startsWith(prefix))
            snapshot.lines << log.at(i).mid(prefix.size());
    }
    return snapshot;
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

    // Starts the installer, with the window probe beside it, and presses
    // through every page: accepts the licence, presses Next where a page
    // waits for it, and notes whether the install list page went on by
    // itself. Every step waits for the installer to have handled the one
    // before; nothing is pressed twice on one page unless the first press
    // was handled and left it there.
    WizardRun pressThrough()
    {
        WizardRun result;
        QFile::remove(m_folder.logPath());
        const QString probe = QStringLiteral(WINDOW_PROBE_PLUGIN);
        const QString placed = QDir(m_folder.bin()).filePath(QFileInfo(probe).fileName());
        if (!QFileInfo::exists(placed) && !QFile::copy(probe, placed)) {
            QTest::qFail(qPrintable(QStringLiteral("the window probe could not be placed at %1").arg(placed)),
                         __FILE__, __LINE__);
            return result;
        }
        TiedProcess process;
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
        m_pageLine = -1;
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
                m_pageLine = lastPageLine(log);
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
        m_pageLine = -1;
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

    // Waits for the window probe's last snapshot, taken after the page
    // change that the run is on, to satisfy test. The null snapshot when
    // the installer ended or the run's deadline passed, when another page
    // came meanwhile, or, with timedOut set, when timeoutMs passed.
    WindowSnapshot waitForSnapshot(const std::function<bool(const WindowSnapshot &)> &test,
                                   bool *timedOut = nullptr, qint64 timeoutMs = kWizardPatienceMs)
    {
        if (timedOut)
            *timedOut = false;
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const QStringList log = InstallerFolder::readLog(m_folder.logPath());
            if (lastPageLine(log) > m_pageLine)
                return WindowSnapshot();
            const WindowSnapshot snapshot = lastWindowSnapshot(log);
            if (snapshot.line > m_pageLine && test(snapshot))
                return snapshot;
            if (!running())
                return WindowSnapshot();
            if (timer.elapsed() > timeoutMs) {
                if (timedOut)
                    *timedOut = true;
                return WindowSnapshot();
            }
            QTest::qWait(50);
        }
    }

    // How press() waits for its button.
    enum class Button { Enabled, Shown };

    // Clicks the middle of the window's button of that name ("btnNext",
    // "btnBack", "btnCancel") where the window probe saw it, once a
    // snapshot taken after the page change that the run is on shows it, and
    // shows it enabled unless Button::Shown. A button that does not come
    // within kWizardPatienceMs fails the test and ends the run; there is no
    // click once the installer has ended, another page has come or the run
    // is to end (stop()).
    void press(const QString &name, Button wanted = Button::Enabled)
    {
        if (m_stop)
            return;
        auto ready = [&name, wanted](const WindowSnapshot &snapshot) {
            const QString state = snapshot.buttonState(name);
            return !snapshot.button(name).isEmpty()
                && (state == QLatin1String("on") || (wanted == Button::Shown && state == QLatin1String("off")));
        };
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            bool timedOut = false;
            if (waitForSnapshot(ready, &timedOut, kWizardPatienceMs - timer.elapsed()).isNull()) {
                if (timedOut)
                    failPress(name, wanted);
                return;
            }
            // What the window still had to do when the probe looked (a
            // layout, another look) is done once the round trips are back:
            // the last snapshot then has the button where it is now.
            if (!settle())
                return;
            const QStringList log = InstallerFolder::readLog(m_folder.logPath());
            const WindowSnapshot shown = lastWindowSnapshot(log);
            if (lastPageLine(log) > m_pageLine)
                return;
            if (shown.line > m_pageLine && ready(shown)) {
                const QPoint at = shown.inWindow(shown.button(name));
                xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), shown.value(QStringLiteral("id ")),
                         QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                         QStringLiteral("1")});
                return;
            }
        }
    }

    // The buttons of the row at the bottom of the window. (Return presses
    // the default button, Next, but a page's own button that takes the
    // focus may take Return too; Back and Cancel have no key of their own.)
    void pressNext() { press(QStringLiteral("btnNext")); }
    void pressBack() { press(QStringLiteral("btnBack")); }
    void pressCancel() { press(QStringLiteral("btnCancel")); }

    // A click at x, y inside the window.
    void click(int x, int y)
    {
        const QString w = waitForWindow();
        if (w.isEmpty())
            return;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), w, QString::number(x), QString::number(y),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    // A key sent to the window (sendKey).
    void key(const QString &name)
    {
        const QString w = waitForWindow();
        if (!w.isEmpty())
            sendKey(w, name, m_environment);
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

    // Fails the test with what the window probe saw last, and ends the run.
    void failPress(const QString &name, Button wanted)
    {
        const WindowSnapshot last = lastWindowSnapshot(InstallerFolder::readLog(m_folder.logPath()));
        const QString message =
            QStringLiteral("%1 was not %2 within %3 ms; the window probe saw last:\n%4")
                .arg(name, wanted == Button::Enabled ? QStringLiteral("shown enabled") : QStringLiteral("shown"))
                .arg(kWizardPatienceMs)
                .arg(last.line > m_pageLine ? last.lines.join(QLatin1Char('\n'))
                                            : QStringLiteral("nothing since the page changed"));
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        m_stop = true;
    }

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

    // The index of the last log line "next page: ..."; -1 if none.
    static int lastPageLine(const QStringList &log)
    {
        for (int i = log.size() - 1; i >= 0; --i) {
            if (log.at(i).startsWith(QLatin1String("next page: ")))
                return i;
        }
        return -1;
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
    int m_pageLine = -1; // the log line of the page change the run is on
};

#endif // WIZARDSUPPORT_H
