#ifndef WIZARDSUPPORT_H
#define WIZARDSUPPORT_H

// Driving the real installer on a real X server (Xvfb) with xdotool, for the
// end-to-end tests (the library wizardtestsupport): a private display, a
// wizard run that presses through the pages as a user would, and what that
// run left behind. The window probe (plugins/windowprobeplugin.cpp) beside
// the program says where the buttons are and whether they can be pressed.
#include "installtestsupport.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

#include <xcb/xcb.h>

// A key (xdotool's names: "Return", "alt+a") sent to window, which gets
// the input focus first, as a user's would: until the window is active,
// keys reach no widget of it. A key that closes the window on its press
// loses its release with the window, and the server, which keeps its state
// from client to client, would hold it down: it is released again without
// a window.
void sendKey(const QString &window, const QString &name, const QProcessEnvironment &environment);

// A private X server for the test. It does not reset when its last client
// leaves: a client that connects while it resets (the next row's window
// manager or installer) is refused the display.
class XServer
{
public:
    ~XServer();

    // The display name, once the server answers; empty when it did not
    // start. Its one screen has that size in pixels.
    QString start(const QSize &screen = QSize(1024, 768));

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
    explicit XRoundTrip(const QString &display);
    ~XRoundTrip();
    XRoundTrip(const XRoundTrip &) = delete;
    XRoundTrip &operator=(const XRoundTrip &) = delete;

    // Whether the window exists and is on the screen.
    bool viewable(uint32_t window);

    // False when no answer came before the deadline, or the window left
    // the screen meanwhile.
    bool ping(uint32_t window, int timeoutMs);

private:
    xcb_atom_t atom(const char *name);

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
    void initTestCase();

private:
    XServer m_server;

protected:
    // The display name of the test's X server.
    QString m_display;
};

// The environment of a wizard run on display: the xcb platform, the
// system-wide settings store (where the install record goes) in system, and
// the sanitizer options that libxkbcommon-x11 needs.
QProcessEnvironment wizardEnvironment(const QString &display, const QString &system);

// setup.xml of the product Gadget 2.0 with body (components and the like).
QByteArray gadgetSetupXml(const QString &body);

// The text of the install list page's message view as the page probe
// (plugins/pageprobeplugin.cpp) saw it last; a null text when it saw none.
QString lastMessageView(const QStringList &log);

// The lines of that view, without the places where the view may wrap a
// long word (zero-width spaces), which are not seen.
QStringList shownMessages(const QStringList &log);

// One snapshot of the window probe: its lines without the "window probe: "
// prefix ("window X,Y WxH", "button NAME on X,Y WxH", ...), and where in the
// log it begins.
struct WindowSnapshot
{
    int line = -1; // the index of its "begin" line; -1: no snapshot
    QStringList lines;

    bool isNull() const { return line < 0; }

    // The rest of the line that starts with prefix; a null string without.
    QString value(const QString &prefix) const;

    // The rectangle that ends the line that starts with prefix, in the
    // toolkit's coordinates on the screen; null without.
    QRect rect(const QString &prefix) const;

    // "on" or "off" for a button that is shown ("btnNext", "btnBack",
    // "btnCancel"), a null string for one that is not.
    QString buttonState(const QString &name) const;
    QRect button(const QString &name) const { return rect(QStringLiteral("button %1 ").arg(name)); }

    // The middle of r in the pixels of the window (the X window "id"): the
    // window's unscaled place on the screen, times its scale.
    QPoint inWindow(const QRect &r) const;
};

// The last whole snapshot of the window probe in log; the null snapshot
// when there is none.
WindowSnapshot lastWindowSnapshot(const QStringList &log);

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
    QStringList strings(const QString &name) const;
};

class Wizard
{
public:
    // Called when a page is shown (after the window settled), with the page
    // name and the log so far; answers true when it handled the page itself,
    // false to have Next pressed as for any other page.
    using PageHandler = std::function<bool(Wizard &wizard, const QString &page, const QStringList &log)>;

    Wizard(const InstallerFolder &folder, const QProcessEnvironment &environment);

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
    WizardRun pressThrough();

    // The installer's main window as the window probe names it, once it is
    // viewable; found again once the one found before has left the screen.
    QString window();

    // The window once it is on the screen; empty when the installer ended
    // or the run's deadline passed first.
    QString waitForWindow();

    // Waits until the installer has handled everything sent to its window
    // so far, and what that posted in turn (a page change's new layout, the
    // window's new size). False when the window is gone or does not answer.
    bool settle();

    // Waits for a condition, polling it, until it holds, the installer has
    // ended or the run's deadline has passed; answers the condition.
    bool waitFor(const std::function<bool()> &condition);

    // The window's size, from xdotool.
    QSize windowSize();

    // Waits for the window probe's last snapshot, taken after the page
    // change that the run is on, to satisfy test. The null snapshot when
    // the installer ended or the run's deadline passed, when another page
    // came meanwhile, or, with timedOut set, when timeoutMs passed.
    WindowSnapshot waitForSnapshot(const std::function<bool(const WindowSnapshot &)> &test,
                                   bool *timedOut = nullptr, qint64 timeoutMs = kWizardPatienceMs);

    // How press() waits for its button.
    enum class Button { Enabled, Shown };

    // Clicks the middle of the window's button of that name ("btnNext",
    // "btnBack", "btnCancel") where the window probe saw it, once a
    // snapshot taken after the page change that the run is on shows it, and
    // shows it enabled unless Button::Shown. A button that does not come
    // within kWizardPatienceMs fails the test and ends the run; there is no
    // click once the installer has ended, another page has come or the run
    // is to end (stop()).
    void press(const QString &name, Button wanted = Button::Enabled);

    // The buttons of the row at the bottom of the window. (Return presses
    // the default button, Next, but a page's own button that takes the
    // focus may take Return too; Back and Cancel have no key of their own.)
    void pressNext() { press(QStringLiteral("btnNext")); }
    void pressBack() { press(QStringLiteral("btnBack")); }
    void pressCancel() { press(QStringLiteral("btnCancel")); }

    // A click at x, y inside the window.
    void click(int x, int y);

    // A key sent to the window (sendKey).
    void key(const QString &name);

    // A screenshot of the window (ImageMagick's import); false without one.
    bool screenshot(const QString &path);

    void xdotool(const QStringList &arguments) { runProgram(QStringLiteral("xdotool"), arguments, m_environment); }

private:
    bool pressing(const WizardRun &run) const { return m_pageLimit == 0 || run.pages.size() < m_pageLimit; }

    // Fails the test with what the window probe saw last, and ends the run.
    void failPress(const QString &name, Button wanted);

    qint64 remaining() const { return m_timeoutMs - m_deadline.elapsed(); }
    XRoundTrip &roundTrip();
    bool running() const;
    static QStringList shownPages(const QStringList &log);
    // The index of the last log line "next page: ..."; -1 if none.
    static int lastPageLine(const QStringList &log);
    static bool runEnded(const QStringList &log);
    void act(const QString &page, const QStringList &log);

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
