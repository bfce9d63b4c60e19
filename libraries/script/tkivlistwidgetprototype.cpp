/*
 * Appends text items to the QListWidget that the script's "this" wraps; a "this" of another type
 * casts to null and the call does nothing.
 */
#include "tkivlistwidgetprototype.h"

#include <QListWidget>
#include <QScriptValue>

TKivListWidgetPrototype::TKivListWidgetPrototype(QObject *parent)
    : QObject(parent)
{
}

QListWidget *TKivListWidgetPrototype::widget() const
{
    return qobject_cast<QListWidget *>(thisObject().toQObject());
}

void TKivListWidgetPrototype::addItem(QString text)
{
    if (QListWidget *list = widget())
        list->insertItem(list->count(), text);
}
