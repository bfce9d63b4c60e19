/*
 * Gives scripts access to the data, icon and selection of the QListWidgetItem behind "this". Every
 * access converts "this" first; when that gives null, reads return an empty value and writes do
 * nothing.
 */
#include "tkivlistwidgetitemprototype.h"

#include "kivscripttypes.h"

#include <QListWidget>
#include <QScriptEngine>
#include <QScriptValue>

TKivListWidgetItemPrototype::TKivListWidgetItemPrototype(QObject *parent)
    : QObject(parent)
{
}

QListWidgetItem *TKivListWidgetItemPrototype::item() const
{
    return qscriptvalue_cast<QListWidgetItem *>(thisObject());
}

QIcon TKivListWidgetItemPrototype::icon() const
{
    const QListWidgetItem *i = item();
    return i ? qvariant_cast<QIcon>(i->data(Qt::DecorationRole)) : QIcon();
}

void TKivListWidgetItemPrototype::setIcon(const QIcon &icon)
{
    // The icon has no store of its own: Qt::DecorationRole is 1, so item.icon and item.data(1)
    // read the same value.
    if (QListWidgetItem *i = item())
        i->setData(Qt::DecorationRole, icon);
}

void TKivListWidgetItemPrototype::setData(int role, QVariant value)
{
    if (QListWidgetItem *i = item())
        i->setData(role, value);
}

QVariant TKivListWidgetItemPrototype::data(int role)
{
    const QListWidgetItem *i = item();
    return i ? i->data(role) : QVariant();
}

void TKivListWidgetItemPrototype::setSelected(bool selected)
{
    QListWidgetItem *i = item();
    // Selection is kept by the list widget's view, so a loose item has nowhere to record it.
    if (i && i->listWidget())
        i->setSelected(selected);
}
