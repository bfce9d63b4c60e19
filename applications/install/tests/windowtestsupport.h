#ifndef WINDOWTESTSUPPORT_H
#define WINDOWTESTSUPPORT_H

// For the end-to-end tests of the window's edges (the library
// wizardtestsupport): an installer folder, close requests as a window
// manager sends them, and waiting for the log.
#include "wizardsupport.h"

#include <xcb/xcb.h>

#include <cstring>

// The folders of one run below the installer's folder.
struct RunFolders
{
    explicit RunFolders(const InstallerFolder &folder);
    QString root;   // the private rpm root
    QString system; // the system-wide settings store (the install record)
    QString out;    // what the stand-in tools write and wait for
    QString home;   // the installer's home
};

QString rpmComponent(const QString &root, const QString &tool = QStringLiteral("/usr/bin/rpm"));

const char *docsComponent();

// setup.xml with body, the demo's package and a documentation tree beside
// the program.
bool prepareInstaller(InstallerFolder &folder, const QString &body);

bool writeExecutable(const QString &path, const QByteArray &text);

// Lets another user reach and run the installer folder's copy: the test's
// own temporary root searchable, the folder readable by all.
bool openToOthers(const InstallerFolder &folder);

// Waits until done answers true for the installer's log, up to timeoutMs.
bool waitForLog(const QString &logPath, const std::function<bool(const QStringList &)> &done,
                int timeoutMs = kWizardPatienceMs);

bool waitForFile(const QString &path, int timeoutMs = kWizardPatienceMs);

// A close request for window on display, as the close button of a window
// manager makes it: through the manager (_NET_CLOSE_WINDOW to the root
// window) when one runs, else WM_DELETE_WINDOW to the window itself.
bool sendCloseRequest(const QString &display, const QString &window, bool throughManager);

// The rows of a test run with and without a window manager: a column
// "manager", true where one runs.
void addWindowManagerRows();

// A window manager (openbox) on display for as long as the object lives.
class WindowManager
{
public:
    ~WindowManager();

    // True once the manager has taken the screen (it names itself on the
    // root window); a manager that a test before left there is replaced.
    bool start(const QString &display);

    // Why start() failed.
    QString failure() const { return m_failure; }

private:
    TiedProcess m_process;
    QString m_failure;
};

#endif // WINDOWTESTSUPPORT_H
