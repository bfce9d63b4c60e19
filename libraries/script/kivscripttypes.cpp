/*
 * Enters six pointer types in Qt's meta-type system under the spellings that slot signatures use,
 * so values of these types can be looked up by name.
 */
#include "kivscripttypes.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QWidget>

void kivRegisterScriptTypes()
{
    qRegisterMetaType<QListWidgetItem *>("QListWidgetItem*");
    qRegisterMetaType<TKivDictionary *>("TKivDictionary*");
    qRegisterMetaType<TKivXmlNode *>("TKivXmlNode*");
    qRegisterMetaType<QListWidget *>("QListWidget*");
    qRegisterMetaType<QAbstractItemView *>("QAbstractItemView*");
    qRegisterMetaType<QWidget *>("QWidget*");
}
