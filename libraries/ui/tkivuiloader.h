#ifndef TKIVUILOADER_H
#define TKIVUILOADER_H

#include <QMap>
#include <QString>
#include <QUiLoader>

class QByteArray;
class QWidget;

// Makes a widget of a form's class; the widget belongs to parent.
typedef QWidget *(*TKivWidgetCreator)(const QString &className, QWidget *parent, const QString &name);

// Designer form loader that builds the system's own widget classes through
// the creator table. It loads no Designer plug-ins: its plug-in path list
// is cleared, so a class that neither the toolkit nor a creator makes gets
// the toolkit loader's ordinary error for an unknown widget.
class TKivUILoader : public QUiLoader
{
    Q_OBJECT

public:
    explicit TKivUILoader(QObject *parent);

    // The loader of the process, made on first use and never deleted.
    static TKivUILoader *processLoader();

    // The widget of a Designer form's bytes, owned by parent (by the caller
    // without one); null when it is no form.
    QWidget *loadForm(const QByteArray &form, QWidget *parent);

    // Enters or replaces the creator of className.
    static void registerCreator(const QString &className, TKivWidgetCreator creator);
    static void unregisterCreator(const QString &className);

    // A registered creator first, else the toolkit's class (which falls
    // back to the form's <extends> class for unknown ones).
    QWidget *createWidget(const QString &className, QWidget *parent = nullptr,
                          const QString &name = QString()) override;

    // Creators by class name, for the whole process.
    static QMap<QString, TKivWidgetCreator> sCreatorMap;
};

#endif // TKIVUILOADER_H
