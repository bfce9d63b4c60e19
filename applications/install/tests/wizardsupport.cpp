/*
 * Runs the installer on a virtual X server and presses through its pages, learning what is on the
 * screen from the log. Wizard::pressThrough() starts the process, rereads the log in a loop and
 * hands a newly shown page to act(), which settles the window, offers the page to the handler and
 * otherwise presses Next. press() takes a button's place from the last window snapshot, settle()
 * learns through XRoundTrip that the client has read its events, and clicks go out through
 * xdotool. Page changes and snapshots are both known by their index in the log, so comparing with
 * m_pageLine tells whether a snapshot belongs to the current page. The X server has to be up
 * before a run starts.
 */
#include "wizardsupport.h"

#include <poll.h>

#ifndef WINDOW_PROBE_PLUGIN
#error "WINDOW_PROBE_PLUGIN must name the window probe, which the driver places beside the program"
#endif

void sendKey(const QString &window, const QString &name, const QProcessEnvironment &environment)
{
    // Focus and key go in one xdotool call, which works through its commands in order, so the
    // window has been given the focus before the key is sent.
    runProgram(QStringLiteral("xdotool"),
               {QStringLiteral("windowfocus"), window, QStringLiteral("key"), QStringLiteral("--window"), window, name},
               environment);
    runProgram(QStringLiteral("xdotool"), {QStringLiteral("keyup"), name}, environment);
}

XServer::~XServer()
{
    // Asks the server to end first and kills it only after kWizardPatienceMs. The last wait
    // collects the killed process and returns at once when the process has already ended.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(kWizardPatienceMs))
            m_process.kill();
        m_process.waitForFinished();
    }
}

// Lets Xvfb choose a free display number and read it from its standard output: "-displayfd 1"
// makes the server write the number and a newline there once it accepts clients. An output of
// "99\n" becomes ":99".
QString XServer::start(const QSize &screen)
{
    // Standard output must hold nothing but the number, so the error output is kept apart and
    // dropped.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                             QStringLiteral("-noreset"), QStringLiteral("-screen"),
                                             QStringLiteral("0"),
                                             QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_process.waitForStarted(kWizardPatienceMs))
        return QString();
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    // The number may arrive in pieces: a "1" may be the start of "12\n", so only the newline shows
    // that it is whole. The loop also ends when the server dies, for instance because it could not
    // open a display.
    while (!number.contains('\n') && timer.elapsed() < kWizardPatienceMs
           && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        number += m_process.readAllStandardOutput();
    }
    return number.contains('\n') ? QStringLiteral(":%1").arg(QString::fromLatin1(number.trimmed())) : QString();
}

// Any early return leaves m_valid false, and viewable() and ping() then answer false without
// touching the connection.
XRoundTrip::XRoundTrip(const QString &display)
{
    int screenNumber = 0;
    m_connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    // xcb_connect() gives the number of the screen that the display name asks for; the roots come
    // as a list that has to be stepped through to reach it.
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
    // atom() answers 0 on failure, so both atoms must be non-zero before a ping can be put
    // together or recognised.
    m_valid = m_protocols && m_ping;
}

bool XRoundTrip::viewable(uint32_t window)
{
    if (!m_valid)
        return false;
    // The reply is null for an id that no window has, which counts as not viewable.
    // XCB_MAP_STATE_VIEWABLE also requires every ancestor to be mapped, so a window inside a
    // hidden frame does not pass.
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
    const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return shown;
}

// Sends the ping and then alternates between draining the event queue and a short sleep on the
// socket, until the matching answer comes, the time is up, the connection breaks or the window
// stops being viewable.
bool XRoundTrip::ping(uint32_t window, int timeoutMs)
{
    if (!m_valid)
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_protocols;
    message.data.data32[0] = m_ping;
    // A new number for each ping tells a late answer from the current one: if ping 4 timed out and
    // its answer arrives during ping 5, the 4 does not match m_serial and is passed over.
    message.data.data32[1] = ++m_serial; // in place of the time stamp
    message.data.data32[2] = window;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client has selected.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    // xcb buffers requests; without the flush the wait below could begin before the ping has left.
    xcb_flush(m_connection);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            bool answer = false;
            // The top bit of response_type marks events made by SendEvent, as the answer is; it
            // has to be masked off before the type is compared.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *reply = reinterpret_cast<const xcb_client_message_event_t *>(event);
                // The client returns the message with the window field changed to the root, which
                // sets the answer apart from the message as it was sent.
                answer = reply->window == m_root && reply->data.data32[0] == m_ping
                    && reply->data.data32[1] == m_serial;
            }
            free(event);
            if (answer)
                return true;
        }
        const qint64 left = timeoutMs - timer.elapsed();
        // Checked after the queue has been drained, so an answer that has already arrived still
        // counts when the time is just up.
        if (left <= 0 || xcb_connection_has_error(m_connection) || !viewable(window))
            return false;
        // viewable() reads from the same connection and may have moved the answer into xcb's own
        // queue, where poll() on the descriptor does not see it. The limit of 200 ms brings the
        // loop back to that queue soon.
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(qMin<qint64>(left, 200)));
    }
}

XRoundTrip::~XRoundTrip()
{
    // xcb_connect() returns an object even when it fails, and that object has to be released here
    // too.
    xcb_disconnect(m_connection);
}

xcb_atom_t XRoundTrip::atom(const char *name)
{
    // The 0 is only_if_exists: the atom is created when nobody has used the name yet, so the
    // result does not depend on a window manager having run before.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}

void WizardTestCase::initTestCase()
{
    // A skip in initTestCase() skips all test functions of the class, and no X server is started
    // for them.
    if (::geteuid() != 0)
        QSKIP("the installer runs as the super-user");
    m_display = m_server.start();
    QVERIFY2(!m_display.isEmpty(), "Xvfb did not start");
}

QProcessEnvironment wizardEnvironment(const QString &display, const QString &system)
{
    // Starts from the test's own environment, so PATH and the like stay as they are; the entries
    // below replace what was there. XDG_CONFIG_DIRS is replaced and not extended, which keeps the
    // machine's own settings directories out of the run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), system);
    // libxkbcommon-x11 hands strndup a buffer without a terminator, which
    // the strict string checks take for an overflow.
    QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Without ASAN_OPTIONS nothing is added. Otherwise just this one option is switched and the
    // others in the string stay.
    if (!sanitizer.isEmpty()) {
        sanitizer.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
    }
    return environment;
}

QString WindowSnapshot::value(const QString &prefix) const
{
    // The first matching line wins, and prefix is compared as plain text: callers end it with a
    // space so that "id " does not match a longer word.
    for (const QString &l : lines) {
        if (l.startsWith(prefix))
            return l.mid(prefix.size());
    }
    return QString();
}

QRect WindowSnapshot::rect(const QString &prefix) const
{
    // Anchored at the end only, so words before the numbers do not matter: for "button btnNext on
    // 500,400 80x30" the value is "on 500,400 80x30" and the result is 80 by 30 at 500,400. The
    // position may be negative, the size may not.
    static const QRegularExpression pattern(QStringLiteral("(-?\\d+),(-?\\d+) (\\d+)x(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(value(prefix));
    return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                m.captured(4).toInt())
                        : QRect();
}

QString WindowSnapshot::buttonState(const QString &name) const
{
    // The state is the first word after the name: "on 500,400 80x30" gives "on".
    return value(QStringLiteral("button %1 ").arg(name)).section(QLatin1Char(' '), 0, 0);
}

QPoint WindowSnapshot::inWindow(const QRect &r) const
{
    // With the client area at 100,50, a ratio of 2 and a button of 80x30 at 500,400, the middle is
    // 540,415, which is 440,365 inside the window and 880,730 in its pixels. QRectF keeps halves
    // that QRect::center() would round away before the scaling.
    const QPointF middle = QRectF(r).center() - rect(QStringLiteral("client ")).topLeft();
    return (middle * value(QStringLiteral("ratio ")).toDouble()).toPoint();
}

QByteArray gadgetSetupXml(const QString &body)
{
    // body is inserted as it stands, so it must be well-formed XML with its special characters
    // already escaped.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup><product>Gadget</product>"
                          "<version>2.0</version>%1</setup>\n")
        .arg(body)
        .toUtf8();
}

QString lastMessageView(const QStringList &log)
{
    const QString prefix = QStringLiteral("page probe: view messageView: ");
    QString shown;
    for (const QString &line : log) {
        if (line.startsWith(prefix))
            shown = line.mid(prefix.size());
    }
    return shown;
}

QStringList shownMessages(const QStringList &log)
{
    // A view takes up one log line, in which its line breaks stand as the two characters backslash
    // and n; the split is on those. Empty lines of the view are dropped.
    return lastMessageView(log).remove(QChar(0x200b)).split(QStringLiteral("\\n"), Qt::SkipEmptyParts);
}

WindowSnapshot lastWindowSnapshot(const QStringList &log)
{
    const QString prefix = QStringLiteral("window probe: ");
    // The search begins at the last "end" and goes back to its "begin", so a snapshot still being
    // written is passed over: with begin at 10, end at 14 and another begin at 20, the one at 10
    // is returned. Without an "end" the index is -1, neither loop runs and the snapshot stays
    // null.
    const int end = log.lastIndexOf(QStringLiteral("window probe: end"));
    WindowSnapshot snapshot;
    for (int i = end - 1; i >= 0; --i) {
        if (log.at(i) == QLatin1String("window probe: begin")) {
            snapshot.line = i;
            break;
        }
    }
    for (int i = snapshot.line + 1; snapshot.line >= 0 && i < end; ++i) {
        // Other messages may stand between the probe's lines in the log; they are left out.
        if (log.at(i).startsWith(prefix))
            snapshot.lines << log.at(i).mid(prefix.size());
    }
    return snapshot;
}

QStringList WizardRun::strings(const QString &name) const
{
    const QString marker = QStringLiteral("setting string %1 = ").arg(name);
    QStringList values;
    for (const QString &line : installer.log) {
        const int at = line.indexOf(marker);
        if (at < 0)
            continue;
        QString value = line.mid(at + marker.size());
        // At most one suffix is cut, and from the end, so a value that itself ends in one of these
        // words survives: "a transient persistent" gives "a transient".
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

// The folder is held by reference and must outlive the wizard; the environment is a copy.
Wizard::Wizard(const InstallerFolder &folder, const QProcessEnvironment &environment)
    : m_folder(folder), m_environment(environment)
{
}

WizardRun Wizard::pressThrough()
{
    WizardRun result;
    // Pages are counted from the log, so lines left by an earlier run would be taken for pages of
    // this one.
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
    // Points at a local object: running() and the waits rely on it during the run, and it has to
    // be cleared before this method returns.
    m_process = &process;
    m_pid = process.processId();
    // The state of an earlier run is reset here, so one Wizard can make several runs; arguments,
    // handler, limits and the X connection are kept.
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
        // The number of page changes is compared, not the names, so a page reached again with Back
        // counts as new. If several pages came since the last look, act() is called for the last
        // one alone.
        if (pages.size() > result.pages.size()) {
            result.pages = pages;
            m_pageLine = lastPageLine(log);
            // The new page is already counted here: with a limit of 2, the first page is acted on
            // and the second is not, and the handler is not called for it either.
            if (pressing(result))
                act(pages.last(), log);
            quiet.restart();
            continue;
        }
        // After act() or a press, a page gets at least a second to move on before Next is
        // considered again.
        if (!pressing(result) || quiet.elapsed() < 1000 || result.pages.isEmpty())
            continue;
        quiet.restart();
        // Whatever was pressed last has been handled once the round
        // trips are back: a page that is still shown waits for Next.
        if (!settle())
            continue;
        // The earlier press may have changed the page while settle() waited. The log is read again
        // so that Next does not go to a page that act() has not seen yet; the next turn of the
        // loop picks that page up.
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
    // These must be worked out before the kill below, which would make a stopped or timed-out run
    // look like one that ended by itself. An installer that had already ended counts as neither.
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

QString Wizard::window()
{
    // The remembered id is tested each time, since the installer's window may be hidden or
    // replaced; the id is decimal text.
    if (!m_window.isEmpty() && !roundTrip().viewable(m_window.toUInt()))
        m_window.clear();
    if (!m_window.isEmpty() || m_pid <= 0)
        return m_window;
    // The main window as the probe names it, never one of the installer's
    // dialogs, and once the screen shows it.
    const QString id = lastWindowSnapshot(InstallerFolder::readLog(m_folder.logPath())).value(QStringLiteral("id "));
    if (!id.isEmpty() && roundTrip().viewable(id.toUInt()))
        m_window = id;
    return m_window;
}

QString Wizard::waitForWindow()
{
    // The id as found: a window hidden a moment later is the ping's to see.
    QString found;
    while ((found = window()).isEmpty() && running())
        QTest::qWait(50);
    return found;
}

bool Wizard::settle()
{
    // One round trip shows the events read, the next ones that the
    // event loop came round again. A ping ends unanswered at once when the
    // window is not viewable at that moment: a window manager maps a new
    // window through a frame of its own, so it may be viewable again a
    // moment later. Only a viewable window that does not answer in time
    // has failed.
    for (int i = 0; i < 3;) {
        // The window is looked up anew for each ping, because its id may change between two of
        // them.
        const QString w = waitForWindow();
        if (w.isEmpty())
            return false;
        // With the deadline already passed this is zero or negative; ping() then gives up at its
        // first check, and the comparison of the elapsed time below ends the method instead of
        // repeating.
        const int timeoutMs = int(qMin<qint64>(kWizardPatienceMs, remaining()));
        QElapsedTimer pinged;
        pinged.start();
        if (roundTrip().ping(w.toUInt(), timeoutMs))
            ++i;
        else if (!running() || pinged.elapsed() >= timeoutMs)
            return false;
        else
            QTest::qWait(50);
    }
    return true;
}

bool Wizard::waitFor(const std::function<bool()> &condition)
{
    while (!condition()) {
        // The condition is tried once more after the end, because the installer may have written
        // its last log lines between the test above and its exit.
        if (!running())
            return condition();
        QTest::qWait(50);
    }
    return true;
}

QSize Wizard::windowSize()
{
    const QString w = window();
    if (w.isEmpty())
        return QSize();
    QByteArray geometry;
    runProgram(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), w},
               m_environment, &geometry);
    int width = 0;
    int height = 0;
    // The --shell form prints one NAME=value per line; 6 and 7 are the lengths of "WIDTH=" and
    // "HEIGHT=". A size that is not printed stays 0, whereas a missing window gives the invalid
    // QSize().
    for (const QByteArray &line : geometry.split('\n')) {
        if (line.startsWith("WIDTH="))
            width = line.mid(6).toInt();
        else if (line.startsWith("HEIGHT="))
            height = line.mid(7).toInt();
    }
    return QSize(width, height);
}

WindowSnapshot Wizard::waitForSnapshot(const std::function<bool(const WindowSnapshot &)> &test, bool *timedOut,
                                       qint64 timeoutMs)
{
    if (timedOut)
        *timedOut = false;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QStringList log = InstallerFolder::readLog(m_folder.logPath());
        // Tested first, so a button of the page that has just come is not taken for one of the
        // page the caller is on.
        if (lastPageLine(log) > m_pageLine)
            return WindowSnapshot();
        const WindowSnapshot snapshot = lastWindowSnapshot(log);
        if (snapshot.line > m_pageLine && test(snapshot))
            return snapshot;
        if (!running())
            return WindowSnapshot();
        // Comes after the look at the log, so even a timeoutMs of zero or less allows one look.
        if (timer.elapsed() > timeoutMs) {
            if (timedOut)
                *timedOut = true;
            return WindowSnapshot();
        }
        QTest::qWait(50);
    }
}

void Wizard::press(const QString &name, Button wanted)
{
    if (m_stop)
        return;
    // A button counts once the snapshot gives it a rectangle that is not empty, as well as the
    // wanted state.
    auto ready = [&name, wanted](const WindowSnapshot &snapshot) {
        const QString state = snapshot.buttonState(name);
        return !snapshot.button(name).isEmpty()
            && (state == QLatin1String("on") || (wanted == Button::Shown && state == QLatin1String("off")));
    };
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool timedOut = false;
        // All rounds share one time limit: the time already spent is taken off. Only a time-out is
        // a failure; a null snapshot because of a new page or an ended installer just means that
        // there is nothing left to click.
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
        // If the button moved, it is clicked at its new place; if it is no longer ready after the
        // round trips, the loop waits for it again.
        if (shown.line > m_pageLine && ready(shown)) {
            const QPoint at = shown.inWindow(shown.button(name));
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), shown.value(QStringLiteral("id ")),
                     QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                     QStringLiteral("1")});
            return;
        }
    }
}

// The coordinates are pixels of the X window, as inWindow() gives them. Unlike press(), this waits
// for the window alone and looks at neither a snapshot nor stop().
void Wizard::click(int x, int y)
{
    const QString w = waitForWindow();
    if (w.isEmpty())
        return;
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), w, QString::number(x), QString::number(y),
             QStringLiteral("click"), QStringLiteral("1")});
}

void Wizard::key(const QString &name)
{
    // Returns without waiting for the key to be handled; a caller that depends on its effect calls
    // settle() afterwards, as act() does.
    const QString w = waitForWindow();
    if (!w.isEmpty())
        sendKey(w, name, m_environment);
}

bool Wizard::screenshot(const QString &path)
{
    // Takes the window as it is now, without waiting for one.
    const QString w = window();
    return !w.isEmpty()
        && runProgram(QStringLiteral("import"), {QStringLiteral("-window"), w, path}, m_environment) == 0;
}

void Wizard::failPress(const QString &name, Button wanted)
{
    const WindowSnapshot last = lastWindowSnapshot(InstallerFolder::readLog(m_folder.logPath()));
    // The probe's lines are filled in last, so a percent sign with a number in them is not taken
    // for a placeholder.
    const QString message =
        QStringLiteral("%1 was not %2 within %3 ms; the window probe saw last:\n%4")
            .arg(name, wanted == Button::Enabled ? QStringLiteral("shown enabled") : QStringLiteral("shown"))
            .arg(kWizardPatienceMs)
            .arg(last.line > m_pageLine ? last.lines.join(QLatin1Char('\n'))
                                        : QStringLiteral("nothing since the page changed"));
    // qFail() records the failure but does not leave the calling functions; m_stop is what keeps
    // later presses from happening and ends the loop in pressThrough().
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    m_stop = true;
}

XRoundTrip &Wizard::roundTrip()
{
    // Connects at the first use and keeps the connection for later runs, so the display must
    // already be up by then.
    if (!m_roundTrip)
        m_roundTrip.reset(new XRoundTrip(m_environment.value(QStringLiteral("DISPLAY"))));
    return *m_roundTrip;
}

bool Wizard::running() const
{
    // QProcess notices the end of the process while events are handled or in its own waits, so
    // loops that test this have to pause with QTest::qWait() and not with a plain sleep.
    return m_process && m_process->state() != QProcess::NotRunning && remaining() > 0;
}

QStringList Wizard::shownPages(const QStringList &log)
{
    QStringList pages;
    for (const QString &line : log) {
        // 11 is the length of "next page: ", so "next page: StpListPage" gives "StpListPage".
        // Repeated pages are kept, as pressThrough() relies on the count.
        if (line.startsWith(QLatin1String("next page: ")))
            pages << line.mid(11);
    }
    return pages;
}

int Wizard::lastPageLine(const QStringList &log)
{
    // The index counts the same lines as WindowSnapshot::line, which makes the two comparable.
    for (int i = log.size() - 1; i >= 0; --i) {
        if (log.at(i).startsWith(QLatin1String("next page: ")))
            return i;
    }
    return -1;
}

bool Wizard::runEnded(const QStringList &log)
{
    for (const QString &line : log) {
        // The line counts whatever value follows it: a failed run has ended as well.
        if (line.startsWith(QLatin1String("ListPage setting install success: ")))
            return true;
    }
    return false;
}

void Wizard::act(const QString &page, const QStringList &log)
{
    // The page is shown and laid out before anything is pressed; a page
    // whose window never answers fails the run rather than being skipped.
    if (!settle()) {
        // An installer that has ended is no failure here, as leaving may be what the last press
        // caused; one that still runs without answering is.
        if (m_process && m_process->state() != QProcess::NotRunning) {
            const WindowSnapshot last = lastWindowSnapshot(log);
            QTest::qFail(qPrintable(QStringLiteral("the window did not answer on %1; the window probe saw last:\n%2")
                                        .arg(page, last.lines.join(QLatin1Char('\n')))),
                         __FILE__, __LINE__);
            m_stop = true;
        }
        return;
    }
    // The handler gets the log as it was read before the window settled. If it calls stop() and
    // answers false, press() below returns without a click.
    if (m_handler && m_handler(*this, page, log))
        return;
    if (page == QLatin1String("StpUnpackPage") || page == QLatin1String("StpListPage"))
        return; // they move on by themselves, or stay
    if (page == QLatin1String("StpAgreementPage")) {
        // Next is pressed after the key has been handled, so the click acts on the page as the key
        // has left it.
        key(QStringLiteral("alt+a"));
        settle();
    }
    pressNext();
}
