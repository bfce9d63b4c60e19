/*
 * Overrides scrolling so that the whole viewport is repainted after each scroll, and supplies a
 * static creator that returns a named widget.
 */
#include "tkivlistwidget.h"

TKivListWidget::TKivListWidget(QWidget *parent)
    : QListWidget(parent)
{
}

QWidget *TKivListWidget::create(const QString &, QWidget *parent, const QString &name)
{
    TKivListWidget *widget = new TKivListWidget(parent);
    widget->setObjectName(name);
    return widget;
}

void TKivListWidget::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    viewport()->update();
}
