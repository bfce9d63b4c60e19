// Writes where the installer's window and its buttons are and whether the
// buttons can be pressed, to the debug log soon after that changes, so
// that an end-to-end test can check what the user can reach and press the
// buttons where they are:
//   "window probe: screen X,Y WxH"       the screen's available area
//   "window probe: window X,Y WxH"       the window with its frame
//   "window probe: client X,Y WxH"       the window without its frame
//   "window probe: ratio R"              the window's pixels per unit
//   "window probe: id N"                 the window's X window
//   "window probe: page N"               page changes seen so far
//   "window probe: title TEXT"           the page's heading
//   "window probe: button NAME on|off X,Y WxH"  enabled or not, on the screen
//   "window probe: label NAME: TEXT"     the visible status line
//   "window probe: list NAME ROWS shows all|scrolls"  a visible component list
// All in the toolkit's coordinates, one snapshot between "window probe:
// begin" and "window probe: end". A window that stays as it is is not
// looked at: the probe does not wake the installer.
#include "probesnapshot.h"
#include "tkivpluginmanager.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QScrollBar>
#include <QStringList>
#include <QTreeWidget>

namespace {

QString rect(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window's page stack and how often it changed page since it was
// found: a page shown again makes a new snapshot even where nothing else
// differs from the one before.
QPointer<QStackedWidget> sPages;
int sPageChanges = 0;

void watchPages(const QMainWindow *window)
{
    if (sPages)
        return;
    const QList<QStackedWidget *> stacks = window->findChildren<QStackedWidget *>();
    for (QStackedWidget *stack : stacks) {
        if (stack->inherits("TKivPluginWidget")) {
            sPages = stack;
            QObject::connect(stack, &QStackedWidget::currentChanged, [] { ++sPageChanges; });
            return;
        }
    }
}

QStringList snapshot()
{
    QStringList lines;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        QMainWindow *window = qobject_cast<QMainWindow *>(widget);
        if (!window || !window->isVisible() || !window->screen())
            continue;
        lines << QStringLiteral("screen %1").arg(rect(window->screen()->availableGeometry()));
        lines << QStringLiteral("window %1").arg(rect(window->frameGeometry()));
        lines << QStringLiteral("client %1").arg(rect(window->geometry()));
        lines << QStringLiteral("ratio %1").arg(window->devicePixelRatioF());
        lines << QStringLiteral("id %1").arg(window->winId());
        watchPages(window);
        lines << QStringLiteral("page %1").arg(sPageChanges);
        if (QLabel *title = window->findChild<QLabel *>(QStringLiteral("labelPageTitle")))
            lines << QStringLiteral("title %1").arg(title->text());
        for (const char *name : {"btnCancel", "btnBack", "btnNext"}) {
            QPushButton *button = window->findChild<QPushButton *>(QLatin1String(name));
            if (!button || !button->isVisible())
                continue;
            // The part of the button that the window shows.
            QRect shown = button->visibleRegion().boundingRect();
            shown.moveTopLeft(button->mapToGlobal(shown.topLeft()));
            lines << QStringLiteral("button %1 %2 %3")
                         .arg(QLatin1String(name), button->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                              rect(shown));
        }
        QTreeWidget *list = window->findChild<QTreeWidget *>(QStringLiteral("handlerlist"));
        if (list && list->isVisible())
            lines << QStringLiteral("list handlerlist %1 %2")
                         .arg(list->topLevelItemCount())
                         .arg(list->verticalScrollBar()->maximum() == 0 ? QStringLiteral("shows all")
                                                                        : QStringLiteral("scrolls"));
        QLabel *busy = window->findChild<QLabel *>(QStringLiteral("labelBusy"));
        if (busy && busy->isVisible() && !busy->text().isEmpty())
            lines << QStringLiteral("label labelBusy: %1").arg(busy->text());
    }
    return lines;
}

void report()
{
    static ProbeLog log(QStringLiteral("window probe"));
    log.write(snapshot());
}

} // namespace

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *, TKivXmlNode *)
{
    lookOnChange(0, &report);
    return true;
}
