/*
 * Holds what a setup component is by default: its settings from the configuration, its status and
 * messages, and whether it is selected, scheduled and enabled. The constructor reads the name, the
 * feature lists and the flags once; the other settings are looked up when asked for, with
 * placeholders filled in from the configuration and the manager. updateState() combines the
 * selection with the features that scheduled components require, asking the manager for requirers
 * and providers. Its result depends on the other handlers' schedules, so a change in one can call
 * for an update of others. Errors pass through setError(), which stores the text before it signals
 * and aborts the component when the error is fatal.
 */
#include "tstphandler.h"

#include "kivutils.h"
#include "tkivfile.h"
#include "tkivlog.h"
#include "tkivpluginaction.h"
#include "tkivpluginpage.h"
#include "tkivxmlnode.h"
#include "tstpmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

// A row with code 0 ends a table; this one holds no texts of its own.
STP::sErrorText TStpHandler::sErrorList[] = {{0, nullptr}};

namespace {

// Makes a null text an empty one that is not null.
QString presentText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString componentNames(const TStpHandlerList &handlers)
{
    QStringList names;
    for (TStpHandler *h : handlers)
        names.append(h->componentName());
    return names.join(QLatin1Char(','));
}

// richTextOf() takes a block only when at least this many characters are left, so the fixed loop
// never reads past the text's end.
const int kBlock = 16;

// Whether one of the kBlock characters at units is one that richTextOf()
// replaces; a loop of a fixed length, which the compiler vectorizes.
bool blockNeedsEscape(const QChar *units)
{
    unsigned found = 0;
    // '<' or '>', '"' or '&', or a line end.
    for (int k = 0; k < kBlock; ++k) {
        const ushort u = units[k].unicode();
        // Setting one bit makes two characters equal: '<' (0x3c) | 2 is '>' (0x3e), and '"' (0x22)
        // | 4 is '&' (0x26). No other character becomes either of the two, so the test has no
        // false hits.
        found |= unsigned((u | 2) == '>') | unsigned((u | 4) == '&') | unsigned(u == '\n');
    }
    return found != 0;
}

// Rich text that reads as text: what QString::toHtmlEscaped() escapes, and
// each line end a "<br/>". One pass that copies the runs between the
// characters it replaces: a program's output comes through line by line.
// Written here rather than with the toolkit's escape: see docs/benchmarks.md.
QString richTextOf(const QString &text)
{
    QString rich;
    const QChar *units = text.constData();
    const int size = text.size();
    // The start of the characters not yet copied. It is at least 1 after the first replacement, so
    // 0 at the end means that nothing was replaced and the text itself can be returned. For "a<b"
    // the hit at 1 appends "a" and "&lt;" and sets run to 2; the last append adds "b".
    int run = 0;
    for (int i = 0; i < size; ++i) {
        if (size - i >= kBlock && !blockNeedsEscape(units + i)) {
            // The loop's own ++i takes the last step: from 0 to 15 here, then to 16.
            i += kBlock - 1;
            continue;
        }
        QLatin1String with;
        switch (units[i].unicode()) {
        case '<': with = QLatin1String("&lt;"); break;
        case '>': with = QLatin1String("&gt;"); break;
        case '&': with = QLatin1String("&amp;"); break;
        case '"': with = QLatin1String("&quot;"); break;
        case '\n': with = QLatin1String("<br/>"); break;
        default: continue;
        }
        // Still null only before the first replacement, so a text without any costs no allocation.
        if (rich.isNull())
            rich.reserve(size + 16);
        rich.append(units + run, i - run).append(with);
        run = i + 1;
    }
    if (run == 0)
        return text;
    return rich.append(units + run, size - run);
}

} // namespace

// A missing configuration becomes the null node, so that the lookups need no check for a null
// pointer. Calls made in this constructor run this class's own versions, as a derived part does
// not exist yet.
TStpHandler::TStpHandler(TKivXmlNode *config, TStpManager *manager, const char *name)
    : TKivPluginBase(static_cast<TKivPluginBase *>(manager), name),
      m_config(config ? config : TKivXmlNode::nullNode()),
      m_manager(manager)
{
    addErrorTable(sErrorList);
    m_name = m_config->attribute(QStringLiteral("name"));
    // Blanks around the list (pretty-printed XML) make no empty feature.
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    // The two lists are split once and then stay as they are; "db, web" gives "db" and "web",
    // since a comma with the blanks after it is one separator.
    m_provides = translatableData(QStringLiteral("provides"), QStringLiteral("")).split(separators, Qt::SkipEmptyParts);
    m_requires = translatableData(QStringLiteral("requires"), QStringLiteral("")).split(separators, Qt::SkipEmptyParts);
    // A component whose check is disabled in the configuration cannot be deselected: updateState()
    // schedules it whatever else holds.
    m_essential = defaultCheck() == DefaultDisabled;
    const QString pure = m_config->attribute(QStringLiteral("pure"));
    // The words are compared with their case. "1" counts here, but not for the disabled attribute
    // below.
    m_pure = pure == QLatin1String("True") || pure == QLatin1String("1");
    m_disabled = m_config->attribute(QStringLiteral("disabled")) == QLatin1String("True");
}

TStpHandler::~TStpHandler() = default;

TStpHandler *TStpHandler::create(TStpManager *manager, TKivXmlNode *config)
{
    return new TStpHandler(config, manager, "default");
}

// Must run before a configuration that names this type is loaded, as the manager builds the
// handlers through the registered factories.
void TStpHandler::enregister()
{
    TStpManager::registerHandlerFactory("default", &TStpHandler::create);
}

STP::pfnHandlerFactory TStpHandler::handlerFactory()
{
    return &TStpHandler::create;
}

// Quiet and silent components are not offered for selection; those with style "none" still are.
bool TStpHandler::canSelectForInstallation()
{
    const eUiStyle style = uiStyle();
    return style != UiStyleQuiet && style != UiStyleSilent;
}

bool TStpHandler::defaultSelectionStatus()
{
    const STP::eStatus s = status();
    return s == STP::StatusUnavailable || s == STP::StatusReady;
}

void TStpHandler::setNeedReboot(bool reboot)
{
    m_needReboot = reboot;
}

bool TStpHandler::needReboot()
{
    return m_needReboot;
}

STP::eStatus TStpHandler::status()
{
    return m_status;
}

// Signals on every call, also when the status stays the same. The new status is stored first, so
// that a slot that asks status() gets it.
void TStpHandler::setStatus(STP::eStatus status)
{
    m_status = status;
    emit stateChange(status, this);
}

TKivXmlNode *TStpHandler::config()
{
    return m_config;
}

QString TStpHandler::componentName()
{
    return m_name;
}

bool TStpHandler::componentDisabled()
{
    return m_disabled;
}

QString TStpHandler::displayName()
{
    return translatableData(QStringLiteral("display_name"), QStringLiteral(""));
}

QString TStpHandler::group()
{
    return translatableData(QStringLiteral("group"), QStringLiteral(""));
}

QString TStpHandler::description()
{
    return translatableData(QStringLiteral("description"), QStringLiteral(""));
}

TStpHandler::eUiStyle TStpHandler::uiStyle()
{
    // Zero means not read yet. A style given to setUiStyle() is therefore used in place of the
    // configured one.
    if (m_uiStyle != 0)
        return eUiStyle(m_uiStyle);
    QString word = translatableData(QStringLiteral("ui"), QStringLiteral(""));
    // The element's text comes before its attribute: <ui style="quiet"/> has no text, so "quiet"
    // is taken from the attribute. A word that is not known below means the full style.
    if (word.isEmpty())
        word = m_config->child(QStringLiteral("ui"), TKivDomFilter::null(), 0)->attribute(QStringLiteral("style"));
    if (word.isEmpty())
        word = QStringLiteral("full");
    eUiStyle style = UiStyleFull;
    if (word == QLatin1String("none"))
        style = UiStyleNone;
    else if (word == QLatin1String("silent"))
        style = UiStyleSilent;
    else if (word == QLatin1String("quiet"))
        style = UiStyleQuiet;
    m_uiStyle = style;
    return style;
}

// Unlike uiStyle(), looks the word up anew on each call. A missing or unknown word means checked.
TStpHandler::eDefaultCheck TStpHandler::defaultCheck()
{
    QString word = translatableData(QStringLiteral("default_check"), QStringLiteral(""));
    if (word.isEmpty())
        word = m_config->child(QStringLiteral("default_check"), TKivDomFilter::null(), 0)
                   ->attribute(QStringLiteral("check"));
    if (word.isEmpty())
        word = QStringLiteral("default_checked");
    eDefaultCheck check = DefaultChecked;
    if (word == QLatin1String("unchecked"))
        check = DefaultUnchecked;
    else if (word == QLatin1String("disabled"))
        check = DefaultDisabled;
    m_defaultCheck = check;
    return check;
}

void TStpHandler::setUiStyle(TStpHandler::eUiStyle uistyle)
{
    m_uiStyle = uistyle;
}

// Read once and then kept, as in uiStyle(), but from the element's text alone. A missing or
// unknown word means a product.
TStpHandler::eRole TStpHandler::role()
{
    if (m_role != 0)
        return eRole(m_role);
    const QString word = translatableData(QStringLiteral("role"), QStringLiteral(""));
    eRole r = RoleProduct;
    if (word == QLatin1String("none"))
        r = RoleNone;
    else if (word == QLatin1String("system"))
        r = RoleSystem;
    else if (word == QLatin1String("support"))
        r = RoleSupport;
    m_role = r;
    return r;
}

bool TStpHandler::short_circuit()
{
    TKivXmlNode *fail = m_config->child(QStringLiteral("fail"), TKivDomFilter::null(), 0);
    if (fail->isNull())
        return false;
    return kivSubstituteXml(presentText(fail->data()), m_config, nullptr, false) == QLatin1String("short");
}

int TStpHandler::estimatedProgressMax()
{
    return 0;
}

// The default stands in only for a missing element, and is returned as given, without
// substitution. An element that is there but empty gives an empty text, not the default.
QString TStpHandler::translatableData(const QString &name, const QString &def)
{
    TKivXmlNode *child = TStpManager::localizedChild(m_config, name);
    if (child->isNull())
        return def;
    return presentText(kivSubstituteXml(presentText(child->data()), m_config, m_manager, false));
}

// Like translatableData(), but takes the first element of that name without choosing by language.
QString TStpHandler::untranslatableData(const QString &name, const QString &def)
{
    TKivXmlNode *child = m_config->child(name, TKivDomFilter::null(), 0);
    if (child->isNull())
        return def;
    return presentText(kivSubstituteXml(presentText(child->data()), m_config, m_manager, false));
}

QStringList TStpHandler::translatableWords(const QString &name)
{
    // Split first, filled in afterwards: a value with blanks, such as a path, stays within its one
    // word instead of becoming several arguments.
    const QStringList words = kivCmdSplit(TStpManager::localizedChild(m_config, name)->data());
    QStringList filled;
    for (const QString &word : words)
        filled.append(kivSubstituteXml(word, m_config, m_manager, false));
    return filled;
}

// A located file comes first. Otherwise only a bare name is searched for in PATH: "rpm" is,
// "bin/rpm" is not. Empty when neither leads to a program.
QString TStpHandler::installerProgram(const QString &located, const QString &configured)
{
    const QFileInfo file(located);
    if (!located.isEmpty() && file.isFile())
        return file.absoluteFilePath();
    if (!configured.isEmpty() && !configured.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(configured);
    return QString();
}

QString TStpHandler::installerWorkingDirectory()
{
    return TKivFile::appPath();
}

// Tries the application directory, the manager's root path, the configured root below each of
// these two, and last the browse path; the first match wins. An absolute name is looked for as it
// stands at each step.
QString TStpHandler::findFile(const QString &name)
{
    // An empty name would find the directory itself.
    if (name.isEmpty())
        return QString();
    const QString inAppDir = QDir(TKivFile::appPath()).absoluteFilePath(name);
    if (QFileInfo::exists(inAppDir))
        return nativePath(inAppDir);
    const QString rootPath = m_manager ? m_manager->rootPath() : QString();
    const QString inRootPath = QDir(rootPath).absoluteFilePath(name);
    if (QFileInfo::exists(inRootPath))
        return nativePath(inRootPath);
    // Without a manager or a configuration this is the null node, and the search ends at the check
    // below. That is why m_manager can be used after it without another test.
    TKivXmlNode *configuration = m_manager ? m_manager->configuration() : nullptr;
    TKivXmlNode *rootNode =
        configuration ? configuration->child(QStringLiteral("root"), TKivDomFilter::null(), 0) : TKivXmlNode::nullNode();
    // Without a configured root, the path below the root path is the answer even though nothing
    // was found there, so a result that is not empty does not prove that the file exists.
    if (rootNode->isNull())
        return nativePath(inRootPath);
    const QString root = rootNode->data();
    // A relative root is taken in the application directory, never in the
    // working directory.
    const QString inRoot = QDir(QDir(TKivFile::appPath()).absoluteFilePath(root)).absoluteFilePath(name);
    if (QFileInfo::exists(inRoot))
        return nativePath(inRoot);
    const QString inRelativeRoot = QDir(QDir(rootPath).absoluteFilePath(root)).absoluteFilePath(name);
    if (QFileInfo::exists(inRelativeRoot))
        return nativePath(inRelativeRoot);
    // No browse path is no folder, not the working directory.
    const QString browsePath = m_manager->browsePath();
    if (browsePath.isEmpty())
        return QString();
    const QString inBrowsePath = QDir(browsePath).absoluteFilePath(name);
    if (QFileInfo::exists(inBrowsePath))
        return nativePath(inBrowsePath);
    return QString();
}

QString TStpHandler::formatMessage(const QString &msg)
{
    return messageFactory(m_config, QStringLiteral("@default"), 1).preLocalizedMessage(msg);
}

void TStpHandler::createPages()
{
}

void TStpHandler::prepare()
{
}

void TStpHandler::cleanUp()
{
}

void TStpHandler::setStateMessage(const QString &msg)
{
    setParam(QStringLiteral("state_message"), msg, false);
}

// Leaves out the setParam() call when the same string is already held, as updateState() mostly
// finds it; persist then has no effect. A held value of another type is replaced.
void TStpHandler::setChangedParam(const QString &name, const QString &value, bool persist)
{
    // The handler's own entry; name has no dotted parts.
    const TKivValue *held = _internalGetValue(name, false);
    if (held && held->type() == TKivValue::TypeString && held->asString() == value)
        return;
    setParam(name, value, persist);
}

QString TStpHandler::scheduledRequirementList(const QStringList &list)
{
    switch (list.size()) {
    case 0:
        return QString();
    case 1:
        return list.first();
    case 2:
        // One call fills in all three, so a "%1" within a name is not taken for a placeholder.
        return QStringLiteral("%1%2%3").arg(list.at(0), tr(", "), list.at(1));
    default:
        // The last name is set apart from the others: three names give "A, B and C".
        return list.mid(0, list.size() - 1).join(tr(", ")) + tr(" and ") + list.last();
    }
}

void TStpHandler::addPage(TKivPluginAction *pia, TKivPluginPage *pp)
{
    // Checked before anything is recorded, so that the list names only pages that were handed to
    // the action.
    if (!pia || !pp)
        return;
    pia->addPage(pp, -1);
    m_pageList.append(pp->objectName());
}

QStringList TStpHandler::pageList()
{
    return m_pageList;
}

TStpManager *TStpHandler::setupManager()
{
    return m_manager;
}

void TStpHandler::setError(STP::eMessageType type, const QString &error)
{
    // The pages show messages as rich text; what programs print and what
    // file names hold must read as text there.
    m_lastMessage = richTextOf(error);
    // The signal carries only the handler; receivers fetch the text with lastMessage(), so it has
    // to be stored by now. It is already escaped and must not be escaped again. For a fatal error,
    // a slot called directly still sees the status from before abort().
    emit exceptionMessage(type, this);
    if (type == STP::MessageFatal)
        abort();
}

QString TStpHandler::lastMessage()
{
    return m_lastMessage;
}

// The tables are searched in the order they were added, and the first row with the code wins. Code
// 0 ends a table and so is never found in one. A quiet component gets the general text with the
// number for every code.
QString TStpHandler::lookupError(ulong id)
{
    const bool quiet = uiStyle() == UiStyleQuiet;
    for (const STP::sErrorText *table : m_errorTables) {
        for (const STP::sErrorText *row = table; row->code != 0; ++row) {
            if (row->code == quint64(id) && !quiet)
                return formatMessage(QCoreApplication::translate("TStpHandler", row->text));
        }
    }
    return tr("Unknown error code: (%1)").arg(qulonglong(id));
}

// Keeps the pointer, not a copy: the table must outlive the handler and end with a row of code 0.
// A null table is ignored.
void TStpHandler::addErrorTable(STP::sErrorText *errorTable)
{
    if (errorTable)
        m_errorTables.push_back(errorTable);
}

// The group element's presence decides, even when it is empty.
bool TStpHandler::isOptional()
{
    return !m_config->child(QStringLiteral("group"), TKivDomFilter::null(), 0)->isNull();
}

QStringList TStpHandler::provides()
{
    return m_provides;
}

QStringList TStpHandler::requires()
{
    return m_requires;
}

// Turns a configured word into a status: "install" gives ready, "hold" gives done, and anything
// else is a fatal error that also aborts the component. In the first two cases the handler's own
// status is left alone, and only the answer tells the caller. msg goes only to the log, while err
// selects the message shown.
STP::eStatus TStpHandler::configActionStatus(const QString &tag, const QString &deflt, const QString &msg,
                                             const QString &err, const QString &context)
{
    const QString value = translatableData(tag, deflt);
    if (value == QLatin1String("install")) {
        kivDebug(QStringLiteral("Installing \"%1\" as directed. (%2)").arg(displayName(), msg));
        return STP::StatusReady;
    }
    if (value == QLatin1String("hold")) {
        kivDebug(QStringLiteral("Not Installing \"%1\" as directed. (%2)").arg(displayName(), msg));
        return STP::StatusDone;
    }
    TKivMessageFactory factory(m_manager, m_config, context, 1, true);
    setError(STP::MessageFatal, factory.message(err));
    kivDebug(QStringLiteral("Failing \"%1\" as directed. (%2)").arg(displayName(), msg));
    return STP::StatusFailed;
}

bool TStpHandler::setup()
{
    return false;
}

bool TStpHandler::remove()
{
    return false;
}

void TStpHandler::abort()
{
    // Set before the signal, so that slots find the handler aborted. The status follows without
    // stateChange(): whoever needs to know of the end must listen to aborting().
    m_aborted = true;
    emit aborting();
    m_status = STP::StatusFailed;
}

void TStpHandler::enable(bool on)
{
    m_enabled = on;
}

void TStpHandler::addDependency(TStpHandler *handler)
{
    m_dependencies.append(handler);
}

void TStpHandler::removeDependency(TStpHandler *handler)
{
    // The same handler may have been added more than once; all its entries go.
    m_dependencies.removeAll(handler);
}

void TStpHandler::removeAllDependencies()
{
    m_dependencies.clear();
}

// Records the choice only. It takes effect in updateState(), which may schedule a component that
// is not selected, or leave out one that is.
int TStpHandler::setSelected(bool selected)
{
    if (m_selected == selected)
        return 0;
    m_selected = selected;
    return 1;
}

// Answers 1 for a change and 0 for none, so that updateState() can add the answers up.
int TStpHandler::setScheduled(bool scheduled)
{
    if (m_scheduled == scheduled)
        return 0;
    m_scheduled = scheduled;
    return 1;
}

// The names in braces stay in the texts as they are and are filled in later; updateState() stores
// the requirement list under the name used here. A caller that updates many components can fetch
// the texts once and pass them to each.
TStpHandler::StateTexts TStpHandler::stateTexts()
{
    StateTexts texts;
    texts.essential = tr("{display_name} cannot be deselected because it is an essential component.");
    texts.required = tr("{display_name} cannot be deselected because it is required by {scheduled_requirement_list}.");
    texts.optional = tr("{display_name} is optional.");
    texts.pure = tr("{display_name} is installed only when another component requires it.");
    return texts;
}

bool TStpHandler::updateState()
{
    return updateState(stateTexts());
}

// The first case that holds decides: essential, forced by a requirement, one of several providers,
// pure, and last the plain selection. Answers whether the schedule or the enabled flag changed; a
// changed text alone does not count.
bool TStpHandler::updateState(const StateTexts &texts)
{
    // The lines' texts only where a log takes them: this runs for every
    // component whenever the selection changes.
    const bool logging = TKivLog::defaultLog()->isOpen();
    const QString &name = m_name;
    const QString stateMessage = QStringLiteral("state_message");
    int changes = 0;

    if (m_essential) {
        changes += setScheduled(true);
        changes += setEnabled(false);
        setChangedParam(stateMessage, texts.essential, false);
        if (logging)
            kivDebug(QStringLiteral("Component: %1 scheduled and disabled because of config default").arg(name));
        // The requirement list is not brought up to date on this path; the essential text does not
        // use it.
        return changes != 0;
    }

    // Every provided feature counts: one that this handler alone can give
    // a scheduled requirer forces it, whatever the other features say.
    QStringList requirerNames;
    // The names in the list, so that thousands of requirers cost a lookup each.
    QSet<QString> named;
    bool forced = false;
    bool alternate = false;
    QString forcedBecause;
    for (const QString &feature : qAsConst(m_provides)) {
        if (logging)
            kivDebug(QStringLiteral("Considering feature %1").arg(feature));
        int count = 0;
        const TStpHandlerList requirers = m_manager ? m_manager->listRequirersForFeature(feature) : TStpHandlerList();
        for (TStpHandler *requirer : requirers) {
            if (!requirer->isScheduled())
                continue;
            ++count;
            const QString requirerName = requirer->displayName();
            // A component that requires several of these features is named once, and so are
            // different ones with the same display name.
            if (!named.contains(requirerName)) {
                named.insert(requirerName);
                requirerNames.append(requirerName);
            }
        }
        if (logging)
            kivDebug(QStringLiteral("  has %1 scheduled requirers").arg(count));
        if (count == 0)
            continue;
        // A scheduled requirer was found, which takes a manager, so the pointer needs no check
        // here.
        const TStpHandlerList providers = m_manager->listProvidersForFeature(feature);
        if (logging)
            kivDebug(QStringLiteral("  providers for %1 (%2)").arg(feature, componentNames(providers)));
        // The decision is made, but the loop goes on: the requirers of the remaining features
        // still belong in the list.
        if (forced)
            continue;
        if (providers.size() == 1) {
            forced = true;
            forcedBecause = QStringLiteral("only provider");
        } else if (providers.size() > 1) {
            // Say A and B provide "db" and a scheduled C requires it. With neither scheduled, the
            // first one updated, A, is forced. B then sees A scheduled and follows its own
            // selection. Once B is selected and scheduled, A's next update finds another provider
            // and A can be deselected.
            bool otherScheduled = false;
            for (TStpHandler *provider : providers) {
                if (provider != this && provider->isScheduled())
                    otherScheduled = true;
            }
            if (otherScheduled) {
                alternate = true;
            } else {
                forced = true;
                forcedBecause = QStringLiteral("only selected provider");
            }
        }
    }

    if (forced) {
        // The selection itself is not touched, so the component returns to it when the requirement
        // goes away.
        changes += setScheduled(true);
        changes += setEnabled(false);
        setChangedParam(stateMessage, texts.required, false);
        if (logging)
            kivDebug(QStringLiteral("Component: %1 scheduled and disabled because %2").arg(name, forcedBecause));
    } else if (alternate) {
        // This case comes before the pure one: a pure component can be chosen while it is one of
        // several providers of a required feature.
        changes += setScheduled(m_selected);
        changes += setEnabled(true);
        setChangedParam(stateMessage, texts.optional, false);
        if (logging)
            kivDebug(QStringLiteral("Component: %1 scheduled as selected and enabled because alternate provider")
                         .arg(name));
    } else if (m_pure) {
        // No scheduled component requires it here, so its selection is not looked at.
        changes += setScheduled(false);
        changes += setEnabled(false);
        if (logging)
            kivDebug(QStringLiteral("Component: %1 not scheduled and disabled because pure").arg(name));
        setChangedParam(stateMessage, texts.pure, false);
    } else {
        if (logging)
            kivDebug(QStringLiteral("Component: %1 scheduled as selected and enabled by default").arg(name));
        changes += setScheduled(m_selected);
        changes += setEnabled(true);
        setChangedParam(stateMessage, texts.optional, false);
    }

    // Written also when it is empty, so that no names stay behind from requirers that are no
    // longer scheduled.
    setChangedParam(QStringLiteral("scheduled_requirement_list"), scheduledRequirementList(requirerNames), true);
    return changes != 0;
}

int TStpHandler::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return 0;
    m_enabled = enabled;
    return 1;
}

// The same name under which enregister() enters the factory; the two must agree.
QString TStpHandler::registrationName()
{
    return QStringLiteral("default");
}
