#ifndef TKIVTREEWIDGET_H
#define TKIVTREEWIDGET_H

#include "tkivrepaintingview.h"

#include <QTreeWidget>

// A tree widget that repaints all of its contents after scrolling.
class TKivTreeWidget : public TKivRepaintingView<QTreeWidget, TKivTreeWidget>
{
    Q_OBJECT

public:
    explicit TKivTreeWidget(QWidget *parent) : TKivRepaintingView(parent) {}
};

#endif // TKIVTREEWIDGET_H
