#ifndef TKIVLISTWIDGETPROTOTYPE_H
#define TKIVLISTWIDGETPROTOTYPE_H

#include <QObject>
#include <QScriptable>
#include <QString>

class QListWidget;

// Functions of list widgets in scripts; "this" is the list widget.
class TKivListWidgetPrototype : public QObject, public QScriptable
{
    Q_OBJECT

public:
    explicit TKivListWidgetPrototype(QObject *parent);

public slots:
    // Appends a new item with the text.
    void addItem(QString text);

private:
    QListWidget *widget() const;
};

#endif // TKIVLISTWIDGETPROTOTYPE_H
