#ifndef TKIVITEMVIEWS_H
#define TKIVITEMVIEWS_H

#include <QListWidget>
#include <QString>
#include <QTreeWidget>
#include <QWidget>

// An item view (View, e.g. QListWidget) that repaints all of its contents
// after scrolling, so a background behind transparent items never tears.
// Widget is the class made from it, which the form loader's creator makes.
template <class View, class Widget>
class TKivRepaintingView : public View
{
public:
    explicit TKivRepaintingView(QWidget *parent) : View(parent) {}

    // Form loader creator: a widget of parent named name.
    static QWidget *create(const QString &, QWidget *parent, const QString &name)
    {
        Widget *widget = new Widget(parent);
        widget->setObjectName(name);
        return widget;
    }

protected:
    void scrollContentsBy(int dx, int dy) override
    {
        View::scrollContentsBy(dx, dy);
        this->viewport()->update();
    }
};

// The system's list and tree widgets.
class TKivListWidget : public TKivRepaintingView<QListWidget, TKivListWidget>
{
    Q_OBJECT
public:
    using TKivRepaintingView::TKivRepaintingView;
};

class TKivTreeWidget : public TKivRepaintingView<QTreeWidget, TKivTreeWidget>
{
    Q_OBJECT
public:
    using TKivRepaintingView::TKivRepaintingView;
};

#endif // TKIVITEMVIEWS_H
