#ifndef TKIVUILOADER_H
#define TKIVUILOADER_H

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUiLoader>

class QWidget;

// Makes a widget of a form's class; the widget belongs to parent.
typedef QWidget *(*TKivWidgetCreator)(const QString &className, QWidget *parent, const QString &name);

// Designer form loader that builds the system's own widget classes through
// the creator table. It loads Designer plug-ins only for a class that
// neither the toolkit nor a creator can make: the toolkit's loader would
// otherwise load every plug-in (and Qt WebKit, Qt Quick and OpenGL through
// them) as it is made.
class TKivUILoader : public QUiLoader
{
    Q_OBJECT

public:
    explicit TKivUILoader(QObject *parent);

    // The loader of the process, made on first use and never deleted.
    static TKivUILoader *processLoader();

    // The widget of a Designer form's bytes, owned by parent (by the caller
    // without one); null when it is no form. As load(), but a label's
    // picture is read with kivReadPixmap.
    QWidget *loadForm(const QByteArray &form, QWidget *parent);

    // Enters or replaces the creator of className.
    static void registerCreator(const QString &className, TKivWidgetCreator creator);
    static void unregisterCreator(const QString &className);

    // A registered creator first, else the toolkit's class (which falls
    // back to the form's <extends> class for unknown ones). A class of
    // neither kind first brings in the Designer plug-ins below the
    // application's library paths (again when those paths have changed).
    QWidget *createWidget(const QString &className, QWidget *parent = nullptr,
                          const QString &name = QString()) override;

    // Creators by class name, for the whole process.
    static QMap<QString, TKivWidgetCreator> sCreatorMap;

private:
    void loadDesignerPlugins();

    QSet<QString> m_toolkitClasses;
    QStringList m_scannedLibraryPaths; // whose Designer plug-ins are loaded
};

#endif // TKIVUILOADER_H
