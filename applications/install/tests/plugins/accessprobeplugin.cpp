// Writes what the keyboard and assistive tools find in the installer's
// window to the debug log whenever that changes, one snapshot between
// "access probe: begin" and "access probe: end":
//   "access probe: title TEXT"              the page's heading
//   "access probe: focus CLASS NAME"        the widget that has, or gets once
//                                           the window is active, the focus
//   "access probe: focus on page|window"    inside the page shown, or not
//   "access probe: pages N"                 what the page stack's interface
//                                           lists below it
//   "access probe: field CLASS NAME: TEXT"  an input field the accessible tree
//                                           reaches, with its accessible name
//   "access probe: hidden showing N"        nodes of the tree that say they
//                                           are showing but are not on screen
//   "access probe: hidden CLASS NAME ROLE: TEXT"  the first of them
// The tree is read through the toolkit's accessibility interfaces, the ones
// its AT-SPI bridge hands to screen readers; accessibility is made active,
// as in a session with a screen reader.
#include "probesnapshot.h"
#include "tkivpluginmanager.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStringList>
#include <QTextEdit>

namespace {

// Enough for the wizard's pages; a walk stops there.
const int kMostNodes = 20000;
const int kHiddenShown = 5;

QString describe(const QObject *object)
{
    return object ? QStringLiteral("%1 %2").arg(QLatin1String(object->metaObject()->className()), object->objectName())
                  : QStringLiteral("(item)");
}

struct Walk
{
    QStringList fields;
    QStringList hidden;
    int hiddenCount = 0;
    int nodes = 0;
    int pages = -1;
};

// onScreen: whether the nearest widget above the node is visible. A popup
// below a node (a combo box's list) is a window of its own, shown on demand:
// not walked.
void walk(QAccessibleInterface *node, const QWidget *window, bool onScreen, int depth, Walk *result)
{
    if (!node || !node->isValid() || ++result->nodes > kMostNodes || depth > 64)
        return;
    QObject *object = node->object();
    if (QWidget *widget = object && object->isWidgetType() ? static_cast<QWidget *>(object) : nullptr) {
        if (widget->window() != window)
            return;
        onScreen = widget->isVisible();
        if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QTextEdit *>(widget)
            || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QComboBox *>(widget)
            || qobject_cast<QAbstractSpinBox *>(widget)) {
            if (widget->isVisible())
                result->fields << QStringLiteral("field %1: %2").arg(describe(widget), node->text(QAccessible::Name));
        }
        if (widget->inherits("TKivPluginWidget"))
            result->pages = node->childCount();
    }
    if (!node->state().invisible && !onScreen) {
        if (++result->hiddenCount <= kHiddenShown)
            result->hidden << QStringLiteral("hidden %1 %2: %3")
                                  .arg(describe(object))
                                  .arg(int(node->role()))
                                  .arg(node->text(QAccessible::Name).left(60));
    }
    const int count = node->childCount();
    for (int i = 0; i < count && result->nodes <= kMostNodes; ++i)
        walk(node->child(i), window, onScreen, depth + 1, result);
}

QStringList snapshot()
{
    QStringList lines;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        QMainWindow *window = qobject_cast<QMainWindow *>(widget);
        if (!window || !window->isVisible())
            continue;
        if (QLabel *title = window->findChild<QLabel *>(QStringLiteral("labelPageTitle")))
            lines << QStringLiteral("title %1").arg(title->text());
        QWidget *focus = window->focusWidget();
        lines << QStringLiteral("focus %1").arg(focus ? describe(focus) : QStringLiteral("none"));
        QStackedWidget *pages = nullptr;
        for (QStackedWidget *stack : window->findChildren<QStackedWidget *>()) {
            if (stack->inherits("TKivPluginWidget"))
                pages = stack;
        }
        QWidget *page = pages ? pages->currentWidget() : nullptr;
        lines << QStringLiteral("focus on %1")
                     .arg(focus && page && (focus == page || page->isAncestorOf(focus)) ? QStringLiteral("page")
                                                                                         : QStringLiteral("window"));
        Walk result;
        walk(QAccessible::queryAccessibleInterface(window), window, true, 0, &result);
        lines << QStringLiteral("pages %1").arg(result.pages);
        lines << result.fields;
        lines << QStringLiteral("hidden showing %1").arg(result.hiddenCount);
        lines << result.hidden;
    }
    return lines;
}

void report()
{
    static ProbeLog log(QStringLiteral("access probe"));
    log.write(snapshot());
}

} // namespace

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *, TKivXmlNode *)
{
    QAccessible::setActive(true);
    lookOnChange(0, &report);
    // A focus change alone repaints nothing that the watcher would see.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [] { QTimer::singleShot(0, qApp, &report); });
    return true;
}
