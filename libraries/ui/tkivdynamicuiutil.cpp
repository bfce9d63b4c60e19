/*
 * Bridges script calls to the program's own resource, log, command line, path and language
 * functions. The widget helpers test their pointer first, so a null argument from a script ends
 * the call without effect. The object holds no state of its own, so its slots can be called in any
 * order.
 */
#include "tkivdynamicuiutil.h"

#include "kivresource.h"
#include "kivscripttypes.h"
#include "kivtranslation.h"
#include "tkivdictionary.h"
#include "tkiviconitemdelegate.h"
#include "tkivlog.h"

#include <QAbstractItemView>
#include <QListWidget>

TKivDynamicUiUtil::TKivDynamicUiUtil(QObject *parent)
    : QObject(parent)
{
}

QPixmap TKivDynamicUiUtil::loadPixmapResource(QString name, QStringList search)
{
    kivDebug(QStringLiteral("looking for pixmap resource:%1").arg(name));
    return kivLoadPixmapResource(name, search);
}

QPixmap TKivDynamicUiUtil::loadPixmapResource(QString name)
{
    return loadPixmapResource(name, QStringList());
}

void TKivDynamicUiUtil::debugMessage(QString s)
{
    kivDebug(s);
}

QString TKivDynamicUiUtil::argv(int idx)
{
    return kivArgv(idx);
}

QListWidgetItem *TKivDynamicUiUtil::addItemToListWidget(QListWidget *widget, QString title, QIcon icon)
{
    if (!widget)
        return nullptr;
    // Passing widget to the constructor appends the item and makes widget its owner, so no addItem
    // call follows.
    QListWidgetItem *item = new QListWidgetItem(title, widget);
    item->setData(Qt::TextAlignmentRole, int(Qt::AlignLeft));
    // The item delegate turns an icon stored in this role into the pixmap it hands to
    // drawDecoration.
    item->setData(Qt::DecorationRole, icon);
    return item;
}

void TKivDynamicUiUtil::useIconItemDelegateForView(QAbstractItemView *view)
{
    if (view)
        view->setItemDelegate(new TKivIconItemDelegate());
}

QString TKivDynamicUiUtil::appPath()
{
    return kivAppPath();
}

QString TKivDynamicUiUtil::resourcePath()
{
    return kivResourcePath();
}

QString TKivDynamicUiUtil::defaultLocale()
{
    return kivLanguageCode();
}

void TKivDynamicUiUtil::setWidgetAttribute(QWidget *w, int attrib, QVariant value)
{
    // The toolkit keeps attributes in a fixed bit array: a number outside
    // its range would write past it.
    if (!w)
        return;
    // Qt::WA_AttributeCount is one past the last attribute, so it is itself the first number
    // refused.
    if (attrib < 0 || attrib >= Qt::WA_AttributeCount) {
        kivDebug(QStringLiteral("Ignoring widget attribute %1").arg(attrib));
        return;
    }
    w->setAttribute(Qt::WidgetAttribute(attrib), value.toBool());
}

TKivDictionary *TKivDynamicUiUtil::newDictionary()
{
    return new TKivDictionary(nullptr);
}
