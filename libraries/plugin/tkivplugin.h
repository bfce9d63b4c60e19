#ifndef TKIVPLUGIN_H
#define TKIVPLUGIN_H

#include "tkivpluginbase.h"

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>

class TKivPluginAction;
class TKivPluginManager;
class TKivPluginPage;
class TKivXmlNode;

// Base of every plug-in: a named bundle of tasks registered with the plug-in
// manager, which is its QObject parent and parent dictionary. The plug-in
// owns its registered tasks, maps page picture names to side-bar pictures
// and passes its tasks' page changes on to the manager.
//
// The constructor registers the plug-in with the manager before a derived
// constructor runs. A plug-in whose name is taken stays unregistered.
class TKivPlugin : public TKivPluginBase
{
    Q_OBJECT

public:
    // config is not taken over and may be null.
    TKivPlugin(TKivPluginManager *manager, TKivXmlNode *config = nullptr, const char *name = nullptr);
    // Unregisters, then deletes the registered tasks.
    ~TKivPlugin() override;

    QString paramName() override;
    TKivPluginManager *manager() override;
    TKivPluginManager *getPluginManager();

    virtual QString reasonText();
    virtual TKivPluginAction *findAction(const QString &name);
    virtual void actionChanged(TKivPluginAction *action);
    virtual void setPageImage(const QString &name, const QString &image);
    // A null text when the name is not mapped.
    virtual QString pageImage(const QString &name);
    virtual TKivXmlNode *configuration();

    // Takes ownership; a task registered already is not added again.
    void registerAction(TKivPluginAction *action);
    // Gives ownership back.
    void unregisterAction(TKivPluginAction *action);
    // Unregisters and deletes every registered task.
    void clearActions();
    const QList<TKivPluginAction *> &actions() const { return m_actions; }

    // When the first part of the dotted path names a registered task, takes
    // that part off the path and answers the task; else null, path untouched.
    TKivPluginAction *resolveAction(QString &path);
    // The manager's page lookup, which throws TKivException for a dotted
    // address whose plug-in or task does not exist.
    TKivPluginPage *findPage(const QString &name);

    static QPixmap loadPixmap(const QString &name);

public slots:
    virtual bool jump(const QString &s);
    virtual void pageChanged(TKivPluginPage *pPage);
    virtual bool pageChanging(TKivPluginPage *pPageFrom, TKivPluginPage *&pPageTo, bool bNext);

protected:
    virtual bool doRegister();
    virtual bool doUnregister();

private:
    TKivPluginManager *m_manager;
    QList<TKivPluginAction *> m_actions;
    QMap<QString, QString> m_pageImages;
    TKivXmlNode *m_configuration;
};

#endif // TKIVPLUGIN_H
