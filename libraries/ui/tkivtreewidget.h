#ifndef TKIVTREEWIDGET_H
#define TKIVTREEWIDGET_H

#include <QTreeWidget>

// A tree widget that repaints all of its contents after scrolling, so a
// background behind transparent items never tears.
class TKivTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TKivTreeWidget(QWidget *parent);

    // Form loader creator: a widget of parent named name.
    static QWidget *create(const QString &className, QWidget *parent, const QString &name);

protected:
    void scrollContentsBy(int dx, int dy) override;
};

#endif // TKIVTREEWIDGET_H
