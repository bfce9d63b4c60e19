#ifndef TKIVLISTWIDGET_H
#define TKIVLISTWIDGET_H

#include <QListWidget>

// A list widget that repaints all of its contents after scrolling, so a
// background behind transparent items never tears.
class TKivListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit TKivListWidget(QWidget *parent);

    // Form loader creator: a widget of parent named name.
    static QWidget *create(const QString &className, QWidget *parent, const QString &name);

protected:
    void scrollContentsBy(int dx, int dy) override;
};

#endif // TKIVLISTWIDGET_H
