#ifndef TSTPHANDLER_H
#define TSTPHANDLER_H

#include "stp.h"
#include "tkivpluginbase.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class TKivPluginAction;
class TKivPluginPage;
class TKivXmlNode;
class TStpManager;

// The handler of one "component" element of the setup configuration, and
// the handler of the type "default". It answers what the element says about
// the component, keeps the component's selection and scheduling state,
// resolves that state against the other components (updateState) and
// reports state changes and messages through its signals. Installing is
// left to the derived handlers: the base setup() fails.
//
// The setup manager is the QObject parent and the parent dictionary; the
// component element belongs to the manager's configuration tree. The slots
// are the handler's script interface; their order is part of it.
class TStpHandler : public TKivPluginBase
{
    Q_OBJECT

public:
    enum eUiStyle { UiStyleNone = 1, UiStyleFull = 2, UiStyleQuiet = 3, UiStyleSilent = 4 };
    Q_ENUM(eUiStyle)
    enum eRole { RoleNone = 1, RoleSystem = 2, RoleSupport = 3, RoleProduct = 4 };
    Q_ENUM(eRole)
    enum eDefaultCheck { DefaultChecked = 0, DefaultUnchecked = 1, DefaultDisabled = 2 };
    Q_ENUM(eDefaultCheck)

    // name is the handler type; it becomes the object name.
    TStpHandler(TKivXmlNode *config, TStpManager *manager, const char *name);
    ~TStpHandler() override;

    // The factory of the type "default" and its registration.
    static TStpHandler *create(TStpManager *manager, TKivXmlNode *config);
    static void enregister();
    static STP::pfnHandlerFactory handlerFactory();

    // The base table: only the end row.
    static STP::sErrorText sErrorList[];

    virtual bool canSelectForInstallation();
    virtual bool defaultSelectionStatus();

signals:
    void progressUpdate(int position, int max);
    void aborting();
    void aborted();
    void progressMessage(const QString &message);
    void exceptionMessage(STP::eMessageType mtype, TStpHandler *handler);
    void background(bool enable);
    void enableCancel(bool enable);
    void stateChange(STP::eStatus state, TStpHandler *handler);

public slots:
    virtual void setNeedReboot(bool reboot);
    virtual bool needReboot();
    virtual STP::eStatus status();
    // Emits stateChange.
    virtual void setStatus(STP::eStatus status);
    virtual TKivXmlNode *config();
    virtual QString componentName();
    virtual bool componentDisabled();
    virtual QString displayName();
    virtual QString group();
    virtual QString description();
    virtual TStpHandler::eUiStyle uiStyle();
    virtual TStpHandler::eDefaultCheck defaultCheck();
    virtual void setUiStyle(TStpHandler::eUiStyle uistyle);
    virtual TStpHandler::eRole role();
    // Whether a failure of this component stops the install run.
    virtual bool short_circuit();
    virtual int estimatedProgressMax();
    // The element's child name: the one of the "locale" child for the
    // language of the run first, placeholders filled; def when absent.
    virtual QString translatableData(const QString &name, const QString &def = QString());
    // The element's own child name only, placeholders filled.
    virtual QString untranslatableData(const QString &name, const QString &def = QString());
    // Where a configured file is: the application directory, the root
    // path, the configuration's "root", the browse path. Native separators;
    // a null string when nothing is found.
    virtual QString findFile(const QString &name);
    virtual QString formatMessage(const QString &msg);
    virtual void createPages();
    virtual void prepare();
    virtual void cleanUp();
    // The "state_message" parameter; it keeps its {display_name} and
    // {scheduled_requirement_list} placeholders for the components page.
    void setStateMessage(const QString &msg);
    QString scheduledRequirementList(const QStringList &list);
    // Schedules page on the action and lists its name as this handler's.
    void addPage(TKivPluginAction *pia, TKivPluginPage *pp);
    QStringList pageList();
    TStpManager *setupManager();
    // Stores the text as the last message and emits exceptionMessage; a
    // fatal message also calls abort().
    void setError(STP::eMessageType type, const QString &error);
    // The last message as rich text: the text HTML-escaped, line breaks
    // as "<br/>".
    QString lastMessage();
    QString lookupError(ulong id);
    // The table is not taken over and must outlive the handler.
    void addErrorTable(STP::sErrorText *errorTable);
    bool isOptional();
    // Inline: the state pass and the components page ask every handler.
    bool isSelected() { return m_selected; }
    bool isEnabled() { return m_enabled; }
    bool isScheduled() { return m_scheduled; }
    QStringList provides();
    QStringList requires();
    // What the element's child tag (else deflt) directs: "install" ready,
    // "hold" done, anything else a fatal message made from err and failed.
    STP::eStatus configActionStatus(const QString &tag, const QString &deflt, const QString &msg = QString(),
                                    const QString &err = QString(),
                                    const QString &context = QStringLiteral("@default"));
    virtual bool setup();
    virtual bool remove();
    virtual void abort();
    virtual void enable(bool on);
    // Not owned; only scripts fill and read the list.
    void addDependency(TStpHandler *handler);
    void removeDependency(TStpHandler *handler);
    void removeAllDependencies();
    // 1 when the flag changed, else 0.
    int setSelected(bool selected);
    int setScheduled(bool scheduled);
    // The selection rule; true when the scheduled or the enabled flag
    // changed.
    bool updateState();
    int setEnabled(bool enabled);

public:
    virtual QString registrationName();

    // The state messages the selection rule sets, translated.
    struct StateTexts
    {
        QString essential;
        QString required;
        QString optional;
        QString pure;
    };
    static StateTexts stateTexts();
    // updateState() with the messages translated once for a whole pass.
    bool updateState(const StateTexts &texts);

    bool runImmediately() const { return m_runImmediately; }
    void setRunImmediately(bool immediately) { m_runImmediately = immediately; }
    const TStpHandlerList &dependencies() const { return m_dependencies; }

protected:
    // Sets the parameter, persisted or not, unless it holds that text
    // already: what the selection rule writes is mostly what it wrote at
    // the change before.
    void setChangedParam(const QString &name, const QString &value, bool persist);
    // The words of the localized child name split by kivCmdSplit, each
    // word's placeholders filled afterwards, so that a value never adds or
    // joins arguments.
    QStringList translatableWords(const QString &name);
    // The stored status, without evaluating it.
    STP::eStatus storedStatus() const { return m_status; }
    // The program file an installer handler starts: the file its search
    // located, else, when the configured installer is a bare name found
    // nowhere beside the installer, that program along PATH; empty when
    // there is none.
    static QString installerProgram(const QString &located, const QString &configured);
    // The working directory of installer programs: the application
    // directory, so that relative paths in a command line name files
    // beside the installer wherever it was started from.
    static QString installerWorkingDirectory();

private:
    TKivXmlNode *m_config;
    TStpManager *m_manager;
    STP::eStatus m_status = STP::StatusUnknown;
    QString m_lastMessage;
    bool m_aborted = false;
    bool m_enabled = true;
    bool m_needReboot = true;
    bool m_runImmediately = false;
    bool m_selected = true;
    bool m_scheduled = true;
    int m_uiStyle = 0;
    int m_role = 0;
    int m_defaultCheck = 0;
    // What the selection rule and the components page read from the
    // element, read once when the handler is made: they run for every
    // component at every change of the selection, and the element stays
    // as it is meanwhile.
    QString m_name;           // the attribute "name"
    bool m_essential = false; // the default check is "disabled"
    bool m_pure = false;
    bool m_disabled = false; // the attribute "disabled" is "True"
    std::vector<STP::sErrorText *> m_errorTables;
    QStringList m_pageList;
    TStpHandlerList m_dependencies;
    QStringList m_provides;
    QStringList m_requires;
};

Q_DECLARE_METATYPE(TStpHandlerList)

#endif // TSTPHANDLER_H
