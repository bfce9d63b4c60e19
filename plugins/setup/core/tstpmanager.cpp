/*
 * Reads the setup configuration, makes handlers for its component elements and runs them to
 * install the product. loadConfig() parses the XML, and rebuildHandlerList() turns it into the
 * handler list and two maps from a feature to its providers and requirers. start() runs the
 * handlers through runHandler(), which relays their signals to the manager's own; noteState() and
 * noteMessage() listen to those and help decide runResult(). Handler factories must be registered
 * before the configuration is loaded, since a component whose type has no factory is reported as
 * an error and gets no handler.
 */
#include "tstpmanager.h"

#include "kivutils.h"
#include "stppage.h"
#include "stpscripttypes.h"
#include "tkivchildprocess.h"
#include "tkivdynamicuimanager.h"
#include "tkivfile.h"
#include "tkivxmlnode.h"
#include "tstphandler.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

QMap<QString, STP::pfnHandlerFactory> *TStpManager::spHandlerFactoryMap = nullptr;

namespace {

// Set by the first background() call of the process.
bool sBackgroundCalled = false;

// A present element's text: empty, never null, when it holds none.
QString presentText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Every node of the tree under root, root included.
void collectTree(TKivXmlNode *root, QList<TKivXmlNode *> &nodes)
{
    if (!root || root->isNull())
        return;
    nodes.append(root);
    const TKivXmlNodeIterator end = root->endChildren();
    // The empty name selects all children. On an element they come grouped by name, not in
    // document order, which does not matter for freeing them.
    for (TKivXmlNodeIterator it = root->children(QString(), TKivDomFilter::null()); it != end; ++it)
        collectTree(*it, nodes);
}

// Nodes do not own their children: free the whole tree.
void freeTree(TKivXmlNode *root)
{
    // The list is complete before the first delete, because the walk reads the child list of each
    // node it passes.
    QList<TKivXmlNode *> nodes;
    collectTree(root, nodes);
    qDeleteAll(nodes);
}

bool isFailure(TStpManager::eInstallResult result)
{
    return result == TStpManager::InstallFailed || result == TStpManager::InstallStopRun;
}

} // namespace

TStpManager::TStpManager(TKivPluginAction *action)
    : TKivPluginBase(static_cast<TKivPluginBase *>(action), "SetupManager"),
      m_rootPath(kivAppPath()),
      m_installAction(action),
      m_configName(QStringLiteral("setup.xml"))
{
    // Scripts make managers on the process's engine and call its slots.
    static const bool registered = [] {
        // Runs once in the process, for the first manager made, because it initialises a local
        // static.
        stpRegisterScriptTypes(TKivDynamicUiManager::defaultUiManager()->engine());
        return true;
    }();
    Q_UNUSED(registered);
    setDefaultBrowsePath(QString());
    setBrowseValidator(nullptr);
    // What the pages hear of a run decides its outcome too.
    connect(this, &TStpManager::stateChange, this, &TStpManager::noteState);
    // A handler's messages count only while relayHandler() or start() has connected them to the
    // manager's signal.
    connect(this, &TStpManager::exceptionMessage, this, &TStpManager::noteMessage);
}

TStpManager::~TStpManager()
{
    // The handlers point into the configuration: they go first.
    cleanHandlerList();
    clearDependencyMaps();
    freeDocuments();
}

QMap<QString, STP::pfnHandlerFactory> *TStpManager::handlerFactoryMap()
{
    // Made on first use, so a factory can be registered even while static objects of other source
    // files are being initialised: the pointer itself is null before any of them runs.
    if (!spHandlerFactoryMap)
        spHandlerFactoryMap = new QMap<QString, STP::pfnHandlerFactory>();
    return spHandlerFactoryMap;
}

void TStpManager::registerHandlerFactory(const char *name, STP::pfnHandlerFactory factory)
{
    if (!name)
        return;
    const QString type = QString::fromUtf8(name);
    // A second factory registered under the same name replaces the first.
    handlerFactoryMap()->insert(type, factory);
    kivDebug(QStringLiteral("TStpManager registered handler factory: %1, %2")
                 .arg(type)
                 .arg(qulonglong(reinterpret_cast<quintptr>(factory))));
}

void TStpManager::setParameter(const QString &name, const QString &def)
{
    const QString text = m_configuration ? m_configuration->child(name, TKivDomFilter::null(), 0)->data() : QString();
    // The parameter is set in either case. An empty or missing element takes def, unless def is
    // null; then the element's own text is set, empty as it is.
    if (text.isEmpty() && !def.isNull())
        setParam(name, def, false);
    else
        setParam(name, text, false);
}

void TStpManager::setParameters()
{
    static const char *const names[] = {"title", "product", "version", "variant",
                                        "osversion", "sidebar", "root", "display_status"};
    for (const char *name : names) {
        const QString key = QString::fromLatin1(name);
        // Without their elements, "product" is set to a null string but "variant" to an empty one,
        // because only "variant" has a default that is not null.
        setParameter(key, key == QLatin1String("variant") ? QStringLiteral("") : QString());
    }
}

void TStpManager::cleanHandlerList()
{
    const TStpHandlerList handlers = m_handlers;
    // The member list is emptied before the deletes, so code reached from a handler's destructor
    // finds no deleted handler in it.
    m_handlers.clear();
    qDeleteAll(handlers);
    m_optionalCount = 0;
}

// Looks in the "locale" child for the current language first and falls back to the node's own
// child. With the language "de" and a matching locale that holds no "title", the node's own
// "title" is answered.
TKivXmlNode *TStpManager::localizedChild(TKivXmlNode *node, const QString &name)
{
    if (!node || node->isNull())
        return TKivXmlNode::nullNode();
    // The filter for the language, parsed again only when the code
    // changes: a click among thousands of components asks for it each.
    static QString filterCode;
    static TKivDomFilter filter;
    const QString code = kivLanguageCode();
    // The null test is needed because QString treats null and empty as equal: with an empty
    // language code the comparison alone would never build the first filter.
    if (filterCode.isNull() || code != filterCode) {
        filter = TKivDomFilter(QStringLiteral("name=%1").arg(code));
        filterCode = code;
    }
    TKivXmlNode *locale = node->child(QStringLiteral("locale"), filter, 0);
    if (!locale->isNull()) {
        TKivXmlNode *child = locale->child(name, TKivDomFilter::null(), 0);
        if (!child->isNull())
            return child;
    }
    return node->child(name, TKivDomFilter::null(), 0);
}

int TStpManager::handlerCount()
{
    return m_handlers.size();
}

QStringList TStpManager::handlersPageList()
{
    QStringList pages;
    for (TStpHandler *h : qAsConst(m_handlers))
        pages += h->pageList();
    return pages;
}

TStpHandler *TStpManager::handler(int index)
{
    return index >= 0 && index < m_handlers.size() ? m_handlers.at(index) : nullptr;
}

TStpManager::eInstallResult TStpManager::runHandler(TStpHandler *h)
{
    // Null, unscheduled and finished handlers leave here before any signal is connected or state
    // changed, so start() need not test for them.
    if (!h || !h->isScheduled() || h->status() == STP::StatusDone)
        return InstallNotRun;
    // Ending on a signal: the run stops, as failed.
    if (TKivChildProcess::isEnding()) {
        kivDebug(QStringLiteral("Setup Manager: %1 not run: the installer is ending").arg(h->displayName()));
        return InstallStopRun;
    }

    // Connected before the status changes, so that whatever the handler signals from setStatus()
    // on reaches the pages and the run's outcome.
    relayHandler(h, true);
    h->setStatus(STP::StatusInstalling);
    // The handler can allow cancelling again while it runs, since its own enableCancel signal is
    // relayed.
    emit enableCancel(false);

    eInstallResult result;
    if (h->setup()) {
        kivDebug(QStringLiteral("@@@@ Setup succeeded for handler %1").arg(h->displayName()));
        result = InstallSucceeded;
    } else {
        kivDebug(QStringLiteral("@@@@ Setup failed for handler %1").arg(h->displayName()));
        // short_circuit() is asked only after a failure. InstallStopRun makes start() leave its
        // loops, while InstallFailed lets it go on with the next handler.
        result = h->short_circuit() ? InstallStopRun : InstallFailed;
    }

    // Without this, a second run of the same handler would connect again and pass on each signal
    // twice.
    relayHandler(h, false);
    return result;
}

void TStpManager::relayHandler(TStpHandler *h, bool relay)
{
    // What a running handler tells, as the manager passes it on: the
    // handler's signal to the manager's signal or slot.
    const auto pass = [this, h, relay](auto signal, auto member) {
        if (relay)
            connect(h, signal, this, member);
        else
            disconnect(h, signal, this, member);
    };
    pass(&TStpHandler::progressUpdate, &TStpManager::progressUpdate);
    pass(&TStpHandler::progressMessage, &TStpManager::progressMessage);
    // This one goes to a function that drops repeated values, where the others go straight to a
    // signal.
    pass(&TStpHandler::background, &TStpManager::background);
    pass(&TStpHandler::stateChange, &TStpManager::stateChange);
    pass(&TStpHandler::exceptionMessage, &TStpManager::exceptionMessage);
    pass(&TStpHandler::enableCancel, &TStpManager::enableCancel);
}

void TStpManager::noteState(STP::eStatus state, TStpHandler *handler)
{
    // States sent outside start() do not count. Within a run the latest state of a handler
    // decides: one that reports StatusFailed and later StatusDone is taken out of the set again.
    if (!m_running)
        return;
    if (state == STP::StatusFailed)
        m_failedHandlers.insert(handler);
    else
        m_failedHandlers.remove(handler);
}

void TStpManager::noteMessage(STP::eMessageType mtype, TStpHandler *)
{
    // Unlike a failed state, an error is not taken back by later signals; the flag is cleared only
    // when start() begins another run.
    if (m_running && (mtype == STP::MessageError || mtype == STP::MessageFatal))
        m_errorReported = true;
}

bool TStpManager::cancelling()
{
    return m_cancelling || TKivChildProcess::isEnding();
}

// A null pointer and the null node both become nullptr, so the other methods need to test only the
// pointer. The node is not taken over: freeDocuments() frees only the trees that
// readConfiguration() made.
void TStpManager::setConfiguration(TKivXmlNode *node)
{
    // A tree read earlier stays until the manager goes: node may lie in it.
    m_configuration = node && !node->isNull() ? node : nullptr;
    rebuildHandlerList();
}

void TStpManager::setTranslationList(const QStringList &sl)
{
    m_translationList = sl;
}

QStringList TStpManager::translationList()
{
    return m_translationList;
}

QString TStpManager::rootPath()
{
    return m_rootPath;
}

TKivXmlNode *TStpManager::configuration()
{
    return m_configuration;
}

QString TStpManager::paramName()
{
    return QStringLiteral("/%1").arg(QStringLiteral("StpManager"));
}

TKivPluginManager *TStpManager::manager()
{
    return nullptr;
}

// def is answered when the page or its text element is missing. An element that is present but
// empty gives an empty string instead, so a configuration can blank out a text.
QString TStpManager::pageString(const QString &page, const QString &name, const QString &def)
{
    if (!m_configuration)
        return def;
    TKivXmlNode *element = m_configuration->child(page, TKivDomFilter::null(), 0);
    if (element->isNull())
        return def;
    TKivXmlNode *child = localizedChild(element, name);
    if (child->isNull())
        return def;
    // A page shows the run's product texts; one the run has not is left out.
    return presentText(kivSubstituteXml(stpProductText(presentText(child->data()), this), element, this, false));
}

QString TStpManager::localizedString(TKivXmlNode *node, const QString &name, const QString &def)
{
    // A null node needs no test here: localizedChild() answers the null node for it, which leads
    // to def.
    TKivXmlNode *child = localizedChild(node, name);
    if (child->isNull())
        return def;
    return presentText(kivSubstituteXml(presentText(child->data()), node, this, false));
}

QString TStpManager::configurationString(TKivXmlNode *node, const QString &name, const QString &def)
{
    if (!node || node->isNull())
        return def;
    // Only the node's own child is read; unlike localizedString(), this takes no account of
    // "locale" children.
    TKivXmlNode *child = node->child(name, TKivDomFilter::null(), 0);
    if (child->isNull())
        return def;
    return presentText(kivSubstituteXml(presentText(child->data()), node, this, false));
}

int TStpManager::optionalCount()
{
    return m_optionalCount;
}

QString TStpManager::sidebarImage()
{
    const QString text = kivSubstChildDataXml(QStringLiteral("sidebar"), m_configuration, this);
    // A text with this prefix is answered whole and never treated as a file name.
    if (text.startsWith(QLatin1String("PNG:")))
        return text;

    const QString s = paramString(QStringLiteral("sidebar"));
    QString r = paramString(QStringLiteral("root"));
    if (s.isEmpty())
        return QString();
    if (r.isEmpty())
        r = m_rootPath;
    if (QDir::isAbsolutePath(s))
        return s;
    // A relative name is taken in the application directory, never in the
    // working directory; a relative root likewise. Found nowhere, the name
    // stays as it is, for the resource folder and the compiled-in images.
    const QString appPath = TKivFile::appPath();
    const QString inAppDir = appPath.isEmpty() ? QString() : QDir(appPath).absoluteFilePath(s);
    if (!inAppDir.isEmpty() && QFileInfo::exists(inAppDir))
        return inAppDir;
    // With the name "side.png", the root "media" and the application in /opt/app,
    // /opt/app/side.png was tried above and /opt/app/media/side.png is tried now. If neither
    // exists, "side.png" is answered.
    if (!r.isEmpty()) {
        const QString root = QDir::isAbsolutePath(r) || appPath.isEmpty() ? r : QDir(appPath).absoluteFilePath(r);
        // The root is still relative here only when the application path is unknown. Testing it
        // then would search the working directory, so it is passed over.
        if (QDir::isAbsolutePath(root)) {
            const QString inRoot = QDir(root).absoluteFilePath(s);
            if (QFileInfo::exists(inRoot))
                return inRoot;
        }
        return s;
    }
    return inAppDir.isEmpty() ? s : inAppDir;
}

bool TStpManager::hasConfig()
{
    return m_configuration != nullptr;
}

bool TStpManager::configHasChild(const QString &name)
{
    if (!m_configuration)
        return false;
    return !m_configuration->child(name, TKivDomFilter::null(), 0)->isNull();
}

void TStpManager::setDefaultBrowsePath(const QString &path)
{
    setParam(QStringLiteral("browsepath"), path, false);
}

void TStpManager::setBrowseValidator(TStpBrowseValidator *pbv)
{
    setPointer(QStringLiteral("browsevalidator"), pbv);
}

QString TStpManager::browsePath()
{
    return paramString(QStringLiteral("browsepath"));
}

void TStpManager::setInstallAction(TKivPluginAction *pia)
{
    m_installAction = pia;
}

TKivPluginAction *TStpManager::installAction()
{
    return m_installAction;
}

TKivAuthenticator *TStpManager::authenticator()
{
    return m_authenticator;
}

bool TStpManager::writeInstallToken()
{
    const QString product = paramString(QStringLiteral("product"));
    const QString version = paramString(QStringLiteral("version"));
    // The product names the store's file: it must not lead elsewhere.
    QString application = product;
    // A product "A/B" becomes "A_B", which stays one file name inside the folder.
    application.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
    // The system-wide store's file, named as QSettings names it: the first
    // folder of XDG_CONFIG_DIRS. What stands there and is not a regular file
    // is refused before it is read (a pipe would block) or replaced.
    const QString folder =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation).value(1, QStringLiteral("/etc/xdg"));
    // QSettings names the store after the organization alone when there is no application name, so
    // an empty product gets no subfolder.
    const QString name = application.isEmpty() ? QStringLiteral("Brevicor.conf")
                                               : QStringLiteral("Brevicor/%1.conf").arg(application);
    const QString fileName = QDir(folder).filePath(name);
    // A null answer means that the file is not refused; it also wipes out the error of an earlier
    // call.
    m_installRecordError = TKivPluginBase::settingsFileRefusal(fileName);
    if (!m_installRecordError.isNull()) {
        kivDebug(QStringLiteral("Could not write the install record %1: %2").arg(fileName, m_installRecordError));
        return false;
    }
    QSettings settings(fileName, QSettings::NativeFormat);
    // For version 2.1 the key is "/2.1/Setup/LastInstalled", so each version keeps its own time
    // and installing the same version again overwrites it.
    const QString key = QStringLiteral("/%1/Setup/LastInstalled").arg(version);
    const QString value = QString::number(quint32(QDateTime::currentSecsSinceEpoch()));
    kivDebug(QStringLiteral("Writing LastInstalled token: %1 to %2").arg(value, key));
    settings.setValue(key, value);
    // setValue() changes only the store in memory. The file is written here, and only after that
    // does status() tell whether writing worked.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    m_installRecordError = TKivPluginBase::settingsWriteFailure(settings.fileName());
    // Ensures a reason that is not null after each failure, even when settingsWriteFailure() finds
    // none.
    if (m_installRecordError.isNull())
        m_installRecordError = QStringLiteral("the settings store refused the file");
    kivDebug(QStringLiteral("Could not write the install record %1: %2").arg(settings.fileName(), m_installRecordError));
    return false;
}

QString TStpManager::installRecordError()
{
    return m_installRecordError;
}

TStpManager::eRunResult TStpManager::runResult()
{
    return m_runResult;
}

void TStpManager::clearDependencyMaps()
{
    // The maps own their lists but not the handlers in them, so this may run after
    // cleanHandlerList() has deleted the handlers.
    qDeleteAll(m_providers);
    m_providers.clear();
    qDeleteAll(m_requirers);
    m_requirers.clear();
}

void TStpManager::setConfigName(const QString &name)
{
    m_configName = name;
}

QString TStpManager::configName()
{
    return m_configName;
}

QString TStpManager::configPath()
{
    return m_configPath;
}

QString TStpManager::configError()
{
    return m_configError;
}

int TStpManager::configErrorLine()
{
    return m_configErrorLine;
}

QStringList TStpManager::configurationErrors()
{
    return m_configurationErrors;
}

QString TStpManager::configFile()
{
    // The folder ":/" gives ":/setup.xml" and "/opt/app" gives "/opt/app/setup.xml". An empty
    // folder would give "/setup.xml", which is why configurationProblem() names the bare file when
    // nothing was found.
    return m_configPath.endsWith(QLatin1Char('/')) ? m_configPath + m_configName
                                                    : QStringLiteral("%1/%2").arg(m_configPath, m_configName);
}

QString TStpManager::configurationProblem()
{
    // "&", "<" and ">" of the words shown as they are in rich text.
    auto plain = [](QString text) {
        // "&" must be replaced first. Done last, it would also change the references just made,
        // and "a<b" would end as "a&amp;lt;b".
        return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"))
            .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    };
    if (!m_configuration) {
        if (m_configPath.isEmpty() && m_configError.isEmpty())
            return tr("The setup configuration \"setup.xml\" could not be found. Nothing can be installed.");
        // Found nowhere readable, the file is named as it was looked for.
        const QString file = m_configPath.isEmpty() ? m_configName : configFile();
        if (m_configErrorLine > 0)
            return tr("The setup configuration \"%1\" was found but could not be read: %2 at line %3. "
                      "Nothing can be installed.")
                .arg(plain(file), plain(m_configError), QString::number(m_configErrorLine));
        return tr("The setup configuration \"%1\" was found but could not be read: %2. Nothing can be installed.")
            .arg(plain(file), plain(m_configError));
    }
    // A null string tells the caller that there is nothing to report.
    if (m_configurationErrors.isEmpty())
        return QString();
    QStringList lines;
    for (const QString &error : qAsConst(m_configurationErrors))
        lines.append(plain(error));
    return tr("The setup configuration \"%1\" has errors:<br>%2<br>Nothing can be installed.")
        .arg(plain(configFile()), lines.join(QStringLiteral("<br>")));
}

// Works in two passes. The first runs the handlers that must run immediately and counts products,
// earlier failures and progress steps; the second runs the other selected handlers. cleanUp() and
// the install record follow, whatever the passes gave.
TStpManager::eInstallResult TStpManager::start()
{
    const TStpHandlerList handlers = m_handlers;
    for (TStpHandler *h : handlers)
        h->prepare();
    // Set after prepare(), so states and messages sent while preparing do not count toward the
    // result.
    m_running = true;
    m_failedHandlers.clear();
    m_errorReported = false;

    int products = 0;
    int productsDone = 0;
    int failedAtStart = 0;
    int progressTotal = 0;
    eInstallResult last = InstallSucceeded;
    bool success = true;
    bool installed = false;

    for (TStpHandler *h : handlers) {
        connect(h, &TStpHandler::exceptionMessage, this, &TStpManager::exceptionMessage);
        // Read before the handler can run in this loop. A product that an immediate handler
        // installs now still counts as not done, so productsDone covers only products installed
        // before the run.
        const STP::eStatus s = h->status();
        // For a scheduled handler that had failed already, this signal also puts it into
        // m_failedHandlers through noteState(), which makes the run's result RunFailed.
        if (h->isScheduled())
            emit stateChange(s, h);
        bool stop = false;
        if (h->runImmediately()) {
            last = runHandler(h);
            installed = installed || last == InstallSucceeded;
            if (isFailure(last)) {
                kivDebug(QStringLiteral("Setup Manager: start: Setup failed for immediate handler %1")
                             .arg(h->displayName()));
                success = false;
                if (last == InstallStopRun) {
                    kivDebug(QStringLiteral("Setup Manager start: short circuit immediate handler"));
                    stop = true;
                }
            }
        }
        // A handler that stops the run is left out of the counts, and so are those after it,
        // because the loop ends below.
        if (!stop) {
            if (h->role() == TStpHandler::RoleProduct) {
                ++products;
                if (s == STP::StatusDone)
                    ++productsDone;
            }
            if (s == STP::StatusFailed) {
                // Nothing of the product is installed after this: no record.
                kivDebug(QStringLiteral("Setup Manager: start: handler %1 had failed before the run")
                             .arg(h->displayName()));
                ++failedAtStart;
                success = false;
            } else if (s != STP::StatusDone) {
                progressTotal += h->estimatedProgressMax();
            }
        }
        disconnect(h, &TStpHandler::exceptionMessage, this, &TStpManager::exceptionMessage);
        if (stop)
            break;
    }

    // Gives the pages the full length before the second pass. Handlers that were done or failed at
    // the start add nothing to it.
    emit progressUpdate(0, progressTotal);

    // Skipped when all products were installed before the run or a handler had already failed.
    // With two products and one of them done, 1 differs from 2 and the pass runs; without any
    // product component, 0 equals 0 and only immediate handlers have run.
    if (productsDone != products && failedAtStart == 0) {
        for (TStpHandler *h : handlers) {
            // last still holds the first pass's answer on entry, so an immediate handler that
            // stopped the run keeps this pass from running anything.
            if (last == InstallStopRun)
                break;
            if (h->runImmediately())
                continue;
            if (h->isSelected()) {
                last = runHandler(h);
                // Once true it stays true: one component installed is enough for a record, even if
                // later ones are passed over.
                installed = installed || last == InstallSucceeded;
            }
            // A component passed over (not scheduled, or installed already)
            // is no failure.
            if (isFailure(last)) {
                kivDebug(QStringLiteral("Setup Manager: start: Setup failed for handler %1").arg(h->displayName()));
                success = false;
                if (last == InstallStopRun) {
                    kivDebug(QStringLiteral("Setup Manager: start: short circuit handler"));
                    break;
                }
            }
        }
    }

    // Each handler is cleaned up, also those that never ran or came after a stop, to match the
    // prepare() calls at the start.
    for (TStpHandler *h : handlers)
        h->cleanUp();

    // A run that installed nothing leaves no record of an installation,
    // unless the product was installed before it: the record is true then.
    bool recorded = true;
    // The test for products above 0 is needed because without product components 0 equals 0, which
    // would record an installation that never took place.
    if (success && (installed || (products > 0 && productsDone == products)))
        recorded = writeInstallToken();
    else if (success)
        kivDebug(QStringLiteral("Setup Manager: start: nothing was installed; no install record written"));

    m_running = false;
    // success holds what the handlers answered, the other two what they signalled, so a run can be
    // RunFailed although each setup() succeeded. A run with nothing to record counts as
    // RunSucceeded, since recorded starts as true.
    if (!success || m_errorReported || !m_failedHandlers.isEmpty())
        m_runResult = RunFailed;
    else
        m_runResult = recorded ? RunSucceeded : RunNotRecorded;
    m_failedHandlers.clear();
    kivDebug(QStringLiteral("Setup Manager: start: returning %1").arg(success ? 1 : 0));
    // Rests on the handlers' answers alone. Errors that were only signalled, and a record that
    // could not be written, show in runResult() instead.
    return success ? InstallSucceeded : InstallFailed;
}

void TStpManager::abort()
{
}

void TStpManager::setNeedReboot()
{
    m_needReboot = true;
}

bool TStpManager::needReboot()
{
    return m_needReboot;
}

void TStpManager::background(bool enable)
{
    // The first call in the process is passed on even if it changes nothing; after that only
    // changes are. The first-call flag is shared by all managers, while the last value is kept for
    // each one.
    if (sBackgroundCalled && enable == m_backgrounded)
        return;
    sBackgroundCalled = true;
    m_backgrounded = enable;
    emit sigBackground(enable);
}

void TStpManager::setRootPath(const QString &path)
{
    m_rootPath = path;
}

void TStpManager::rebuildHandlerList()
{
    cleanHandlerList();
    clearDependencyMaps();
    m_configurationErrors.clear();
    if (!m_configuration)
        return;

    int position = 0;
    QMap<TStpHandler *, int> positions;

    const TKivXmlNodeIterator end = m_configuration->endChildren();
    for (TKivXmlNodeIterator it = m_configuration->children(QStringLiteral("component"), TKivDomFilter::null());
         it != end; ++it) {
        TKivXmlNode *component = *it;
        // Counted before any component is passed over, so "number 3" in an error is the third
        // component element of the configuration, not the third handler.
        ++position;
        TKivXmlNode *handlerNode = component->child(QStringLiteral("handler"), TKivDomFilter::null(), 0);
        // A missing handler element means the type "default". One that is present but empty gives
        // the type "", which is looked up like any other name and reported below if it has no
        // factory.
        const QString type = handlerNode->isNull() ? QStringLiteral("default") : presentText(handlerNode->data());

        const QString architectures = component->platformChildData(QStringLiteral("cpu_architecture"));
        // No architecture text means that the component suits all systems. One meant for another
        // system is passed over without an error, and its features are not registered.
        if (!architectures.isEmpty() && !kivMatchSystem(architectures))
            continue;

        kivDebug(QStringLiteral("instantiating handler: %1 for %2")
                     .arg(type, component->platformChildData(QStringLiteral("display_name"))));
        const STP::pfnHandlerFactory factory = handlerFactoryMap()->value(type, nullptr);
        if (!factory) {
            addConfigurationError(tr("The component \"%1\" names the handler type \"%2\", which does not exist.")
                                      .arg(componentLabel(component, position), type));
            continue;
        }
        TStpHandler *h = factory(this, component);
        // A factory may answer null to leave its component out; this is not reported.
        if (!h)
            continue;
        kivDebug(QStringLiteral("adding handler: %1 to fHandlerList").arg(h->componentName()));
        m_handlers.append(h);
        positions.insert(h, position);
        if (h->isOptional())
            ++m_optionalCount;

        const QStringList provided = h->provides();
        kivDebug(QStringLiteral("  %1 provides (%2)").arg(h->componentName(), provided.join(QLatin1Char(','))));
        for (const QString &feature : provided)
            addProvider(feature, h);
        const QStringList required = h->requires();
        kivDebug(QStringLiteral("  %1 requires (%2)").arg(h->componentName(), required.join(QLatin1Char(','))));
        for (const QString &feature : required)
            addRequirer(feature, h);
    }

    // A requirement nobody meets leaves its component without a provider
    // whatever the user chooses.
    for (TStpHandler *h : qAsConst(m_handlers)) {
        // The check waits until all components are in, since a provider may stand after the
        // component that needs it. The list keeps a feature that one component names twice from
        // giving two errors.
        QStringList reported;
        const QStringList required = h->requires();
        for (const QString &feature : required) {
            if (m_providers.contains(feature) || reported.contains(feature))
                continue;
            reported.append(feature);
            addConfigurationError(tr("The component \"%1\" requires the feature \"%2\", which no component provides.")
                                      .arg(componentLabel(h->config(), positions.value(h)), feature));
        }
    }

    // Comes last, so that handlers asking for the providers or requirers of a feature get complete
    // lists.
    updateHandlerStates();
}

QString TStpManager::componentLabel(TKivXmlNode *component, int position)
{
    QString label = component->attribute(QStringLiteral("name"));
    if (label.isEmpty())
        label = component->platformChildData(QStringLiteral("display_name"));
    if (label.isEmpty())
        label = tr("number %1").arg(position);
    return label;
}

void TStpManager::addConfigurationError(const QString &text)
{
    kivDebug(QStringLiteral("Setup configuration error: %1").arg(text));
    m_configurationErrors.append(text);
}

void TStpManager::cancel()
{
    // Only raises the flag that cancelling() answers. start() does not look at it, so code that
    // works for long has to ask cancelling() itself.
    m_cancelling = true;
}

bool TStpManager::loadConfig(TKivPluginBase *client, const QStringList &searchpath)
{
    Q_UNUSED(client);
    // A configuration already read or set is kept. The answer is true on each path, even when
    // nothing could be read, so callers must ask hasConfig() or configurationProblem() for the
    // outcome.
    if (m_configuration)
        return true;
    // Without a search path, the three places ":/", "@/" and "./" are handed on in this order.
    const QStringList list = searchpath.isEmpty() ? QStringLiteral(":/;@/;./").split(QLatin1Char(';')) : searchpath;
    QString found;
    QString readError;
    const QByteArray bytes = kivLoadResource(m_configName, list, &found, &readError);
    // Must be set before configFile() is called below, which builds the file's full name from it.
    m_configPath = found;
    m_configError.clear();
    m_configErrorLine = 0;
    // Parse errors are filled in by readConfiguration(), load errors here. With neither, the error
    // stays empty, and together with an empty path configurationProblem() takes that as a file not
    // found.
    if (!bytes.isEmpty()) {
        m_configuration = readConfiguration(bytes, configFile());
    } else if (!readError.isNull()) {
        m_configError = readError;
    }
    if (!m_configuration) {
        QString why;
        if (!bytes.isEmpty() || !m_configError.isEmpty())
            why = QStringLiteral("%1 could not be read: %2%3")
                      .arg(bytes.isEmpty() ? m_configName : configFile(), m_configError,
                           m_configErrorLine > 0 ? QStringLiteral(" at line %1").arg(m_configErrorLine) : QString());
        else
            why = QStringLiteral("%1 was found neither in %2").arg(m_configName, list.join(QStringLiteral(" nor in ")));
        kivDebug(QStringLiteral("stpinstall no configuration: %1").arg(why));
    }
    // Also runs when nothing was read, to clear the handlers, feature maps and errors of an
    // earlier configuration.
    rebuildHandlerList();
    return true;
}

// Repeats whole passes until one changes nothing, so a change in a late handler can still reach an
// earlier one. If the first pass changes two handlers and the second one, a third pass runs and
// ends the loop. updateState() must answer true only for a real change and the states must settle,
// or the loop never ends.
void TStpManager::updateHandlerStates()
{
    int changed;
    do {
        changed = 0;
        const TStpHandlerList handlers = m_handlers;
        for (TStpHandler *h : handlers) {
            if (h->updateState())
                ++changed;
        }
    } while (changed > 0);
}

TStpHandlerList TStpManager::listRequirersForFeature(const QString &feature)
{
    // value() leaves the map as it is, where operator[] would add an entry for each feature asked
    // for. The caller gets a list of its own, empty for an unknown feature.
    const TStpHandlerList *list = m_requirers.value(feature, nullptr);
    return list ? *list : TStpHandlerList();
}

TStpHandlerList TStpManager::listProvidersForFeature(const QString &feature)
{
    // An entry added by a mere lookup would also make contains() in rebuildHandlerList() take the
    // feature as provided, so operator[] must not be used here.
    const TStpHandlerList *list = m_providers.value(feature, nullptr);
    return list ? *list : TStpHandlerList();
}

void TStpManager::addProvider(const QString &name, TStpHandler *handler)
{
    // operator[] adds a null pointer for a new feature. Because list is a reference into the map,
    // the list made below is stored there without another insert.
    TStpHandlerList *&list = m_providers[name];
    if (!list)
        list = new TStpHandlerList();
    list->append(handler);
}

void TStpManager::addRequirer(const QString &name, TStpHandler *handler)
{
    TStpHandlerList *&list = m_requirers[name];
    if (!list)
        list = new TStpHandlerList();
    list->append(handler);
}

TKivXmlNode *TStpManager::readConfiguration(const QByteArray &bytes, const QString &file)
{
    TKivXmlNode *document = new TKivXmlNode(nullptr);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QTextStream stream(&buffer);
    if (!document->read(stream)) {
        kivDebug(QStringLiteral("Setup configuration %1 not used: it is not well-formed XML").arg(file));
        // The reason and its line are copied before the document that holds them is deleted.
        m_configError = document->readErrorString();
        m_configErrorLine = document->readErrorLine();
        // A failed read() keeps nothing it read, so this new node has no children and deleting it
        // alone is enough.
        delete document;
        return nullptr;
    }
    // A plain node detaches its first child whatever its name.
    TKivXmlNode *root = document->detach(QStringLiteral("setup"), TKivDomFilter::null());
    // The name has to be tested because the detach above did not select by it: a document whose
    // top element is "config" gets this far and is turned down here.
    if (root->isNull() || root->name() != QLatin1String("setup")) {
        kivDebug(QStringLiteral("Setup configuration %1 not used: its root element is not \"setup\"").arg(file));
        m_configError = tr("its root element is \"%1\", not \"setup\"").arg(root->name());
        // After detach() the root is no longer below the document, so the two are freed
        // separately. freeTree() passes over the shared null node, which must never be deleted.
        freeTree(root);
        freeTree(document);
        return nullptr;
    }
    // Both are kept, since they are separate trees now and freeDocuments() has to free each one.
    m_documents.append(document);
    m_documents.append(root);
    return root;
}

void TStpManager::freeDocuments()
{
    for (TKivXmlNode *document : qAsConst(m_documents))
        freeTree(document);
    m_documents.clear();
    // The pointer may lead into a tree just freed, so it is dropped along with the list.
    m_configuration = nullptr;
}
