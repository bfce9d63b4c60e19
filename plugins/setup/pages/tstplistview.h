#ifndef TSTPLISTVIEW_H
#define TSTPLISTVIEW_H

#include "tkivitemviews.h"

#include <QSize>

// The borderless, transparent tree of component rows on the install list
// page. Its size hint is small, so that the page's layout decides its size.
class TStpListView : public TKivTreeWidget
{
    Q_OBJECT

public:
    // flags are not used.
    TStpListView(QWidget *parent, const char *name, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TStpListView() override;

    QSize sizeHint() const override;
};

#endif // TSTPLISTVIEW_H
