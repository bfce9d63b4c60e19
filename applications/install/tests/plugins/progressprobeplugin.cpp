// Writes the main window's progress bar to the debug log each time it
// changes: "progress probe: VALUE of MINIMUM..MAXIMUM TEXT shown|hidden",
// TEXT being what the bar shows ("50%"). Every value the bar takes is
// written as it is set; range and visibility changes are seen within 20 ms.
// How often the bar was painted, when that changed: "progress probe:
// painted N", seen within 20 ms too.
#include "probesnapshot.h"
#include "tkivpluginmanager.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>

namespace {

QPointer<QProgressBar> sBar;
int sPaints = 0;

class PaintCounter : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++sPaints;
        return QObject::eventFilter(watched, event);
    }
};

void reportPaints()
{
    static int last = 0;
    if (sPaints == last)
        return;
    last = sPaints;
    kivDebug(QStringLiteral("progress probe: painted %1").arg(sPaints));
}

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

void look()
{
    if (!sBar) {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *widget : windows) {
            QMainWindow *window = qobject_cast<QMainWindow *>(widget);
            QProgressBar *bar = window ? window->findChild<QProgressBar *>(QStringLiteral("progressBar")) : nullptr;
            if (bar) {
                sBar = bar;
                QObject::connect(bar, &QProgressBar::valueChanged, &report);
                auto *counter = new PaintCounter;
                counter->setParent(bar);
                bar->installEventFilter(counter);
                break;
            }
        }
    }
    report();
    reportPaints();
}

} // namespace

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *, TKivXmlNode *)
{
    lookEvery(20, &look);
    return true;
}
