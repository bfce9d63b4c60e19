#ifndef TSTPMANAGER_H
#define TSTPMANAGER_H

#include "stp.h"
#include "tkivpluginaction.h"
#include "tkivpluginbase.h"
#include "tstphandler.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

class TKivAuthenticator;
class TKivXmlNode;
class TStpBrowseValidator;

Q_DECLARE_OPAQUE_POINTER(TKivAuthenticator *)
Q_DECLARE_METATYPE(TKivAuthenticator *)
Q_DECLARE_OPAQUE_POINTER(TStpBrowseValidator *)
Q_DECLARE_METATYPE(TStpBrowseValidator *)

// The setup manager: the install task's way to the setup configuration
// ("setup.xml") and to the component handlers. It loads the configuration,
// builds one handler per accepted component through the handler factories,
// resolves which components are scheduled, answers the texts the pages
// show, runs the installation and writes the install record.
//
// The install action is the QObject parent and the parent dictionary; the
// handlers are the manager's children. Scripts reach it as the action's
// object "SetupManager"; its signals, slots and properties are its script
// interface, in this order.
class TStpManager : public TKivPluginBase
{
    Q_OBJECT
    Q_PROPERTY(QString configPath READ configPath)
    Q_PROPERTY(QString configName READ configName WRITE setConfigName)
    Q_PROPERTY(bool hasConfig READ hasConfig)
    Q_PROPERTY(TKivPluginAction *installAction READ installAction WRITE setInstallAction)

public:
    // The result of running one handler.
    enum eInstallResult { InstallFailed = 0, InstallSucceeded = 1, InstallNotRun = 2, InstallStopRun = 3 };
    Q_ENUM(eInstallResult)
    // The outcome of the install run, which the exit status and the
    // completion page tell: cancelled until a run has ended (the wizard
    // was left before it); failed when start() answered 0 or a handler
    // ended failed or reported an error; not recorded when everything was
    // installed but the install record could not be written.
    enum eRunResult { RunCancelled = 0, RunSucceeded = 1, RunFailed = 2, RunNotRecorded = 3 };
    Q_ENUM(eRunResult)

    explicit TStpManager(TKivPluginAction *action);
    ~TStpManager() override;

    // Handler type name -> factory; made on first use, never freed.
    static QMap<QString, STP::pfnHandlerFactory> *handlerFactoryMap();
    static QMap<QString, STP::pfnHandlerFactory> *spHandlerFactoryMap;

    // The configuration root's first child name into the manager parameter
    // name (not persisted); def when that text is empty and def is not null.
    void setParameter(const QString &name, const QString &def);
    void setParameters();

    // The child name of node's "locale" child for the language of the run,
    // else node's own first child name; the null node when neither exists.
    static TKivXmlNode *localizedChild(TKivXmlNode *node, const QString &name);

signals:
    void aborting();
    void aborted();
    void progressUpdate(int position, int max);
    void progressMessage(const QString &message);
    void finished(STP::eStatus status);
    void sigBackground(bool enable);
    void stateChange(STP::eStatus state, TStpHandler *handler);
    void exceptionMessage(STP::eMessageType mtype, TStpHandler *handler);
    void enableCancel(bool enable);

public slots:
    int handlerCount();
    QStringList handlersPageList();
    // Null out of range.
    TStpHandler *handler(int index);
    TStpManager::eInstallResult runHandler(TStpHandler *h);
    // A second registration of a name replaces its factory.
    static void registerHandlerFactory(const char *name, STP::pfnHandlerFactory factory);
    bool cancelling();
    // Replaces the configuration and rebuilds the handlers. The node is not
    // taken over: the caller keeps it alive as long as the manager uses it.
    virtual void setConfiguration(TKivXmlNode *node);
    void setTranslationList(const QStringList &sl);
    QStringList translationList();
    QString rootPath();
    TKivXmlNode *configuration();
    QString paramName() override;
    TKivPluginManager *manager() override;
    QString pageString(const QString &page, const QString &name, const QString &def = QString());
    QString localizedString(TKivXmlNode *node, const QString &name, const QString &def);
    QString configurationString(TKivXmlNode *node, const QString &name, const QString &def);
    int optionalCount();
    QString sidebarImage();
    bool hasConfig();
    bool configHasChild(const QString &name);
    void setDefaultBrowsePath(const QString &path);
    // Not taken over.
    void setBrowseValidator(TStpBrowseValidator *pbv);
    QString browsePath();
    void setInstallAction(TKivPluginAction *pia);
    TKivPluginAction *installAction();
    TKivAuthenticator *authenticator();
    // Writes the install record; false, with the reason logged and kept
    // (installRecordError), when it could not.
    bool writeInstallToken();
    void clearDependencyMaps();
    void setConfigName(const QString &name);
    QString configName();
    QString configPath();
    // Runs the installation: 1 (InstallSucceeded) when it succeeded, else 0;
    // its outcome stays as runResult(). The install record is written
    // after a successful run in which some handler installed its component
    // or every product component was installed already.
    virtual TStpManager::eInstallResult start();
    virtual void abort();
    void setNeedReboot();
    bool needReboot();
    // Relays a handler's wish to hide (true) or show the main window.
    virtual void background(bool enable);
    void setRootPath(const QString &path);
    virtual void rebuildHandlerList();
    virtual void cancel();
    // Reads configName along searchpath (":/;@/;./" when empty) unless a
    // configuration is present; always true. client is not used. Without a
    // configuration afterwards it logs why ("stpinstall no configuration").
    bool loadConfig(TKivPluginBase *client, const QStringList &searchpath = QStringList());
    void updateHandlerStates();
    TStpHandlerList listRequirersForFeature(const QString &feature);
    TStpHandlerList listProvidersForFeature(const QString &feature);
    void addProvider(const QString &name, TStpHandler *handler);
    void addRequirer(const QString &name, TStpHandler *handler);
    // Why nothing can be installed with this configuration, for the first
    // page (translated, rich text): setup.xml missing, there but not
    // readable, not well-formed or of another root element, or the
    // configuration errors one a line. Empty when there is nothing wrong.
    QString configurationProblem();
    // The outcome of the latest install run.
    TStpManager::eRunResult runResult();
    // Why the last install record could not be written; empty when it was.
    QString installRecordError();

public:
    // Why the file found along the search list is not used: the reason it
    // could not be read, the parser's reason, or that its root element is
    // not "setup"; empty when the configuration was read or no file was
    // found.
    QString configError();
    // The line of the parser's reason; 0 when no line applies.
    int configErrorLine();
    // What in the configuration keeps anything from being installed: a
    // component naming a handler type without a factory, or requiring a
    // feature that no component of the list provides. One text each, in
    // configuration order; empty when there is none.
    QStringList configurationErrors();

    // Deletes the handlers.
    virtual void cleanHandlerList();

private:
    // Parses bytes read from file; the "setup" root or null, with a log
    // line naming file when the bytes give none.
    TKivXmlNode *readConfiguration(const QByteArray &bytes, const QString &file);
    // Where the configuration file was found, with its name.
    QString configFile();
    void freeDocuments();
    // How a configuration error names a component: its name, else its
    // display name, else its position among the components (from 1).
    QString componentLabel(TKivXmlNode *component, int position);
    // Logs text and adds it to the configuration errors.
    void addConfigurationError(const QString &text);
    // Whether the selection rule of a handler at or before position in the
    // handler list reads the schedule of h.
    bool scheduleReadUpTo(TStpHandler *h, int position);
    // Connects (or disconnects) what h tells while it runs to the manager.
    void relayHandler(TStpHandler *h, bool relay);
    // What the run's handlers tell, for its outcome.
    void noteState(STP::eStatus state, TStpHandler *handler);
    void noteMessage(STP::eMessageType mtype, TStpHandler *handler);

    TKivXmlNode *m_configuration = nullptr;
    QString m_configPath;
    QString m_configError;
    int m_configErrorLine = 0;
    QStringList m_configurationErrors;
    TStpHandlerList m_handlers;
    // Each handler's index in the list.
    QHash<TStpHandler *, int> m_positions;
    bool m_cancelling = false;
    bool m_needReboot = false;
    bool m_backgrounded = true;
    eRunResult m_runResult = RunCancelled;
    QString m_installRecordError;
    // While start() runs: the handlers whose latest state is "failed", and
    // whether one reported an error.
    bool m_running = false;
    QSet<TStpHandler *> m_failedHandlers;
    bool m_errorReported = false;
    QString m_rootPath;
    int m_optionalCount = 0;
    QStringList m_translationList;
    TKivPluginAction *m_installAction;
    TKivAuthenticator *m_authenticator = nullptr;
    QString m_configName;
    QMap<QString, TStpHandlerList *> m_providers;
    QMap<QString, TStpHandlerList *> m_requirers;
    // The features under which each handler stands in the two maps.
    QHash<TStpHandler *, QStringList> m_listedFeatures;
    // Documents this manager read, whole; freed with the manager, because
    // the configuration and nodes handed out point into them.
    QList<TKivXmlNode *> m_documents;
};

#endif // TSTPMANAGER_H
