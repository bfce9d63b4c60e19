// Writes what the installer's window shows to the debug log each time it
// changes: the window title, the captions of the named buttons and the
// texts of the visible labels and message views, one snapshot between
// "page probe: begin" and "page probe: end", so that an end-to-end test
// can read what the user sees.
#include "probesnapshot.h"
#include "tkivpluginmanager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
#include <QStringList>
#include <QTextBrowser>

namespace {

QStringList snapshot()
{
    QStringList lines;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        QMainWindow *window = qobject_cast<QMainWindow *>(widget);
        if (!window || !window->isVisible())
            continue;
        lines << QStringLiteral("window title: %1").arg(window->windowTitle());
        const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
        for (QAbstractButton *button : buttons) {
            if (button->isVisible() && !button->objectName().isEmpty())
                lines << QStringLiteral("button %1: %2").arg(button->objectName(), button->text());
        }
        const QList<QLabel *> labels = window->findChildren<QLabel *>();
        for (QLabel *label : labels) {
            if (label->isVisible() && !label->text().isEmpty())
                lines << QStringLiteral("label %1: %2").arg(label->objectName(), label->text());
        }
        const QList<QTextBrowser *> views = window->findChildren<QTextBrowser *>();
        for (QTextBrowser *view : views) {
            if (!view->isVisible())
                continue;
            // Every line of the text, and whether the view shows it all or
            // scrolls to reach the rest.
            const QScrollBar *bar = view->verticalScrollBar();
            lines << QStringLiteral("view %1: %2").arg(view->objectName(), view->toPlainText());
            lines << QStringLiteral("view %1 %2").arg(view->objectName(),
                                                      bar->maximum() == 0 ? QStringLiteral("shows all")
                                                      : bar->isVisible()  ? QStringLiteral("scrolls")
                                                                          : QStringLiteral("cuts"));
        }
    }
    return lines;
}

void report()
{
    static ProbeLog log(QStringLiteral("page probe"));
    log.write(snapshot());
}

} // namespace

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *, TKivXmlNode *)
{
    lookOnChange(0, &report);
    return true;
}
