// Writes the state that each row of the install list shows to the debug
// log soon after it changes, so that an end-to-end test can read it:
//   "row probe: NAME: PICTURE"
// with PICTURE the installer's state picture that the row's icon shows
// ("setup_installing.png", "setup_fail.png", ...), "unknown" for another
// one. One snapshot between "row probe: begin" and "row probe: end".
#include "kivresource.h"
#include "probesnapshot.h"
#include "tkivpluginmanager.h"

#include <QIcon>
#include <QImage>
#include <QTreeWidget>

namespace {

QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString pictureOf(const QIcon &icon)
{
    static const char *const kPictures[] = {"setup_uninstalled.png", "setup_installing.png", "setup_pending.png",
                                            "setup_ok.png", "setup_fail.png"};
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        return QStringLiteral("none");
    const QImage shown = imageOf(icon.pixmap(sizes.first()));
    for (const char *name : kPictures) {
        if (imageOf(kivLoadPixmap(QLatin1String(name))) == shown)
            return QLatin1String(name);
    }
    return QStringLiteral("unknown");
}

QStringList snapshot()
{
    QStringList lines;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!window->isVisible())
            continue;
        const QList<QTreeWidget *> lists = window->findChildren<QTreeWidget *>();
        for (const QTreeWidget *list : lists) {
            if (!list->isVisible())
                continue;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *row = list->topLevelItem(i);
                lines << QStringLiteral("%1: %2").arg(row->text(0), pictureOf(row->icon(0)));
            }
        }
    }
    return lines;
}

void report()
{
    static ProbeLog log(QStringLiteral("row probe"));
    log.write(snapshot());
}

} // namespace

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *, TKivXmlNode *)
{
    lookOnChange(0, &report);
    return true;
}
