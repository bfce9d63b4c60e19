/*
 * Runs a setup manager's installation from a wizard page and shows its progress: a list with one
 * icon row per visible handler, and below it a size-limited view of the handlers' messages.
 * showing() locks the buttons and starts the run; _startImpl() connects the manager's signals,
 * calls its start(), and then turns the result into a heading, parameters and the next page. While
 * the run lasts, state changes and messages are only collected, and two single-shot timers draw
 * them in batches. The message store drops its oldest pieces, and the view is edited to match it
 * instead of being rebuilt. build() has to come before the run, because it creates the list and
 * the handler-to-row map that state changes are looked up in.
 */
#include "tstplistpage.h"

#include "kivmessage.h"
#include "kivresource.h"
#include "kivutils.h"
#include "stppage.h"
#include "tkivframe.h"
#include "tkivfreediskspacemonitorcollection.h"
#include "tkivlog.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tkivprocess.h"
#include "tkivxmlnode.h"
#include "tpayload.h"
#include "tstphandler.h"
#include "tstplistview.h"
#include "tstpcomponentpage.h"
#include "tstpmanager.h"
#include "tstpstatsreport.h"
#include "tstr.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// The header of the statistics report, written as one line.
const char kStatsHeader[] = QT_TRANSLATE_NOOP(
    "TStpListPage",
    "# This file contains disk file usage statistics for {product} {version} {variant}\n"
    "# to generate this file, available free space was tracked on all mounted\n"
    "# filesystems. If the software was installed to the System drive or a\n"
    "# filesystem where temporary files are stored, the results might not \n"
    "# accurately reflect the amount of space needed to install this software\n"
    "#\n"
    "# the columns in the following output are as follows:\n"
    "# 1) filesystem path\n"
    "# 2) first sample time\n"
    "# 3) first sample value\n"
    "# 4) last sample time\n"
    "# 5) last sample value\n"
    "# 6) lowest sample value \n"
    "# 7) number of samples \n"
    "#---------------------------------------\n");

// The same picture is set for the disabled and selected modes, because the toolkit would otherwise
// derive a greyed or tinted one and the state would look different. A null name gives an empty
// icon.
QIcon stateIcon(const QString &image)
{
    if (image.isNull())
        return QIcon();
    const QPixmap pixmap = kivLoadPixmap(image);
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

// The icon of a state picture, loaded once.
QIcon cachedStateIcon(const QString &image)
{
    static QHash<QString, QIcon> icons;
    auto it = icons.find(image);
    if (it == icons.end())
        it = icons.insert(image, stateIcon(image));
    return it.value();
}

// The longest run of characters without a place to wrap that the view
// lays out as it is: the toolkit looks for a word's end from each line it
// wraps, which costs the square of a long word's length (a second for
// 64 KiB of one word).
const int kWordLimit = 1024;

// rich with a zero-width space after each kWordLimit characters of a word
// (what lies between blanks, tags and line ends), so that the view may
// wrap there; the text reads the same.
QString withWrapPlaces(const QString &rich)
{
    // A text this short cannot hold a word that goes on past the limit, so the common case costs
    // neither a scan nor a copy.
    if (rich.size() <= kWordLimit)
        return rich;
    // rich[0, copied) is already in wrappable, and word counts the characters since the last
    // blank, tag or inserted place. A single word of 2500 characters gets a place after character
    // 1024 and one after 2048; the remaining 452 are appended at the end.
    QString wrappable;
    int copied = 0;
    int word = 0;
    bool inTag = false;
    bool inReference = false;
    for (int i = 0; i < rich.size(); ++i) {
        const QChar c = rich.at(i);
        // Characters inside a tag are not counted and get no break, since a zero-width space there
        // would damage the markup.
        if (inTag) {
            inTag = c != QLatin1Char('>');
            continue;
        }
        if (c == QLatin1Char('<') || c.isSpace()) {
            inTag = c == QLatin1Char('<');
            inReference = false;
            word = 0;
            continue;
        }
        // A character reference counts as one character and stays whole.
        if (c == QLatin1Char('&')) {
            inReference = true;
            continue;
        }
        // The name or number of a reference is passed over and its closing semicolon is what gets
        // counted, so "&amp;" adds one to word and cannot be split.
        if (inReference && (c.isLetterOrNumber() || c == QLatin1Char('#')))
            continue;
        inReference = false;
        // A high surrogate is never the place to cut: the break then waits for the low surrogate
        // after it, so the pair stays together and that stretch is 1025 units long.
        if (++word < kWordLimit || c.isHighSurrogate())
            continue;
        // Reserved at the first break only. At most one place is added for each kWordLimit
        // characters, so this size suffices without growing again.
        if (wrappable.isNull())
            wrappable.reserve(rich.size() + rich.size() / kWordLimit + 1);
        wrappable.append(rich.constData() + copied, i + 1 - copied).append(QChar(0x200b));
        copied = i + 1;
        word = 0;
    }
    // No break was needed, so the shared original is returned and nothing was copied.
    if (copied == 0)
        return rich;
    return wrappable.append(rich.constData() + copied, rich.size() - copied);
}

} // namespace

// The manager can be absent, and the methods below check for it. Both timers are single-shot and
// are started only when idle, so a steady stream of events cannot keep pushing the next drawing
// back.
TStpListPage::TStpListPage(TKivPluginAction *action)
    : TKivPluginPage(action, QStringLiteral("StpListPage"), tr("Installing {product} {version} {variant}")),
      m_manager(stpSetupManager(action))
{
    setListName(tr("Installation"));
    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    m_messageTimer->setInterval(kMessageIntervalMs);
    connect(m_messageTimer, &QTimer::timeout, this, &TStpListPage::showMessages);
    m_stateTimer = new QTimer(this);
    m_stateTimer->setSingleShot(true);
    m_stateTimer->setInterval(100);
    connect(m_stateTimer, &QTimer::timeout, this, &TStpListPage::showStates);
}

TStpListPage::~TStpListPage() = default;

// Product names are put in first, then the placeholders from the configuration and from dict.
// Without a manager the configuration is passed as null.
QString TStpListPage::fill(const QString &text, TKivDictionary *dict) const
{
    return kivSubstituteXml(stpProductText(text, m_manager.data()), m_manager ? m_manager->configuration() : nullptr,
                            dict, false);
}

QString TStpListPage::title()
{
    return fill(tr("Installing {product} {version} {variant}"), m_manager.data());
}

QString TStpListPage::sideBarImageName()
{
    return m_manager ? m_manager->sidebarImage() : QString();
}

QString TStpListPage::stateImage(STP::eStatus state)
{
    // A component not yet evaluated shows as not installed here.
    if (state == STP::StatusUnknown)
        return QStringLiteral("setup_uninstalled.png");
    return TStpComponentPage::statusImageName(state);
}

bool TStpListPage::prepare()
{
    // The handlers find their installers among the unpacked files; without
    // an unpack directory the manager keeps the root path it has.
    const QString unpacked = paramStringGlobal(QStringLiteral("tmp_path"));
    if (m_manager && !unpacked.isEmpty())
        m_manager->setRootPath(unpacked);
    return true;
}

// The order matters: the list view must exist before its palette is copied to the message view and
// before reload() fills it, and the launch settings must be read before it is decided whether a
// check box is needed.
bool TStpListPage::build(TKivFrame *pParent)
{
    TKivPluginPage::build(pParent);
    QVBoxLayout *layout = new QVBoxLayout(pParent);
    layout->setSpacing(0);

    TKivPlugin *owner = action() ? action()->plugin() : nullptr;
    setParam(QStringLiteral("pageTitle"),
             fill(tr("{product} Setup is preparing to install the following software. Please wait..."), owner),
             true);

    m_listView = new TStpListView(pParent, "handlerlist");
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // setSizePolicy() replaces the whole policy, so the view's own height-for-width flag is
    // carried over by hand.
    policy.setHeightForWidth(m_listView->sizePolicy().hasHeightForWidth());
    m_listView->setSizePolicy(policy);
    m_listView->setColumnCount(1);
    m_listView->setSortingEnabled(false);
    m_listView->setHeaderHidden(true);
    m_listView->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_listView->setFrameShape(QFrame::NoFrame);
    // One line per row: where a row lies is known without measuring the
    // rows above it, so a state change costs the same for every row.
    m_listView->setUniformRowHeights(true);
    layout->addWidget(m_listView);

    m_messageView = new QTextBrowser(pParent);
    m_messageView->setObjectName(QStringLiteral("messageView"));
    m_messageView->setUndoRedoEnabled(false);
    m_messageView->setFrameShape(QFrame::NoFrame);
    m_messageView->setPalette(m_listView->palette());
    m_messageView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_messageView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_messageView);
    // With no messages yet this hides the view, which leaves its room to the list until the first
    // message arrives.
    showMessages();

    TKivXmlNode *config = m_manager ? m_manager->configuration() : nullptr;
    TKivXmlNode *launch = config ? config->platformChild(QStringLiteral("post_install_launch")) : TKivXmlNode::nullNode();
    if (m_manager) {
        m_prolog = m_manager->localizedString(launch, QStringLiteral("prolog"), QString());
        m_prompt = m_manager->localizedString(launch, QStringLiteral("prompt"), QString());
        // A configuration without this entry gives "on", so the box starts ticked unless it is
        // told otherwise.
        m_initialState = m_manager->localizedString(launch, QStringLiteral("initial_state"), QStringLiteral("on"));
        m_epilog = m_manager->localizedString(launch, QStringLiteral("epilog"), QString());
        m_path = m_manager->localizedString(launch, QStringLiteral("path"), QString());
        m_evalKey = m_manager->localizedString(launch, QStringLiteral("eval_key"), QString());
        m_evalValue = m_manager->localizedString(launch, QStringLiteral("eval_value"), QString());
    }

    TKivPluginAction *task = action();
    if (task) {
        // The offer needs both a prompt and a path, and the file must exist as well. An empty path
        // fails the existence test too, so the parameter ends as 0 in that case.
        task->setParam(QStringLiteral("postLaunchEnabled"), long(!m_prompt.isEmpty() && !m_path.isEmpty()), false);
        if (!QFileInfo::exists(m_path)) {
            kivDebug(QStringLiteral("post_launch file referenced by <path> not found: \"%1\"").arg(m_path));
            task->setParam(QStringLiteral("postLaunchEnabled"), 0L, false);
        }
    }

    // The parameter is the single switch for the offer: it decides here whether the box is built,
    // and hiding() reads it again to choose how to launch.
    if (task && task->paramLong(QStringLiteral("postLaunchEnabled")) != 0) {
        if (!m_prolog.isEmpty()) {
            m_prologLabel = new QLabel(pParent);
            m_prologLabel->setObjectName(QStringLiteral("postInstallProlog"));
            m_prologLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            m_prologLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            m_prologLabel->setWordWrap(true);
            // The configured text itself serves as the translation key; tr() returns it unchanged
            // when there is no translation for it.
            m_prologLabel->setText(tr(m_prolog.toUtf8().constData()));
            layout->addWidget(m_prologLabel);
        }
        m_checkBox = new QCheckBox(pParent);
        m_checkBox->setObjectName(QStringLiteral("postInstallCheckBox"));
        m_checkBox->setText(m_prompt);
        m_checkBox->setChecked(m_initialState == QLatin1String("on"));
        layout->addWidget(m_checkBox);
        if (!m_epilog.isEmpty()) {
            m_epilogLabel = new QLabel(pParent);
            m_epilogLabel->setObjectName(QStringLiteral("postInstallEpilog"));
            m_epilogLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            m_epilogLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            m_epilogLabel->setWordWrap(true);
            m_epilogLabel->setText(tr(m_epilog.toUtf8().constData()));
            layout->addWidget(m_epilogLabel);
        }
    }

    reload();
    return true;
}

// Rows are added to what the list holds, not exchanged for it, and build() calls this on a new
// list. Handlers that are not scheduled, or whose style is quiet or silent, get no row, and
// stateChange() later ignores them for that reason.
void TStpListPage::reload()
{
    if (!m_manager || !m_listView)
        return;
    const QIcon icon = cachedStateIcon(QStringLiteral("setup_uninstalled.png"));
    // Added at once, in handler order.
    QList<QTreeWidgetItem *> rows;
    const int count = m_manager->handlerCount();
    for (int i = 0; i < count; ++i) {
        TStpHandler *handler = m_manager->handler(i);
        if (!handler || !handler->isScheduled())
            continue;
        const TStpHandler::eUiStyle style = handler->uiStyle();
        if (style == TStpHandler::UiStyleQuiet || style == TStpHandler::UiStyleSilent)
            continue;
        QTreeWidgetItem *row = new QTreeWidgetItem(QStringList(handler->displayName()));
        row->setIcon(0, icon);
        rows.append(row);
        // This map is the only link from a handler to its row; stateChange() finds the row through
        // it.
        m_rows.insert(handler, row);
    }
    m_listView->addTopLevelItems(rows);
    // The rows keep their room when the page loses height (the window's
    // busy note, a small screen): the message view below gives way first.
    // Up to a third of the screen, so that many rows still leave room.
    if (!rows.isEmpty()) {
        // With rows of 20 pixels, no frame and 900 pixels of usable screen height, 10 rows ask for
        // 200 and get it, while 40 rows ask for 800 and are held to 300; the list scrolls for the
        // rest.
        const int rowsHeight = m_listView->sizeHintForRow(0) * m_listView->topLevelItemCount()
            + 2 * m_listView->frameWidth();
        const QScreen *screen = m_listView->screen();
        const int room = screen ? screen->availableGeometry().height() / 3 : rowsHeight;
        m_listView->setMinimumHeight(qMin(rowsHeight, room));
    }
}

// The buttons are locked before the run begins, so the user cannot leave the page while the
// manager works. The manager can offer cancelling again through its enableCancel signal, which
// connectManager() passes on.
bool TStpListPage::showing()
{
    emit enableNext(false);
    emit enableBack(false);
    emit enableCancel(false);
    if (TKivPluginManager *m = manager())
        m->changeButtonCaption(1, tr("Cancel"));
    start();
    return true;
}

bool TStpListPage::shown()
{
    emit background(false);
    return true;
}

void TStpListPage::start()
{
    // The slot is named by a string that is matched at run time, so renaming _startImpl() or
    // changing its arguments compiles but no longer starts the run.
    progressBegin(this, SLOT(_startImpl()));
}

// Both lists must name the same signals. One missing from the second list would stay connected,
// and after another run it would be delivered twice. The parameter hides the inherited connect(),
// hence the QObject:: prefix.
void TStpListPage::connectManager(bool connect)
{
    TStpManager *m = m_manager;
    if (!m)
        return;
    if (connect) {
        QObject::connect(m, &TStpManager::progressUpdate, this, &TStpListPage::progUpdate);
        QObject::connect(m, &TStpManager::progressMessage, this, &TStpListPage::progMessage);
        QObject::connect(m, &TStpManager::sigBackground, this, &TStpListPage::background);
        QObject::connect(m, &TStpManager::stateChange, this, &TStpListPage::stateChange);
        QObject::connect(m, &TStpManager::exceptionMessage, this, &TStpListPage::exceptionMessage);
        QObject::connect(m, &TStpManager::enableCancel, this, &TStpListPage::enableCancel);
    } else {
        QObject::disconnect(m, &TStpManager::progressUpdate, this, &TStpListPage::progUpdate);
        QObject::disconnect(m, &TStpManager::progressMessage, this, &TStpListPage::progMessage);
        QObject::disconnect(m, &TStpManager::sigBackground, this, &TStpListPage::background);
        QObject::disconnect(m, &TStpManager::stateChange, this, &TStpListPage::stateChange);
        QObject::disconnect(m, &TStpManager::exceptionMessage, this, &TStpListPage::exceptionMessage);
        QObject::disconnect(m, &TStpManager::enableCancel, this, &TStpListPage::enableCancel);
    }
}

void TStpListPage::_startImpl()
{
    TKivPluginAction *task = action();
    // The pointer parameter carries no type, so what is stored under this name must be exactly
    // such a collection. Without one the run goes on and no statistics are taken.
    TKivFreeDiskSpaceMonitorCollection *collection =
        task ? static_cast<TKivFreeDiskSpaceMonitorCollection *>(task->pointer(QStringLiteral("FreeSpaceMonitors")))
             : nullptr;
    if (collection)
        collection->start();

    m_failed = false;
    progressMessage(QStringLiteral("starting..."));
    progUpdate(10, 100);

    // Counts as failed until the manager says otherwise.
    int r = TStpManager::InstallFailed;
    if (m_manager) {
        connectManager(true);
        progressMessage(tr("Installing..."));
        // Does not return before the run is over. Progress, states and messages reach this page in
        // the meantime through the signals connected above, and exceptionMessage() may set
        // m_failed along the way.
        r = m_manager->start();
        kivDebug(QStringLiteral("ListPage: manager->start() result: %1").arg(r));
        // The manager weighs what the handlers reported as well.
        if (m_manager->runResult() == TStpManager::RunFailed)
            m_failed = true;
        connectManager(false);
        // Changes of the last 100 ms may still be waiting for the timer, so they are drawn now,
        // before the result is announced.
        showStates();
        // The last showing, in steps between which the window answers.
        while (!showMessages())
            QCoreApplication::processEvents();
        // Comes after the run, when the number of characters kept out of the log is final.
        logMessagesLeftOut();
    } else {
        m_failed = true;
    }

    progressEnd();
    // An installer with a full interface of its own had the window hidden
    // and does not bring it back: the outcome must be seen.
    emit background(false);

    // When a restart is needed, the action is not set to quit at its end and this is not marked as
    // the last page, so that something can still follow.
    const bool reboot = m_manager && m_manager->needReboot();
    if (task)
        task->setFinishQuit(!reboot);

    // One error message is enough to spoil the result: with InstallSucceeded and a handler that
    // reported MessageError, m_failed is set and success is false. InstallNotRun is a success with
    // a heading of its own.
    const bool success = !m_failed && (r == TStpManager::InstallSucceeded || r == TStpManager::InstallNotRun);
    QString heading;
    if (!success)
        heading = tr("{product} Setup failed to install the following software.");
    else if (r == TStpManager::InstallNotRun)
        heading = tr("{product} is up to date.");
    else
        heading = tr("{product} Setup has finished installing the following software.");
    kivDebug(QStringLiteral("ListPage setting install success: %1").arg(success ? 1 : 0));
    if (task)
        task->setParam(QStringLiteral("install_success"), long(success), false);

    // The heading is stored first and the plugin manager told afterwards, so that it finds the new
    // title when it refreshes the page.
    setParam(QStringLiteral("pageTitle"), fill(heading, m_manager.data()), true);
    if (TKivPluginManager *m = manager())
        m->UiChanged(this);

    setLastPage(!reboot);
    removeUnpackedFiles();

    const QString displayStatus = m_manager ? m_manager->paramString(QStringLiteral("display_status")) : QString();
    // After a recorded failure, or when display_status is "always" in any letter case, the page
    // stays until the user presses Next. Otherwise it moves on by itself.
    if (m_failed || (!displayStatus.isEmpty() && displayStatus.compare(QLatin1String("always"), Qt::CaseInsensitive) == 0)) {
        emit enableNext(true);
        emit enableBack(false);
        emit enableCancel(false);
        emit background(false);
    } else {
        emit moveNext();
    }

    // Comes after the unpacked files were removed, so the closing tick() falls after the clean-up.
    // The report is written only when the "stats" parameter names a file; a null string means none
    // is wanted.
    if (collection) {
        collection->stop();
        collection->tick();
        const QString stats = paramStringGlobal(QStringLiteral("stats"));
        if (!stats.isNull())
            reportStats(stats, collection);
    }
}

// The payload removes its files first, because the directories can be taken away only once they
// are empty. A value other than 0 in "tmp_remove_files" keeps everything, and without a payload
// there is nothing to do.
void TStpListPage::removeUnpackedFiles()
{
    TKivPluginAction *task = action();
    TPayload *payload = task ? static_cast<TPayload *>(task->pointer(QStringLiteral("__payload__"))) : nullptr;
    if (!payload)
        return;
    if (task->paramLong(QStringLiteral("tmp_remove_files")) != 0) {
        kivDebug(QStringLiteral("Not removing temp files."));
        return;
    }
    kivDebug(QStringLiteral("Removing temp files."));
    payload->clean(TStr::null(), TStr::null());
    const QString unpacked = paramStringGlobal(QStringLiteral("tmp_path"));
    const QString existing = paramStringGlobal(QStringLiteral("tmp_path_exist"));
    kivDebug(QStringLiteral("Extraction path: existing path - %1, added path - %2").arg(existing, unpacked));
    removeCreatedDirectories(unpacked, existing);
}

// Climbs from directory towards existing and removes each empty level, but not existing itself.
// With existing /data and directory /data/a/b it removes /data/a/b, then /data/a, and stops at
// /data. An empty argument or a path that does not exist ends it at once.
void TStpListPage::removeCreatedDirectories(const QString &directory, const QString &existing)
{
    if (directory.isEmpty() || existing.isEmpty())
        return;
    // Real paths: a folder reached through a link is not below existing.
    const QString top = QFileInfo(existing).canonicalFilePath();
    QString current = QFileInfo(directory).canonicalFilePath();
    if (top.isEmpty() || current.isEmpty())
        return;
    // The closing slash makes the comparison work on whole names: /database does not count as
    // lying below /data.
    const QString below = top.endsWith(QLatin1Char('/')) ? top : top + QLatin1Char('/');
    while (current.startsWith(below) && current.size() > below.size()) {
        // A level that still holds something ends the climb, since the levels above it cannot be
        // empty either.
        if (!QFileInfo(current).isDir() || !kivIsDirEmpty(QDir(current)))
            break;
        if (!QDir().rmdir(current)) {
            kivDebug(QStringLiteral("Could not remove the extraction directory %1").arg(current));
            break;
        }
        current = QFileInfo(current).path();
    }
}

// Besides moving the bar, each progress report drives the free space monitors, so samples are
// taken throughout the run.
void TStpListPage::progUpdate(int pos, int max)
{
    progressRange(0, max);
    progressUpdate(pos);
    TKivPluginAction *task = action();
    if (auto *collection = task ? static_cast<TKivFreeDiskSpaceMonitorCollection *>(
                                      task->pointer(QStringLiteral("FreeSpaceMonitors")))
                                : nullptr)
        collection->tick();
}

void TStpListPage::progMessage(QString message)
{
    progressMessage(message);
    // The run occupies this thread, so the window is redrawn and answers clicks only here and at
    // similar places. Slots such as cancel() can therefore run in the middle of the manager's
    // start().
    QCoreApplication::processEvents();
}

void TStpListPage::stateChange(STP::eStatus state, TStpHandler *handler)
{
    QTreeWidgetItem *row = m_rows.value(handler, nullptr);
    if (!row)
        return;
    // Keyed by row, so a later state replaces an earlier one: a handler that changes three times
    // within 100 ms has its icon set once, to the last state.
    m_pendingStates.insert(row, state);
    m_changedRow = row;
    if (!m_stateTimer->isActive())
        m_stateTimer->start();
}

// Called by the timer and directly at the end of the run. Stopping the timer first keeps it from
// firing again for changes that are drawn here.
void TStpListPage::showStates()
{
    m_stateTimer->stop();
    for (auto it = m_pendingStates.cbegin(); it != m_pendingStates.cend(); ++it)
        it.key()->setIcon(0, cachedStateIcon(stateImage(it.value())));
    m_pendingStates.clear();
    if (m_changedRow && m_listView)
        m_listView->setCurrentItem(m_changedRow);
    m_changedRow = nullptr;
}

// Only passes the request on. The page is brought up to date when the manager's start() returns to
// _startImpl().
void TStpListPage::cancel()
{
    if (m_manager)
        m_manager->cancel();
}

// Messages go to the log and the store at once but to the view only by timer, so a flood costs few
// layouts. An error or fatal message marks the run as failed even when its text is empty or it has
// no handler.
void TStpListPage::exceptionMessage(STP::eMessageType mtype, TStpHandler *handler)
{
    const QString message = handler ? handler->lastMessage() : QString();
    // Counted once for the log and the view.
    const qint64 length = TStpBoundedOutput::length(message, TStpBoundedOutput::RichText);
    // The name is a reference into m_messageLogs; it stays good here because addMessage() does not
    // touch that container.
    const QString &name = logMessage(mtype, handler, message, length);
    addMessage(name, message, length);
    if (mtype == STP::MessageError || mtype == STP::MessageFatal)
        m_failed = true;
    if (!m_messageTimer->isActive())
        m_messageTimer->start();
}

// Each handler gets one log record at its first message, with a null handler sharing the lookup
// under its own key. The record keeps the display name, so later messages need not ask the handler
// for it.
const QString &TStpListPage::logMessage(STP::eMessageType mtype, TStpHandler *handler, const QString &message,
                                        qint64 length)
{
    int index = m_messageLogIndex.value(handler, -1);
    if (index < 0) {
        index = int(m_messageLogs.size());
        m_messageLogs.emplace_back();
        m_messageLogs.back().name = handler ? handler->displayName() : QString();
        m_messageLogIndex.insert(handler, index);
    }
    // The log gets the first messages of each component, as the page
    // keeps the newest ones.
    const QString head = m_messageLogs[size_t(index)].head.add(message, length);
    // When nothing of a message is left to log, no line is written, but a message that was empty
    // from the start still leaves a line with its type.
    if (!head.isEmpty() || message.isEmpty())
        kivDebug(QStringLiteral("!!!! ExceptionMessage(%1):%2").arg(QString::number(int(mtype)), head));
    return m_messageLogs[size_t(index)].name;
}

void TStpListPage::logMessagesLeftOut()
{
    for (MessageLog &log : m_messageLogs) {
        // Only what was not yet reported is logged: with 500 characters left out the first call
        // reports 500, and if the total later reaches 700, the next one reports 200.
        const qint64 notLogged = log.head.leftOut() - log.reported;
        if (notLogged == 0)
            continue;
        kivDebug(QStringLiteral("!!!! ExceptionMessage: %1 characters of the messages of %2 not logged")
                     .arg(QString::number(notLogged), log.name));
        log.reported += notLogged;
    }
}

// m_messageNames runs parallel to the stored pieces, and m_messageNamesFirst is the piece number
// of its front. If pieces 5 to 9 are held and a new message pushes out 5 and 6, their two names
// are noted and removed, and the front then stands for 7.
void TStpListPage::addMessage(const QString &name, const QString &message, qint64 length)
{
    const qint64 end = m_messages.endPiece();
    m_messages.add(message, length);
    // A name is queued only if the store made a new piece; otherwise names and pieces would no
    // longer match.
    if (m_messages.endPiece() > end)
        m_messageNames.push_back({name, message.size()});
    // The components whose messages left the tail, whole or in part.
    while (m_messageNamesFirst < m_messages.firstPiece() && !m_messageNames.empty()) {
        noteLeftOut(m_messageNames.front().name);
        m_messageNames.pop_front();
        ++m_messageNamesFirst;
    }
    // The full size was kept with the name, so a smaller piece shows that the oldest message has
    // lost its front.
    if (!m_messageNames.empty()
        && m_messages.piece(m_messageNamesFirst).size() < m_messageNames.front().size)
        noteLeftOut(m_messageNames.front().name);
}

// Names at most three different components; a fourth only sets the flag, so A, B, C and D read as
// "A, B, C, …" and the note stays short.
void TStpListPage::noteLeftOut(const QString &name)
{
    if (m_leftOutNames.contains(name))
        return;
    if (m_leftOutNames.size() < 3)
        m_leftOutNames.append(name);
    else
        m_moreLeftOut = true;
}

QString TStpListPage::leftOutNote() const
{
    QString names = m_leftOutNames.join(QStringLiteral(", "));
    if (m_moreLeftOut)
        names += QStringLiteral(", \u2026");
    const QString note = tr("[%1 characters of earlier messages from %2 left out]")
                             .arg(QLocale().toString(m_messages.leftOut()), names);
    // Component names are plain text but the note is inserted as HTML, so they are escaped before
    // the tags are put around them.
    return QStringLiteral("<i>%1</i>").arg(note.toHtmlEscaped());
}

// Brings the document in line with m_messages and returns false when time ran out before all was
// added. The block arithmetic relies on one layout: the note's block if m_noteShown, then one
// block for each entry of m_shownSizes, the first of them being piece m_shownFirst.
bool TStpListPage::showMessages()
{
    m_messageTimer->stop();
    if (!m_messageView)
        return true;
    // A flood of messages is shown at a pace that leaves most of the time
    // to the run and the window: the next showing waits four times as long
    // as this one took, 100 ms at least.
    QElapsedTimer clock;
    clock.start();
    bool all = true;
    const auto paced = qScopeGuard([&] {
        // A showing that took 80 ms is followed by a pause of 320 ms, one of 10 ms by the minimum.
        m_messageTimer->setInterval(int(qMax<qint64>(kMessageIntervalMs, 4 * clock.elapsed())));
        // The rest at the next showing.
        if (!all)
            m_messageTimer->start();
    });
    QTextDocument *document = m_messageView->document();
    QTextCursor cursor(document);
    // One edit: the view lays out what changed once, not after each step.
    cursor.beginEditBlock();
    const int noteBlocks = m_noteShown ? 1 : 0;
    const qint64 first = m_messages.firstPiece();
    const qint64 shownEnd = m_shownFirst + qint64(m_shownSizes.size());
    // If pieces 3 to 6 are shown and the store now begins at 5, two blocks go. If it begins at 20,
    // the count is capped at the four that are shown, and adding starts at 20.
    const int dropped = int(qBound<qint64>(0, first - m_shownFirst, qint64(m_shownSizes.size())));

    // New messages go at the end, a block each; what is shown stays. A
    // showing adds what it can in kShowingStepMs, so that many short
    // messages, a block each, do not keep the window from answering.
    for (qint64 n = qMax(shownEnd, first); n < m_messages.endPiece(); ++n) {
        if (clock.elapsed() >= kShowingStepMs) {
            all = false;
            break;
        }
        const QStringRef text = m_messages.piece(n);
        cursor.movePosition(QTextCursor::End);
        // An empty document already has one block, which the first message uses. Fresh formats
        // keep the previous message's markup, or the note's italics, from running on into the new
        // block.
        if (m_noteShown || !m_shownSizes.empty())
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertHtml(withWrapPlaces(text.toString()));
        m_shownSizes.push_back(text.size());
    }
    // The blocks of the messages that were left out since go.
    if (dropped > 0) {
        cursor.setPosition(document->findBlockByNumber(noteBlocks).position());
        // Selecting up to the start of the next block takes the block separators along, so no
        // empty lines remain where the messages were.
        const QTextBlock next = document->findBlockByNumber(noteBlocks + dropped);
        if (next.isValid())
            cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
        else
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        m_shownSizes.erase(m_shownSizes.begin(), m_shownSizes.begin() + dropped);
    }
    m_shownFirst = first;
    // The first message, when it has lost its front since it was shown.
    if (!m_shownSizes.empty() && m_messages.piece(first).size() != m_shownSizes.front()) {
        const QTextBlock block = document->findBlockByNumber(noteBlocks);
        cursor.setPosition(block.position());
        // One less than the block's length leaves its separator alone, so the message does not run
        // into the one below it.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        // What is left may be only blanks, which insertHtml() does not put
        // in place of the selection.
        cursor.removeSelectedText();
        cursor.insertHtml(withWrapPlaces(m_messages.piece(first).toString()));
        m_shownSizes.front() = m_messages.piece(first).size();
    }
    // The note of what was left out heads the messages.
    if (m_messages.leftOut() > 0) {
        if (!m_noteShown) {
            cursor.setPosition(0);
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            m_noteShown = true;
        }
        const QTextBlock block = document->firstBlock();
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.insertHtml(leftOutNote());
    }
    cursor.endEditBlock();
    m_messageView->setVisible(m_noteShown || !m_shownSizes.empty());
    return all;
}

// The two ways to launch exclude each other: when the offer was made, only the check box counts,
// and leaving it unticked does not fall back to the eval key. Otherwise the program starts only if
// the parameter named by m_evalKey equals m_evalValue exactly and the file exists.
bool TStpListPage::hiding()
{
    TKivPluginAction *task = action();
    if (task && task->paramLong(QStringLiteral("postLaunchEnabled")) != 0) {
        if (m_checkBox && m_checkBox->isChecked())
            TKivProcess::launchByFileAssoc(m_path);
    } else if (!m_evalKey.isEmpty() && !m_evalValue.isEmpty()) {
        const QString value = paramStringGlobal(m_evalKey);
        if (!value.isNull() && value == m_evalValue && QFileInfo::exists(m_path))
            startPostInstallProgram();
    }
    return true;
}

void TStpListPage::startPostInstallProgram()
{
    // The installer runs as root: only a program named by its full path,
    // started as that one file, never a command line split into words.
    if (!QDir::isAbsolutePath(m_path)) {
        kivDebug(QStringLiteral("post_launch program not started: \"%1\" is no absolute path").arg(m_path));
        return;
    }
    kivDebug(QStringLiteral("post_launch starting \"%1\"").arg(m_path));
    // Neither waited for nor deleted: it outlives the page.
    QProcess *process = new QProcess();
    process->start(m_path, QStringList(), QIODevice::ReadWrite);
}

bool TStpListPage::reportStats(const QString &fileName, TKivFreeDiskSpaceMonitorCollection *collection)
{
    if (!collection)
        return false;
    // Translated first and filled in afterwards, so the placeholders survive in translations.
    // simplified() then turns each line end and run of blanks into one space, which makes the
    // header a single line.
    const QString header = kivSubstituteString(tr(kStatsHeader), action(), false).simplified();
    return stpWriteStatsReport(fileName, header, *collection);
}
