/*
 * Sets the stage for tests of the installer's window and acts on that window from outside. A test
 * makes its folders with RunFolders, builds the component XML and passes it to prepareInstaller,
 * which writes the configuration and the files that XML names. While the installer runs, the
 * polling waits watch its log or a marker file, sendCloseRequest speaks X11 directly to ask a
 * window to close, and WindowManager runs openbox on the same display. Failures come back as
 * false, so the caller has to check each result.
 */
#include "windowtestsupport.h"

#include <cstring>
#include <sys/stat.h>

#ifndef DEMO_PACKAGE
#error "DEMO_PACKAGE must name the demo's package"
#endif

RunFolders::RunFolders(const InstallerFolder &folder)
{
    const QDir base(folder.root());
    root = base.filePath(QStringLiteral("root"));
    system = base.filePath(QStringLiteral("system"));
    out = base.filePath(QStringLiteral("out"));
    home = base.filePath(QStringLiteral("home"));
    for (const QString &dir : {root, system, out, home})
        InstallerFolder::makeDir(dir);
}

// The package path is relative and matches the place where prepareInstaller puts the package,
// bin/packages/gadget.rpm; change both together. The quotes keep a root with spaces as one
// argument. Both values enter the XML unescaped, so they must hold no & or <.
QString rpmComponent(const QString &root, const QString &tool)
{
    return QStringLiteral("<component name=\"gadget\"><handler>instrpm</handler>"
                          "<display_name>Gadget files</display_name><installer>%1</installer>"
                          "<command_line>-ivh --force-debian --root \"%2\" --dbpath /var/lib/rpm packages/gadget.rpm"
                          "</command_line></component>")
        .arg(tool, root);
}

// The srcdir is the docsrc folder that prepareInstaller fills with one index.html.
const char *docsComponent()
{
    return "<component name=\"docs\"><handler>tbdocsinstaller</handler>"
           "<display_name>Gadget help</display_name><srcdir>docsrc</srcdir><size>1</size></component>";
}

// The body is one or more component elements, put in unchanged. The chain stops at the first step
// that fails, so false can leave a partly filled folder.
bool prepareInstaller(InstallerFolder &folder, const QString &body)
{
    const QString setup = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup>"
                                         "<product>Gadget</product><version>2.0</version>%1</setup>\n")
                              .arg(body);
    return folder.isValid() && folder.writeFile(QStringLiteral("bin/setup.xml"), setup.toUtf8())
        && folder.writeFile(QStringLiteral("bin/docsrc/index.html"), "<html><body>help</body></html>")
        && folder.addFile(QStringLiteral(DEMO_PACKAGE), QStringLiteral("bin/packages"), QStringLiteral("gadget.rpm"));
}

// Another user needs the execute bit on each folder along the path. 0711 on the test root lets
// others pass through without listing it, while 0755 on the installer's folder lets them read it
// too. Without KIV_TEST_ROOT only the second step is done.
bool openToOthers(const InstallerFolder &folder)
{
    const QByteArray testRoot = qgetenv("KIV_TEST_ROOT");
    if (!testRoot.isEmpty() && ::chmod(testRoot.constData(), 0711) != 0)
        return false;
    return ::chmod(QFile::encodeName(folder.root()).constData(), 0755) == 0;
}

bool writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    // Closing flushes the text, and Linux refuses to run a file that is still open for writing.
    file.close();
    return QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

bool waitForLog(const QString &logPath, const std::function<bool(const QStringList &)> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (done(InstallerFolder::readLog(logPath)))
            return true;
        QTest::qWait(50);
    }
    // One last look catches a line written during the final pause; with a timeout of 0 it is the
    // only look.
    return done(InstallerFolder::readLog(logPath));
}

// Existence is enough: the file may still be empty or half written when this returns true.
bool waitForFile(const QString &path, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path) && timer.elapsed() < timeoutMs)
        QTest::qWait(50);
    return QFileInfo::exists(path);
}

// The window id must be decimal, as xdotool prints it; "0x1a" fails the conversion. True means
// that the server took the request, not that the window has closed.
bool sendCloseRequest(const QString &display, const QString &window, bool throughManager)
{
    bool number = false;
    const xcb_window_t id = window.toUInt(&number);
    if (!number)
        return false;
    xcb_connection_t *connection = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even when it fails, and that object has to be released
        // too.
        xcb_disconnect(connection);
        return false;
    }
    // The 0 asks the server to create the atom if it is missing. The reply belongs to the caller,
    // and free accepts null.
    auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    const xcb_window_t rootWindow = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_client_message_event_t event;
    // Clears the data words that neither branch sets, so no stray stack bytes are sent.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    if (throughManager) {
        event.type = atom("_NET_CLOSE_WINDOW");
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = 2; // from a pager or the like: the user
        // Sent to the root window, with the masks a window manager listens on; event.window still
        // names the window to close.
        xcb_send_event(connection, 0, rootWindow,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server delivers the event to the client that created the
        // window, so no manager is needed.
        xcb_send_event(connection, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    }
    // A request still unread when the connection closes may be dropped by
    // a busy server: a round trip first makes sure it was taken.
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool sent = reply != nullptr;
    free(reply);
    xcb_disconnect(connection);
    return sent;
}

// Rows for a test's _data function; the test itself fetches the bool "manager".
void addWindowManagerRows()
{
    QTest::addColumn<bool>("manager");
    QTest::newRow("no window manager") << false;
    QTest::newRow("window manager") << true;
}

WindowManager::~WindowManager()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Openbox gets 5 s to end by itself before it is killed; the wait after that collects the
        // killed process.
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
}

// Returns true only once the manager's mark is on the root window, so a test can rely on it being
// in charge. On false, m_failure holds the reason and openbox's output.
bool WindowManager::start(const QString &display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    m_process.setProcessEnvironment(environment);
    // A manager that ended before may have left its mark on the screen:
    // without it, the mark shows this one has taken the screen.
    runProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"),
                                         QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
               environment);
    // Openbox tells why it ends on its standard output.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--replace")});
    if (!m_process.waitForStarted(kWizardPatienceMs)) {
        m_failure = QStringLiteral("openbox did not start: %1").arg(m_process.errorString());
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // Stops early if openbox ends, rather than using up the whole timeout.
    while (timer.elapsed() < kWizardPatienceMs && m_process.state() == QProcess::Running) {
        QByteArray output;
        runProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                   environment, &output);
        // xprop prints "window id" only when the property is set.
        if (output.contains("window id"))
            return true;
        QTest::qWait(100);
    }
    if (m_process.state() == QProcess::Running)
        m_failure = QStringLiteral("openbox did not take the screen within %1 ms").arg(kWizardPatienceMs);
    else if (m_process.exitStatus() == QProcess::NormalExit)
        m_failure = QStringLiteral("openbox ended with exit status %1").arg(m_process.exitCode());
    else
        m_failure = QStringLiteral("openbox ended by signal %1").arg(m_process.exitCode());
    m_failure += QLatin1Char('\n') + QString::fromLocal8Bit(m_process.readAll());
    return false;
}
