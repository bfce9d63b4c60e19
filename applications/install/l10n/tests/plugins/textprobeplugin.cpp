// Writes the texts of the installer's window to the debug log once
// start-up is over, then ends the run, so a test can read the language
// that the user sees.
#include "tkivlog.h"
#include "tkivpluginmanager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace {

void report()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        QMainWindow *window = qobject_cast<QMainWindow *>(widget);
        if (!window)
            continue;
        kivDebug(QStringLiteral("text probe: window title: %1").arg(window->windowTitle()));
        const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
        for (QAbstractButton *button : buttons) {
            if (!button->objectName().isEmpty())
                kivDebug(QStringLiteral("text probe: %1: %2").arg(button->objectName(), button->text()));
        }
        const QList<QLabel *> labels = window->findChildren<QLabel *>();
        for (QLabel *label : labels) {
            if (!label->objectName().isEmpty())
                kivDebug(QStringLiteral("text probe: %1: %2").arg(label->objectName(), label->text()));
        }
    }
    kivDebug(QStringLiteral("text probe: done"));
    QCoreApplication::quit();
}

} // namespace

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *, TKivXmlNode *)
{
    // Discovery runs while the window is built; the setup plug-in and its
    // script follow, then the event loop, whose first round starts the
    // pages' scripts.
    QTimer::singleShot(0, qApp, [] { QTimer::singleShot(0, qApp, &report); });
    return true;
}
