#ifndef TKIVLISTWIDGETITEMPROTOTYPE_H
#define TKIVLISTWIDGETITEMPROTOTYPE_H

#include <QIcon>
#include <QObject>
#include <QScriptable>
#include <QVariant>

class QListWidgetItem;

// Functions of list widget items in scripts; "this" is the item.
class TKivListWidgetItemPrototype : public QObject, public QScriptable
{
    Q_OBJECT
    // The item's decoration.
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)

public:
    explicit TKivListWidgetItemPrototype(QObject *parent);

    QIcon icon() const;
    void setIcon(const QIcon &icon);

public slots:
    void setData(int role, QVariant value);
    QVariant data(int role);
    // Only for an item that belongs to a list widget.
    void setSelected(bool selected);

private:
    QListWidgetItem *item() const;
};

#endif // TKIVLISTWIDGETITEMPROTOTYPE_H
