/*
 * Makes tree widgets through a function with the signature of the form loader's creators, and
 * repaints the whole viewport after the base class has scrolled.
 */
#include "tkivtreewidget.h"

TKivTreeWidget::TKivTreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
}

QWidget *TKivTreeWidget::create(const QString &, QWidget *parent, const QString &name)
{
    TKivTreeWidget *widget = new TKivTreeWidget(parent);
    widget->setObjectName(name);
    return widget;
}

void TKivTreeWidget::scrollContentsBy(int dx, int dy)
{
    QTreeWidget::scrollContentsBy(dx, dy);
    viewport()->update();
}
