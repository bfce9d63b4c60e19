// Writes the main window's progress bar to the debug log each time it
// changes: "progress probe: VALUE of MINIMUM..MAXIMUM TEXT shown|hidden",
// TEXT being what the bar shows ("50%"). From the bar's first showing on,
// every value it takes is written as it is set, a new range once the bar
// is painted with it (the toolkit tells of no range change), and a change
// of visibility as the bar is shown or hidden: no state the user can see
// is missed, however short. How often the bar was painted, at each paint:
// "progress probe: painted N".
#include "tkivlog.h"
#include "tkivpluginmanager.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>

namespace {

QPointer<QProgressBar> sBar;
int sPaints = 0;

void report()
{
    static QString last;
    if (!sBar)
        return;
    const QString line = QStringLiteral("progress probe: %1 of %2..%3 %4 %5")
                             .arg(sBar->value())
                             .arg(sBar->minimum())
                             .arg(sBar->maximum())
                             .arg(sBar->text(), sBar->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
    if (line == last)
        return;
    last = line;
    kivDebug(line);
}

// Finds the main window's bar when it is first shown, then reports it at
// each of its paints, shows and hides. Other events are not looked at: a
// widget being destroyed gets some of its own. The watcher belongs to the
// application object.
class BarWatcher : public QObject
{
public:
    BarWatcher() : QObject(qApp) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Paint && type != QEvent::Show && type != QEvent::Hide)
            return false;
        if (!sBar) {
            QProgressBar *bar = qobject_cast<QProgressBar *>(watched);
            if (!bar || bar->objectName() != QLatin1String("progressBar") || !qobject_cast<QMainWindow *>(bar->window()))
                return false;
            sBar = bar;
            QObject::connect(bar, &QProgressBar::valueChanged, &report);
        }
        if (watched != sBar.data())
            return false;
        if (type == QEvent::Paint) {
            ++sPaints;
            kivDebug(QStringLiteral("progress probe: painted %1").arg(sPaints));
        }
        report();
        return false;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *, TKivXmlNode *)
{
    new BarWatcher;
    return true;
}
