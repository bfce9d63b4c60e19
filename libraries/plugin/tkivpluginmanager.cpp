/*
 * Finds and loads the plug-ins, keeps the registry of them, and steers the user's way through the
 * pages of the selected action. findPlugins() builds the search path, turns it into a list of
 * candidates and runs each library's entry point, which is expected to call registerPlugin(). From
 * then on m_action is the current task and m_history the pages left behind, newest first;
 * nextPage() and previousPage() work on both and leave the choice and display of pages to the
 * action. Much of the rest turns calls from plug-ins into signals, so that the user interface can
 * follow without being known here.
 */
#include "tkivpluginmanager.h"

#include "kivtranslation.h"
#include "kivutils.h"
#include "tkivfile.h"
#include "tkivframe.h"
#include "tkivlog.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginlibrary.h"
#include "tkivpluginlibrary_p.h"
#include "tkivpluginpage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Empty parts are dropped, so "a..b" gives two parts and an empty text gives an empty list, which
// callers test before taking the first part.
QStringList splitDotted(const QString &text)
{
    return text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

// The framework's pointer types travel in signals, queued calls and
// scripts by name.
void registerMetaTypes()
{
    // The static makes the registration run once per process, however many managers are made.
    static const bool registered = [] {
        qRegisterMetaType<TKivPluginBase *>();
        qRegisterMetaType<TKivPluginManager *>();
        qRegisterMetaType<TKivPlugin *>();
        qRegisterMetaType<TKivPluginAction *>();
        qRegisterMetaType<TKivPluginPage *>();
        qRegisterMetaType<TKivFrame *>();
        return true;
    }();
    Q_UNUSED(registered);
}

// What the pages persisted so far goes to disk once per page change, in
// the next turn of the event loop: the page is built and painted first,
// and the file's rewrite and syncs do not hold it back. Page changes in
// one turn share one write.
void writeSettingsSoon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        TKivPluginBase::syncSettings();
        return;
    }
    // The QPointer turns null when the application object deletes its timer, so an application
    // object made later gets a timer of its own.
    static QPointer<QTimer> timer; // goes with the application object
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [] { TKivPluginBase::syncSettings(); });
    }
    // A shot already pending covers this change too, because the sync writes whatever has been
    // persisted by the time it runs.
    if (!timer->isActive())
        timer->start();
}

[[noreturn]] void raise(const QString &format, const QString &path)
{
    const QByteArray text = format.arg(path).toUtf8();
    throw TKivException(text.constData());
}

} // namespace

// The meta types are registered first, before anything can connect to or emit the manager's
// signals by type name.
TKivPluginManager::TKivPluginManager(QObject *parent, const char *name, QFrame *frame)
    : TKivPluginBase(parent, name), m_frame(frame), m_parser(QStringList())
{
    registerMetaTypes();
    m_hideDefaults = paramLongGlobal(QStringLiteral("UseDefaults")) != 0;
    TKivLog::defaultLog()->open(paramStringGlobal(QStringLiteral("log")));
    setParamGlobal(QStringLiteral("LanguageCode"), kivLanguageCode(), true);
    TKivPluginAction::setCategoryPathPriority(QStringLiteral("Administrative Tasks"), 0);
}

TKivPluginManager::~TKivPluginManager()
{
    // A copy, because a plug-in takes itself out of m_plugins while it is being deleted.
    const QList<TKivPlugin *> plugins = m_plugins;
    for (TKivPlugin *plugin : plugins)
        delete plugin;
    // Unregistered plug-ins (and anything else made on the manager) go now,
    // while they can still reach the manager they unregister from.
    while (!children().isEmpty())
        delete children().constFirst();
}

// Refuses null, a plug-in already registered, and a second plug-in of the same name. The object
// name becomes the key in m_pluginsByName, so it must not change while the plug-in is registered:
// unregisterPlugin() removes the entry by the name it finds then.
bool TKivPluginManager::registerPlugin(TKivPlugin *plugin)
{
    if (!plugin || m_plugins.contains(plugin) || m_pluginsByName.contains(plugin->objectName()))
        return false;
    m_plugins.append(plugin);
    m_pluginsByName.insert(plugin->objectName(), plugin);
    return true;
}

// Only takes the plug-in out of the registry; deleting it is left to the caller.
bool TKivPluginManager::unregisterPlugin(TKivPlugin *plugin)
{
    if (!plugin || !m_plugins.contains(plugin))
        return false;
    m_pluginsByName.remove(plugin->objectName());
    m_plugins.removeAll(plugin);
    return true;
}

TKivPlugin *TKivPluginManager::findPlugin(const QString &name)
{
    for (TKivPlugin *plugin : qAsConst(m_plugins)) {
        if (plugin->objectName() == name)
            return plugin;
    }
    return nullptr;
}

bool TKivPluginManager::unloadPlugins()
{
    const QList<TKivPlugin *> plugins = m_plugins;
    for (TKivPlugin *plugin : plugins)
        delete plugin;
    return true;
}

TKivPluginAction *TKivPluginManager::action() const
{
    return m_action;
}

TKivPluginPage *TKivPluginManager::currentPage() const
{
    return m_action ? m_action->currentPage() : nullptr;
}

bool TKivPluginManager::atLastPage() const
{
    return m_action ? m_action->atLastPage() : false;
}

// Removes one entry per call, the newest. A page that was visited twice needs two calls, and false
// says that no entry was left.
bool TKivPluginManager::forgetPage(TKivPluginPage *page)
{
    for (int i = 0; i < m_history.size(); ++i) {
        if (m_history.at(i) == page) {
            m_history.removeAt(i);
            return true;
        }
    }
    return false;
}

// Accepts "plugin.action.page", "action.page" within the current plug-in, or "page" within the
// current action. An unknown plug-in or action raises a TKivException, while a short address
// without a current action answers null. What reaches the action is a single part without dots, so
// the action does not send it back here as a dotted address.
TKivPluginPage *TKivPluginManager::findPage(const QString &path)
{
    QStringList parts = splitDotted(path);
    if (parts.isEmpty())
        return nullptr;
    TKivPlugin *plugin = nullptr;
    if (parts.size() == 3) {
        plugin = m_pluginsByName.value(parts.first());
        if (!plugin)
            raise(QStringLiteral("Could not find plugin %1 in findPage"), path);
        // Leaves two parts, so that the next block handles the long form as well, with the plug-in
        // already chosen.
        parts.removeFirst();
    }
    if (parts.size() == 2) {
        if (!plugin && m_action)
            plugin = m_action->plugin();
        if (!plugin)
            return nullptr;
        TKivPluginAction *action = plugin->findAction(parts.first());
        if (!action)
            raise(QStringLiteral("Could not find action %1 in findPage"), path);
        return action->findPage(parts.at(1));
    }
    return m_action ? m_action->findPage(parts.first()) : nullptr;
}

QString TKivPluginManager::reasonText()
{
    QStringList texts;
    for (TKivPlugin *plugin : qAsConst(m_plugins)) {
        const QString text = plugin->reasonText();
        if (!text.isEmpty())
            texts.append(text);
    }
    if (texts.isEmpty())
        return QString();
    return texts.join(QLatin1Char(' '));
}

QString TKivPluginManager::sideBarImageName()
{
    kivDebug(QStringLiteral("manager sideBarImageName %1")
                 .arg(m_action ? QStringLiteral("ACTION") : QStringLiteral("NO ACTION")));
    return m_action ? m_action->sideBarImageName() : QString();
}

QString TKivPluginManager::appPath()
{
    return TKivFile::appPath();
}

// The previous frame is handed back and not deleted.
QFrame *TKivPluginManager::setFrame(QFrame *frame)
{
    QFrame *previous = m_frame;
    m_frame = frame;
    return previous;
}

// Takes out one occurrence, so an argument given twice has to be claimed twice.
void TKivPluginManager::claimArgument(const QString &text)
{
    m_unclaimedArguments.removeOne(text);
}

void TKivPluginManager::cancel()
{
    // Asked before the action's cancel(), which may change the current page.
    const bool onPage = currentPage() != nullptr;
    if (m_action)
        m_action->cancel();
    // The task list has no page to ask.
    if (!onPage)
        doShutdown();
}

// True does not mean that a page was changed: it is also the answer when no action is selected or
// the action has no next page. False means shutting down, a refused change, or an action lost on
// the way.
bool TKivPluginManager::nextPage(TKivPluginPage *pPage)
{
    if (m_shuttingDown)
        return false;
    TKivPluginAction *current = m_action;
    if (!current)
        return true;
    TKivPluginPage *target = pPage;
    if (!target) {
        target = current->nextPage();
        if (!target)
            return true;
    }
    TKivPluginPage *from = current->currentPage();
    // An implicit page is left out, so going back skips it. A null entry is recorded on purpose:
    // it stands for the state before the first page, and previousPage() can return to it.
    if (!from || !from->implicit())
        m_history.prepend(from);
    // target is passed by reference and may be replaced, even by a page of another action or by
    // null, so it is looked at afresh below.
    const bool allowed = current->pageChanging(from, target, true);
    TKivPluginAction *targetAction = target ? target->action() : nullptr;
    if (targetAction && targetAction != m_action) {
        m_action = targetAction;
        emit changeAction(targetAction);
    }
    // m_action is tested again because slots of changeAction() have run since it was set.
    if (!allowed || !m_action)
        return false;
    kivDebug(QStringLiteral("next page: %1").arg(target ? target->objectName() : QString()));
    m_action->setPage(target);
    return true;
}

bool TKivPluginManager::previousPage()
{
    TKivPluginAction *current = m_action;
    if (!current || !current->currentPage())
        return false;
    // Requests the current page had satisfied become pending again, so that going forward later
    // can lead to it once more. This has to come before the page changes.
    current->restorePageRequests(current->currentPage());
    if (m_history.isEmpty())
        return false;
    TKivPluginPage *entry = m_history.takeFirst();
    const bool allowed = current->pageChanging(current->currentPage(), entry, false);
    // The history spans actions, so the entry may belong to an earlier one. A null entry keeps the
    // current action and leaves it without a page.
    if (entry && entry->action() && entry->action() != m_action)
        m_action = entry->action();
    if (!allowed && !entry)
        return false;
    m_action->setPage(entry);
    // Runs after setPage(), so the current page is the one returned to. The requests it made on
    // the way forward are dropped.
    m_action->revokePageRequests(m_action->currentPage());
    return allowed;
}

// Unlike selectAction(), this ignores the answer of relax(). The action stays selected; what is
// lost is the way back.
void TKivPluginManager::reset()
{
    if (m_action)
        m_action->relax();
    m_history.clear();
}

// The total is refined on the way: a plug-in counts as one step until its actions are known. Two
// plug-ins with 3 and 1 actions start at 2; the first raises the total to 2 + 3 - 1 = 4, the
// second leaves it at 4 + 1 - 1 = 4, and the last signal reports 4 of 4.
void TKivPluginManager::updatePriorities()
{
    const QString text = tr("Finding tasks...");
    const int n = m_plugins.size();
    emit progress(0, n, text);
    if (n == 0)
        return;
    int max = n;
    int i = 0;
    // The copies keep both loops steady if a priority update or a slot changes the lists.
    const QList<TKivPlugin *> plugins = m_plugins;
    for (TKivPlugin *plugin : plugins) {
        const QList<TKivPluginAction *> actions = plugin->actions();
        max += actions.size() - 1;
        for (TKivPluginAction *action : actions) {
            action->updatePriority();
            ++i;
            emit progress(i, max, text);
        }
    }
}

// The current action can veto the change through relax(), and then stays selected. Once past that,
// the new action is selected even if its initialize() answers false. Null clears the selection and
// answers true.
bool TKivPluginManager::selectAction(TKivPluginAction *pAction)
{
    if (m_action && !m_action->relax())
        return false;
    m_action = pAction;
    return pAction ? pAction->initialize() : true;
}

QString TKivPluginManager::paramName()
{
    return QStringLiteral("/%1").arg(objectName());
}

TKivPluginManager *TKivPluginManager::manager()
{
    return this;
}

// The value is stored before the signal, so slots that read the parameter see the new one. The
// constructor reads it back as nonzero or zero.
void TKivPluginManager::setHideDefaults(bool bHide)
{
    m_hideDefaults = bHide;
    setParamGlobal(QStringLiteral("UseDefaults"), long(bHide ? 1 : 0), true);
    emit hideDefaultChange(bHide);
}

// The first part selects the plug-in and the rest goes to it joined again: "net.setup.start" calls
// jump("setup.start") on "net". A plug-in name alone passes an empty target.
bool TKivPluginManager::jump(const QString &sTarget)
{
    QStringList parts = splitDotted(sTarget);
    if (parts.isEmpty())
        return false;
    TKivPlugin *plugin = findPlugin(parts.takeFirst());
    if (!plugin)
        return false;
    return plugin->jump(parts.join(QLatin1Char('.')));
}

// Null means that no page is current and goes straight to changed(). A page of another action
// selects that action first.
void TKivPluginManager::pageChanged(TKivPluginPage *pPage)
{
    writeSettingsSoon();
    TKivPluginAction *owner = pPage ? pPage->action() : nullptr;
    if (pPage && owner != m_action) {
        actionChanged(owner);
        // Selecting the task initialized it, which forgot the page it had
        // just made current: make it current again; that call, now on the
        // current task, comes back here and emits changed() once.
        if (owner && m_action == owner && owner->currentPage() != pPage) {
            owner->setPage(pPage);
            return;
        }
    }
    emit changed(pPage);
}

// Slots answer through the references: they may set cancel or put another page into pPageTo. This
// needs direct connections, as the result is read right after the emit. With several slots the
// last one to write cancel decides.
bool TKivPluginManager::pageChanging(TKivPluginPage *pPageFrom, TKivPluginPage *&pPageTo, bool bNext)
{
    bool cancel = false;
    emit changing(pPageFrom, pPageTo, bNext, cancel);
    return !cancel;
}

void TKivPluginManager::actionChanged(TKivPluginAction *pAct)
{
    selectAction(pAct);
}

// The slot runs from the event loop about a millisecond later, after this call has returned.
// Without a target or a slot just the signal goes out.
void TKivPluginManager::progressBegin(QObject *target, const char *slot)
{
    emit progBegin();
    if (target && slot)
        QTimer::singleShot(1, target, slot);
}

void TKivPluginManager::progressEnd(QObject *target, const char *slot)
{
    emit progEnd();
    if (target && slot)
        QTimer::singleShot(1, target, slot);
}

void TKivPluginManager::progressMessage(const QString &s)
{
    emit progMessage(s);
}

void TKivPluginManager::progressRange(int min, int max)
{
    emit progRange(min, max);
}

void TKivPluginManager::progressUpdate(int position)
{
    emit progUpdate(position);
}

void TKivPluginManager::enableNext(bool enable)
{
    emit nextEnableChange(enable);
}

void TKivPluginManager::enableBack(bool enable)
{
    emit backEnableChange(enable);
}

// The module name alone is the key: once recorded, a module is not loaded again, even if the
// language has changed since.
void TKivPluginManager::loadTranslation(const QString &moduleName)
{
    if (m_loadedTranslations.contains(moduleName))
        return;
    const QString language = kivLanguageCode();
    kivLoadTranslation(language, moduleName, appPath());
    m_loadedTranslations.insert(moduleName, language);
}

void TKivPluginManager::doShutdown()
{
    // Set before the signal, so slots already see shuttingDown() as true and nextPage() refuses to
    // move.
    m_shuttingDown = true;
    emit shutdown();
}

void TKivPluginManager::changeButtonCaption(int button, const QString &caption)
{
    emit buttonCaption(button, caption);
}

void TKivPluginManager::decorate(bool enable)
{
    emit changeDecoration(enable);
}

bool TKivPluginManager::shuttingDown()
{
    return m_shuttingDown;
}

void TKivPluginManager::UiChanged(TKivPluginBase *base)
{
    emit refreshUi(base);
}

// A null entry counts too, so the first page of a task can still lead back to the state without a
// page.
bool TKivPluginManager::hasPreviousPages()
{
    return !m_history.isEmpty();
}

// Order is precedence, since buildPluginList() keeps the first library found for a name: the
// environment variable, the stored paths, directories relative to the working directory, Qt's
// library paths, then those around the application.
int TKivPluginManager::buildPluginPath()
{
    m_pluginPath.clear();
    QStringList entries;
    if (qEnvironmentVariableIsSet("VOK_PLUGINPATH"))
        entries += QString::fromLocal8Bit(qgetenv("VOK_PLUGINPATH")).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    entries += paramStringListGlobal(QStringLiteral("PluginPaths"));
    entries << QStringLiteral(".") << QStringLiteral("lib") << QStringLiteral("../lib");
    entries += QCoreApplication::libraryPaths();
    const QString app = appPath();
    entries << app << QStringLiteral("%1/../lib").arg(app) << QStringLiteral("%1/lib").arg(app);

    const bool root = KivPluginTrust::runningAsRoot();
    for (const QString &entry : qAsConst(entries)) {
        // Empty and relative entries mean the working directory, which is
        // not the super-user's to trust.
        if (root && QFileInfo(entry).isRelative()) {
            kivDebug(QStringLiteral("Ignoring plugin path entry '%1': relative to the working directory").arg(entry));
            continue;
        }
        m_pluginPath.append(entry);
    }
    return m_pluginPath.size();
}

// Three sources, the first that yields something wins: the parser's plug-in arguments without
// duplicates, which replace the caller's list; a list that came in filled; and the search path. A
// search adds two elements per plug-in, its name and then its path, so the count returned is twice
// the number of plug-ins.
int TKivPluginManager::buildPluginList(QStringList &list)
{
    QStringList arguments;
    for (int i = 0; i < m_parser.pluginCount(); ++i) {
        const QString argument = m_parser.pluginArg(i);
        if (!arguments.contains(argument))
            arguments.append(argument);
    }
    if (!arguments.isEmpty()) {
        list = arguments;
        return list.size();
    }
    if (!list.isEmpty())
        return list.size();

    static const QRegularExpression pattern(QStringLiteral("(lib)?vok_(.+)\\.(so|xml)"));
    const bool root = KivPluginTrust::runningAsRoot();
    for (const QString &directory : qAsConst(m_pluginPath)) {
        kivDebug(QStringLiteral("buildPluginList: Looking for plugins in %1").arg(directory));
        QString reason;
        if (root && !KivPluginTrust::trustedDirectory(directory, &reason)) {
            if (QFileInfo::exists(directory))
                kivDebug(QStringLiteral("buildPluginList: refusing directory %1: %2").arg(directory, reason));
            continue;
        }
        const QFileInfoList entries =
            QDir(directory).entryInfoList({QStringLiteral("libvok_*.so"), QStringLiteral("vok_*.xml")},
                                          QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Unsorted);
        if (entries.isEmpty())
            continue;
        kivDebug(QStringLiteral("buildPluginList: directory is not empty"));
        for (const QFileInfo &entry : entries) {
            const QString path = entry.absoluteFilePath();
            kivDebug(QStringLiteral("buildPluginList: considering %1").arg(path));
            if (root && !KivPluginTrust::trustedFile(path, &reason)) {
                kivDebug(QStringLiteral("buildPluginList: refusing %1: %2").arg(path, reason));
                continue;
            }
            const QRegularExpressionMatch match = pattern.match(entry.fileName());
            if (!match.hasMatch())
                continue;
            const QString name = match.captured(2);
            // Both "libvok_net.so" and "vok_net.xml" give the name "net", and whichever comes
            // first is kept. Entries within a directory are unsorted, so there the order is that
            // of the file system.
            if (!list.contains(name)) {
                list.append(name);
                list.append(path);
            }
        }
    }
    return list.size();
}

// The answer is 0 whatever was found; pluginCount() tells how many plug-ins are registered.
int TKivPluginManager::findPlugins()
{
    buildPluginPath();
    // Saved for the end of the run. Until then the plug-in path takes the place of Qt's library
    // paths, because loadConfiguration() searches those for a configuration.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    QStringList list;
    buildPluginList(list);
    QCoreApplication::setLibraryPaths(m_pluginPath);

    kivDebug(QStringLiteral("PluginPaths: %1").arg(m_pluginPath.join(QLatin1Char(':'))));
    kivDebug(QStringLiteral("Plugins:     %1").arg(list.join(QLatin1Char(' '))));

    for (const QString &element : qAsConst(list)) {
        // Read through the run's store: a settings object of its own would
        // write what the run has persisted so far, syncing it to disk.
        bool stored = false;
        const QString storedPath =
            TKivPluginBase::storedSetting(QStringLiteral("/zvok/plugins/%1/path").arg(element), &stored);
        // A path stored in the settings for this element overrides what the search found.
        const QString path = stored ? storedPath : element;
        kivDebug(QStringLiteral("-------------------------- Library: %1").arg(path));
        TKivPluginLibrary *library = new TKivPluginLibrary(path);
        if (!library->load()) {
            library->unload();
            qWarning("%s", qPrintable(QStringLiteral("Failed to load %1 from %2")
                                          .arg(path, QCoreApplication::libraryPaths().join(QLatin1Char(':')))));
            delete library;
            continue;
        }
        // Asked after load(), which may have replaced the library's name with its driver's.
        const QString registration = library->registration();
        const int count = pluginCount();
        // A registration already kept is not initialized a second time. Translations come first,
        // so that texts the entry point creates can already be translated.
        if (!m_libraries.contains(registration)) {
            const QStringList modules = library->translations();
            for (const QString &module : modules)
                loadTranslation(module);
            if (library->initialize(this))
                kivDebug(QStringLiteral("registering: %1").arg(registration));
        }
        // A library is kept when its entry point registered at least one plug-in, whatever it
        // answered. Keeping it also keeps the configuration node it was given; otherwise the
        // object goes while the shared object stays loaded.
        if (pluginCount() > count)
            m_libraries.insert(registration, library);
        else
            delete library;
    }

    QCoreApplication::setLibraryPaths(libraryPaths);
    return 0;
}
