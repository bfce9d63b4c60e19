#ifndef TKIVDYNAMICUIUTIL_H
#define TKIVDYNAMICUIUTIL_H

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemView;
class QListWidget;
class QListWidgetItem;
class QWidget;
class TKivDictionary;

// The script global "util": resources, the log, the command line, the
// application paths and a few widget helpers. Its slots are its script
// interface.
class TKivDynamicUiUtil : public QObject
{
    Q_OBJECT

public:
    explicit TKivDynamicUiUtil(QObject *parent);

public slots:
    // Null when the resource is missing, empty or not an image; an empty
    // search list means the default search path.
    QPixmap loadPixmapResource(QString name, QStringList search);
    QPixmap loadPixmapResource(QString name);
    void debugMessage(QString s);
    // Argument idx of the command line; 0 is the program as started.
    QString argv(int idx);
    // A new item at the end of widget (which owns it); null without widget.
    QListWidgetItem *addItemToListWidget(QListWidget *widget, QString title, QIcon icon);
    // Gives view a new icon item delegate, which has no parent.
    void useIconItemDelegateForView(QAbstractItemView *view);
    QString appPath();
    QString resourcePath();
    // The language code of the run, such as "de_DE".
    QString defaultLocale();
    // Attributes outside the toolkit's range are ignored.
    void setWidgetAttribute(QWidget *w, int attrib, QVariant value);
    // A new empty dictionary without parent; the caller owns its reference.
    TKivDictionary *newDictionary();
};

#endif // TKIVDYNAMICUIUTIL_H
