// Writes where the installer's window and its named widgets are to the
// debug log each time that changes: the screen's available area, the
// window's frame, the widget that has the keyboard focus, and for every
// visible button, field, box, label and text view its name, its place on
// the screen and in the window, the part of it that the window shows (on
// the screen), whether it is enabled, its tooltip and its text. One
// snapshot lies between "layout probe: begin" and "layout probe: end";
// the fields of a line are separated by tabs.
#include "probesnapshot.h"
#include "tkivpluginmanager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QStringList>
#include <QTextEdit>

namespace {

QString rect(const QRect &r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

QString widgetText(const QWidget *widget)
{
    if (const QLabel *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const QAbstractButton *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const QLineEdit *field = qobject_cast<const QLineEdit *>(widget))
        return field->text();
    if (const QComboBox *box = qobject_cast<const QComboBox *>(widget))
        return box->currentText();
    return QString();
}

QStringList snapshot()
{
    QStringList lines;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *top : windows) {
        QMainWindow *window = qobject_cast<QMainWindow *>(top);
        if (!window || !window->isVisible())
            continue;
        const QScreen *screen = window->screen();
        if (screen)
            lines << QStringLiteral("screen\t%1").arg(rect(screen->availableGeometry()));
        lines << QStringLiteral("window\t%1\t%2").arg(rect(window->frameGeometry()), rect(window->geometry()));
        const QWidget *focus = QApplication::focusWidget();
        lines << QStringLiteral("focus\t%1\t%2")
                     .arg(focus ? focus->objectName() : QString(),
                          focus ? QString::fromLatin1(focus->metaObject()->className()) : QString());
        const QList<QWidget *> widgets = window->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            if (!widget->isVisible()
                || !(qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
                     || qobject_cast<QComboBox *>(widget) || qobject_cast<QLabel *>(widget)
                     || qobject_cast<QTextEdit *>(widget)))
                continue;
            const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            const QPoint inWindow = widget->mapTo(window, QPoint(0, 0));
            QRect shown = widget->visibleRegion().boundingRect();
            shown.moveTopLeft(widget->mapToGlobal(shown.topLeft()));
            lines << QStringLiteral("widget\t%1\t%2\t%3\t%4,%5\t%6\t%7\t%8\t%9")
                         .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()),
                              rect(global))
                         .arg(inWindow.x())
                         .arg(inWindow.y())
                         .arg(rect(shown),
                              widget->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                              oneLine(widget->toolTip()), oneLine(widgetText(widget)));
        }
    }
    return lines;
}

void report()
{
    static ProbeLog log(QStringLiteral("layout probe"));
    log.write(snapshot());
}

} // namespace

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *, TKivXmlNode *)
{
    lookOnChange(0, &report);
    return true;
}
