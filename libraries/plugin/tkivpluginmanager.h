#ifndef TKIVPLUGINMANAGER_H
#define TKIVPLUGINMANAGER_H

#include "tkivcommandlineparser.h"
#include "tkivpluginbase.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

class QFrame;
class QMainWindow;
class TKivPlugin;
class TKivPluginAction;
class TKivPluginLibrary;
class TKivPluginPage;
class TKivPluginWidget;

// The hub of the wizard: the registry of plug-ins by name, the current task
// and the back history of pages. It moves the wizard forward and backward
// by asking the current task for the next page and telling the page widget
// (through changed()) which page to show, relays what pages and tasks ask
// of the window around them as signals, carries the shut-down state, loads
// translation modules once each and discovers plug-in libraries.
//
// Its dictionary has no parent: it ends every parameter chain. It deletes
// its registered plug-ins when destroyed; loaded libraries stay loaded.
class TKivPluginManager : public TKivPluginBase
{
    Q_OBJECT

public:
    // Opens the default log at the global parameter "log" and stores the
    // language code as the persistent global parameter "LanguageCode".
    TKivPluginManager(QObject *parent = nullptr, const char *name = nullptr, QFrame *frame = nullptr);
    ~TKivPluginManager() override;

    // False when the plug-in or its name is registered already.
    bool registerPlugin(TKivPlugin *plugin);
    bool unregisterPlugin(TKivPlugin *plugin);
    virtual TKivPlugin *findPlugin(const QString &name);
    int pluginCount() const { return m_plugins.size(); }
    const QList<TKivPlugin *> &pluginList() const { return m_plugins; }
    const QMap<QString, TKivPluginLibrary *> &libraryMap() const { return m_libraries; }
    // Deletes every registered plug-in.
    bool unloadPlugins();

    TKivPluginAction *action() const;
    TKivPluginPage *currentPage() const;
    bool atLastPage() const;
    // Removes the newest history entry equal to page.
    bool forgetPage(TKivPluginPage *page);

    // Dotted page addresses: "plugin.action.page", "action.page" or "page"
    // (a page of the current task). Throws TKivException when the named
    // plug-in or task does not exist.
    TKivPluginPage *findPage(const QString &path);

    // The non-empty reason texts of the plug-ins joined by " "; null when
    // there are none.
    virtual QString reasonText();
    QString sideBarImageName();
    bool hideDefaults() const { return m_hideDefaults; }
    QString appPath();

    TKivCommandLineParser &parser() { return m_parser; }
    QFrame *frame() const { return m_frame; }
    // Answers the previous frame.
    QFrame *setFrame(QFrame *frame);
    void setPluginWidget(TKivPluginWidget *widget) { m_pluginWidget = widget; }
    TKivPluginWidget *getPluginWidget() const { return m_pluginWidget; }
    void setMainWindow(QMainWindow *window) { m_mainWindow = window; }
    QMainWindow *getMainWindow() const { return m_mainWindow; }
    void claimArgument(const QString &text);
    QStringList unclaimedArgumentList() const { return m_unclaimedArguments; }

    // Plug-in discovery.
    int buildPluginPath();
    int buildPluginList(QStringList &list);
    int findPlugins();
    QStringList pluginPath() const { return m_pluginPath; }

signals:
    void changing(TKivPluginPage *pPageFrom, TKivPluginPage *&nPageTo, bool bNext, bool &bCancel);
    void changed(TKivPluginPage *pPage);
    void progress(int nPos, int nMax, const QString &szCaption);
    void hideDefaultChange(bool bHide);
    void changeAction(TKivPluginAction *pActionNew);
    void progBegin();
    void progEnd();
    void progMessage(const QString &s);
    void progRange(int min, int max);
    void progUpdate(int position);
    void nextEnableChange(bool enable);
    void backEnableChange(bool enable);
    void moveNext();
    void moveBack();
    void shutdown();
    void buttonCaption(int button, const QString &caption);
    void changeDecoration(bool enable = false);
    void refreshUi(TKivPluginBase *base);

public slots:
    // The current task's cancel, which reaches its current page; with no
    // page (the task list) the wizard shuts down.
    void cancel();
    // Without a page, asks the current task's search for the next one.
    bool nextPage(TKivPluginPage *pPage = nullptr);
    bool previousPage();
    void reset();
    // The task search: every task's updatePriority(), with progress.
    void updatePriorities();
    bool selectAction(TKivPluginAction *pAction);
    QString paramName() override;
    TKivPluginManager *manager() override;
    virtual void setHideDefaults(bool bHide);
    virtual bool jump(const QString &sTarget);
    virtual void pageChanged(TKivPluginPage *pPage);
    virtual bool pageChanging(TKivPluginPage *pPageFrom, TKivPluginPage *&pPageTo, bool bNext);
    virtual void actionChanged(TKivPluginAction *pAct);
    // The progress bracket: signals its start or end and, when both target
    // and slot (a SLOT() signature) are given, invokes the slot 1 ms later.
    virtual void progressBegin(QObject *target = nullptr, const char *slot = nullptr);
    virtual void progressEnd(QObject *target = nullptr, const char *slot = nullptr);
    virtual void progressMessage(const QString &s);
    virtual void progressRange(int min, int max);
    virtual void progressUpdate(int position);
    virtual void enableNext(bool enable);
    virtual void enableBack(bool enable);
    virtual void loadTranslation(const QString &moduleName);
    // No further forward page changes; emits shutdown().
    virtual void doShutdown();
    virtual void changeButtonCaption(int button, const QString &caption);
    virtual void decorate(bool enable = true);
    bool shuttingDown();
    void UiChanged(TKivPluginBase *base);
    bool hasPreviousPages();

private:
    QList<TKivPlugin *> m_plugins;
    QMap<QString, TKivPlugin *> m_pluginsByName;
    QMap<QString, TKivPluginLibrary *> m_libraries;
    QFrame *m_frame;
    // A task or page destroyed while referenced reads as none.
    QPointer<TKivPluginAction> m_action;
    QList<QPointer<TKivPluginPage>> m_history; // newest first; null: the task list
    bool m_hideDefaults = false;
    TKivCommandLineParser m_parser;
    QStringList m_pluginPath;
    QMap<QString, QString> m_loadedTranslations;
    QStringList m_unclaimedArguments;
    bool m_shuttingDown = false;
    TKivPluginWidget *m_pluginWidget = nullptr;
    QMainWindow *m_mainWindow = nullptr;
};

#endif // TKIVPLUGINMANAGER_H
