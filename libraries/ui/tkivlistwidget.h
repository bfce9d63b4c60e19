#ifndef TKIVLISTWIDGET_H
#define TKIVLISTWIDGET_H

#include "tkivrepaintingview.h"

#include <QListWidget>

// A list widget that repaints all of its contents after scrolling.
class TKivListWidget : public TKivRepaintingView<QListWidget, TKivListWidget>
{
    Q_OBJECT

public:
    explicit TKivListWidget(QWidget *parent) : TKivRepaintingView(parent) {}
};

#endif // TKIVLISTWIDGET_H
