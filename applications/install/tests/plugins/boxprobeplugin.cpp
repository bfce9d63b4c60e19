// Writes where each component's check box on the components page is and
// whether it is ticked, to the debug log soon after that changes, so that
// an end-to-end test can click a box as a user does and see what it shows:
//   "box probe: NAME on|off X,Y"   ticked or not; the box's middle in the
//                                  window's pixels
// Rows the list does not show are left out. One snapshot between
// "box probe: begin" and "box probe: end".
#include "probesnapshot.h"
#include "tkivpluginmanager.h"

#include <QMainWindow>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

namespace {

QStringList snapshot()
{
    QStringList lines;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        QMainWindow *window = qobject_cast<QMainWindow *>(widget);
        if (!window || !window->isVisible())
            continue;
        QTreeWidget *tree = window->findChild<QTreeWidget *>(QStringLiteral("handlerlist"));
        if (!tree || !tree->isVisible())
            continue;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *group = tree->topLevelItem(i);
            for (int j = 0; j < group->childCount(); ++j) {
                QTreeWidgetItem *row = group->child(j);
                const QRect shown = tree->visualItemRect(row);
                if (shown.isEmpty() || !tree->viewport()->rect().contains(shown.center()))
                    continue;
                QStyleOptionViewItem option;
                option.initFrom(tree->viewport());
                option.rect = shown;
                option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
                option.text = row->text(0);
                const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
                const QPoint at = tree->viewport()->mapTo(window, box.center()) * window->devicePixelRatioF();
                lines << QStringLiteral("%1 %2 %3,%4")
                             .arg(row->text(0),
                                  row->checkState(0) == Qt::Checked ? QStringLiteral("on") : QStringLiteral("off"))
                             .arg(at.x())
                             .arg(at.y());
            }
        }
    }
    return lines;
}

void report()
{
    static ProbeLog log(QStringLiteral("box probe"));
    log.write(snapshot());
}

} // namespace

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *, TKivXmlNode *)
{
    lookOnChange(0, &report);
    return true;
}
