/*
 * Makes the tree see-through by giving its background roles a fully transparent brush, while the
 * row texts keep their normal colours.
 */
#include "tstplistview.h"

#include <QColor>
#include <QPalette>

TStpListView::TStpListView(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : TKivTreeWidget(parent)
{
    Q_UNUSED(flags);
    if (name)
        setObjectName(QString::fromLatin1(name));
    QPalette transparent = palette();
    const QBrush clear(QColor(255, 255, 255, 0));
    // Inactive and disabled are set too, or the background would turn opaque when the window loses
    // focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::Window})
            transparent.setBrush(group, role, clear);
    }
    setPalette(transparent);
}

TStpListView::~TStpListView() = default;

QSize TStpListView::sizeHint() const
{
    return QSize(10, 10);
}
