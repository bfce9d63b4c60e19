/*
 * Fills a tree with the setup manager's selectable handlers and turns changes of their boxes into
 * selections. reload() selects every listed handler by its default, has the manager resolve them
 * once and then lets fillStep() add the rows in short steps driven by a zero-interval timer. A
 * change of a box goes through rowChanged() to itemActivated(), which selects, resolves, updates
 * Next and the footer, and ends in mirrorChanges(). m_mirroring must be set while the page itself
 * writes to rows in the tree, or rowChanged() would take those writes for choices of the user.
 */
#include "tstpcomponentpage.h"

#include "kivutils.h"
#include "stppage.h"
#include "tkivfile.h"
#include "tkivframe.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tkivxmlnode.h"
#include "tstphandler.h"
#include "tstplistview.h"
#include "tstpmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// The time one step of adding rows may take before the window answers
// again: well under the tenth of a second that a user notices.
const int kStepMs = 15;

} // namespace

TStpComponentPage::TStpComponentPage(TKivPluginAction *action)
    : TKivPluginPage(action, QStringLiteral("StpComponentPage"),
                     tr("Please choose components for {product} {version} {variant}")),
      m_manager(stpSetupManager(action))
{
    setParam(QStringLiteral("pageTitle"), title(), true);
    setListName(tr("Configuration"));
    // An interval of 0 fires as soon as the event loop has handled what is waiting, so clicks and
    // repaints get their turn between two steps of the fill.
    m_fill.setInterval(0);
    connect(&m_fill, &QTimer::timeout, this, &TStpComponentPage::fillStep);
}

TStpComponentPage::~TStpComponentPage() = default;

QString TStpComponentPage::title()
{
    const QString text =
        stpProductText(tr("Please choose components for {product} {version} {variant}"), m_manager.data());
    return kivFormatString(kivSubstituteString(text, m_manager.data(), false), 1);
}

void TStpComponentPage::makePageRequests()
{
    // The list must be set before the base class makes its requests; an empty one is not passed
    // on, so the next pages stay as they were.
    if (m_manager) {
        const QStringList pages = m_manager->handlersPageList();
        if (!pages.isEmpty())
            setNextPageList(pages);
    }
    TKivPluginPage::makePageRequests();
}

QString TStpComponentPage::sideBarImageName()
{
    if (!m_manager)
        return QString();
    const QString sidebar = m_manager->paramString(QStringLiteral("sidebar"));
    QString root = m_manager->paramString(QStringLiteral("root"));
    if (sidebar.isEmpty())
        return QString();
    if (root.isEmpty())
        root = m_manager->rootPath();
    if (QDir::isAbsolutePath(sidebar))
        return sidebar;
    // Relative names and roots are taken in the application directory,
    // never in the working directory.
    const QDir appDir(TKivFile::appPath());
    if (root.isEmpty())
        return appDir.absoluteFilePath(sidebar);
    // absoluteFilePath returns an absolute argument unchanged, so an absolute root works too. With
    // the application in "/opt/setup" and the sidebar "side.png", the root "cd" gives
    // "/opt/setup/cd/side.png" and the root "/mnt" gives "/mnt/side.png".
    return QDir(appDir.absoluteFilePath(root)).absoluteFilePath(sidebar);
}

int TStpComponentPage::selectedCount()
{
    int count = 0;
    if (!m_manager)
        return count;
    for (int i = 0; i < m_manager->handlerCount(); ++i) {
        if (m_manager->handler(i)->isSelected())
            ++count;
    }
    return count;
}

QString TStpComponentPage::statusImageName(int status)
{
    switch (status) {
    case STP::StatusUnavailable:
    case STP::StatusReady:
        return QStringLiteral("setup_uninstalled.png");
    case STP::StatusInstalling:
        return QStringLiteral("setup_installing.png");
    case STP::StatusPending:
        return QStringLiteral("setup_pending.png");
    case STP::StatusDone:
        return QStringLiteral("setup_ok.png");
    case STP::StatusFailed:
        return QStringLiteral("setup_fail.png");
    // addRow() takes the empty name as no icon and does not try to load one.
    default:
        return QString();
    }
}

bool TStpComponentPage::prepare()
{
    // Next starts off; showing() and itemActivated() turn it on when at least one handler is
    // selected.
    if (action())
        action()->enableNext(false);
    return m_manager && m_manager->optionalCount() != 0;
}

bool TStpComponentPage::build(TKivFrame *pParent)
{
    TKivPluginPage::build(pParent);
    QVBoxLayout *layout = new QVBoxLayout(pParent);
    layout->setSpacing(0);

    m_tree = new TStpListView(pParent, "handlerlist");
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    policy.setHeightForWidth(m_tree->sizePolicy().hasHeightForWidth());
    m_tree->setSizePolicy(policy);
    m_tree->setHeaderHidden(true);
    m_tree->setSortingEnabled(false);
    m_tree->setFrameShape(QFrame::NoFrame);
    // One line per row: where a row lies is known without measuring the
    // rows above it, so a change of one box costs the same for every row.
    m_tree->setUniformRowHeights(true);
    layout->addWidget(m_tree, 0);

    const QString footer =
        m_manager ? m_manager->pageString(QStringLiteral("chooser"), QStringLiteral("message"),
                                          tr("Choose components from the list above."))
                  : tr("Choose components from the list above.");
    setParam(QStringLiteral("pageFooter"), footer, true);
    const QString heading =
        m_manager ? m_manager->pageString(QStringLiteral("chooser"), QStringLiteral("heading"),
                                          tr("Please choose which components you would like Setup to install"))
                  : tr("Please choose which components you would like Setup to install");
    setParam(QStringLiteral("pageTitle"),
             kivSubstituteString(stpProductText(heading, m_manager.data()), plugin(), false), true);

    connect(m_tree, &QTreeWidget::itemActivated, this, &TStpComponentPage::itemActivated);
    connect(m_tree, &QTreeWidget::itemClicked, this, &TStpComponentPage::itemActivated);
    // A box toggled by keyboard sends neither signal above.
    connect(m_tree, &QTreeWidget::itemChanged, this, &TStpComponentPage::rowChanged);
    // This comes last because it returns without doing anything while m_tree is null, and it adds
    // the first rows at once.
    reload();
    return true;
}

bool TStpComponentPage::showing()
{
    TKivPluginManager *pluginManager = manager();
    emit enableBack(pluginManager && pluginManager->hasPreviousPages());
    emit enableNext(selectedCount() != 0);
    return true;
}

bool TStpComponentPage::shown()
{
    emit background(false);
    return true;
}

bool TStpComponentPage::hiding()
{
    return true;
}

void TStpComponentPage::reload()
{
    if (!m_manager || !m_tree)
        return;
    m_fill.stop();
    m_handlerToRow.clear();
    m_rowToHandler.clear();
    m_groupToRow.clear();
    m_pendingGroup = nullptr;
    m_pendingRows.clear();
    m_icons.clear();

    const int count = m_manager->handlerCount();
    kivDebug(QStringLiteral("component page scanning %1 handlers").arg(count));
    TKivXmlNode *config = m_manager->configuration();
    TKivXmlNode *expand =
        config ? config->child(QStringLiteral("expand_groups_on_load"), TKivDomFilter::null(), 0)
               : TKivXmlNode::nullNode();
    // Groups start open when the element is absent or its data is "true" in any mix of cases;
    // other data, such as "1" or "yes", leaves them closed.
    m_expandGroups = expand->isNull() || expand->data().toLower() == QLatin1String("true");

    // A listed component is chosen unless its default is "unchecked"; the
    // choices take effect before the first row shows the scheduled flags.
    m_checks.fill(TStpHandler::DefaultChecked, count);
    // m_checks now has exactly one entry per handler. fillStep() compares its size with the
    // manager's count to notice that the list has changed, so handlers that cannot be selected
    // keep their entry as well.
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        TStpHandler *h = m_manager->handler(i);
        if (!h->canSelectForInstallation())
            continue;
        m_checks[i] = h->defaultCheck();
        // The call stands to the left of || on purpose: with changed first, the short circuit
        // would skip setSelected for every handler after the first one that changed.
        changed = h->setSelected(m_checks.at(i) != TStpHandler::DefaultUnchecked) != 0 || changed;
    }
    // Resolving once after the loop, not once per handler, keeps the cost down for long lists, and
    // the rows added below already find the resolved flags.
    if (changed)
        m_manager->updateHandlerStates();

    m_nextHandler = 0;
    // The first step runs directly, so a list that fits into one step is complete when reload()
    // returns and the timer never starts.
    fillStep();
}

void TStpComponentPage::fillStep()
{
    if (!m_manager || !m_tree || m_manager->handlerCount() != m_checks.size()) {
        // The handler list was built again: its rows come with a reload.
        m_fill.stop();
        return;
    }
    const int first = m_nextHandler;
    // The limit is compared with what remains instead of being added first, so a huge limit cannot
    // overflow. With 100 handlers and a limit of 30, a step from 60 ends at 90, since 30 < 40; the
    // next one, from 90, ends at 100, since only 10 remain.
    const int end =
        m_stepLimit > 0 && m_stepLimit < m_checks.size() - first ? first + m_stepLimit : m_checks.size();
    // The time is looked at between handlers only, so a step may exceed kStepMs by the last row it
    // builds and by placeRows() below.
    QElapsedTimer clock;
    clock.start();
    // One handler at least in each step, however slow or busy the machine.
    while (m_nextHandler < end && (m_nextHandler == first || clock.elapsed() < kStepMs)) {
        addRow(m_manager->handler(m_nextHandler), m_checks.at(m_nextHandler));
        ++m_nextHandler;
    }
    // addRow() places waiting rows only when the group changes, so those of the step's last group
    // are still outside the tree here.
    placeRows();
    if (m_nextHandler < m_checks.size()) {
        // The timer stays active until the last step stops it, and isFilling() relies on that.
        m_fill.start();
        return;
    }
    m_fill.stop();
    // Resolutions caused by clicks may have come between the steps, so one pass over all rows ends
    // the fill.
    updateDependencies();
    kivDebug(QStringLiteral("component page listed %1 components").arg(m_handlerToRow.size()));
}

void TStpComponentPage::addRow(TStpHandler *h, TStpHandler::eDefaultCheck check)
{
    if (!h->canSelectForInstallation()) {
        kivDebug(QStringLiteral("not adding handler for %1 since it is not available").arg(h->displayName()));
        return;
    }
    const QString image = statusImageName(h->status());
    QString group = h->group();
    if (group.isEmpty())
        group = QStringLiteral("all");
    kivDebug(QStringLiteral("component page loading component:%1").arg(h->displayName()));

    QTreeWidgetItem *groupRow = m_groupToRow.value(group);
    if (!groupRow) {
        groupRow = new QTreeWidgetItem(QStringList(group));
        const QIcon box = icon(QStringLiteral("setup_box.png"));
        if (!box.isNull())
            groupRow->setIcon(0, box);
        m_tree->addTopLevelItem(groupRow);
        // setExpanded has no effect on an item outside a tree, so the group row has to be added
        // first.
        groupRow->setExpanded(m_expandGroups);
        m_groupToRow.insert(group, groupRow);
    }
    // The waiting rows must go to the old group before m_pendingGroup changes, or they would land
    // under the new one. For handlers of groups A, A, B the third call places both rows of A
    // together, and the row of B waits for the end of the step or the next change of group.
    if (groupRow != m_pendingGroup) {
        placeRows();
        m_pendingGroup = groupRow;
    }

    QTreeWidgetItem *row = new QTreeWidgetItem(QStringList(h->displayName()));
    // This also creates the box. A row without a stored check state reads as unchecked, so
    // mirror() would see no difference for an unscheduled handler, write nothing, and the row
    // would show no box.
    row->setCheckState(0, check == TStpHandler::DefaultUnchecked ? Qt::Unchecked : Qt::Checked);
    if (check == TStpHandler::DefaultDisabled || h->componentDisabled())
        row->setFlags(row->flags() & ~Qt::ItemIsEnabled);
    if (!image.isEmpty()) {
        const QIcon status = icon(image);
        if (!status.isNull())
            row->setIcon(0, status);
    }
    // The row is not in the tree yet, so these writes send no itemChanged and need no m_mirroring.
    mirror(row, h);
    m_pendingRows.append(row);
    m_handlerToRow.insert(h, row);
    m_rowToHandler.insert(row, h);
}

void TStpComponentPage::placeRows()
{
    if (m_pendingGroup && !m_pendingRows.isEmpty()) {
        // Any itemChanged sent during the insertion is dropped by rowChanged() while this is set.
        m_mirroring = true;
        m_pendingGroup->addChildren(m_pendingRows);
        m_mirroring = false;
    }
    // m_pendingGroup is kept, so the next step can go on collecting rows for the same group.
    m_pendingRows.clear();
}

QIcon TStpComponentPage::icon(const QString &image)
{
    auto it = m_icons.constFind(image);
    if (it == m_icons.cend()) {
        const QPixmap pixmap = kivLoadPixmap(image);
        // A null icon is stored too, so an image that cannot be loaded is tried once per reload()
        // and not once per row.
        it = m_icons.insert(image, pixmap.isNull() ? QIcon() : QIcon(pixmap));
    }
    return it.value();
}

void TStpComponentPage::start()
{
}

void TStpComponentPage::commit()
{
    // The fallback is an empty text here, unlike in build(), so a component's message does not
    // linger in the footer when the chooser has none.
    const QString footer = m_manager ? m_manager->pageString(QStringLiteral("chooser"), QStringLiteral("message"),
                                                             QStringLiteral(""))
                                     : QStringLiteral("");
    setParam(QStringLiteral("pageFooter"), footer, true);
}

void TStpComponentPage::itemActivated(QTreeWidgetItem *item)
{
    // Group rows have no handler, so a click on one ends here and leaves footer and selection
    // alone.
    TStpHandler *h = handlerForItem(item);
    if (!h || !m_manager || !m_tree)
        return;
    // A click on a box sends itemChanged and then itemClicked: the
    // components are resolved again for the change of the choice, once.
    const bool changed = h->setSelected(item->checkState(0) == Qt::Checked) != 0;
    QVector<quint8> flagsBefore;
    if (changed) {
        // The flags have to be read before the resolution; mirrorChanges() finds the rows to
        // update by comparing them with the flags afterwards.
        flagsBefore = handlerFlags();
        m_manager->updateHandlerStates();
    }
    emit enableNext(selectedCount() != 0);

    const QString before = paramString(QStringLiteral("pageFooter"));
    // The null default tells a missing message from an empty one: only a missing one falls back to
    // the chooser's message, while an empty one empties the footer.
    QString footer = h->translatableData(QStringLiteral("message"), QString());
    if (footer.isNull())
        footer = m_manager->pageString(QStringLiteral("chooser"), QStringLiteral("message"), tr("{state_message}"));
    footer = kivSubstituteXml(stpProductText(footer, m_manager.data()), h->config(), h, false);
    // Set, and persisted, when it changes: a click sends two signals.
    if (footer != before) {
        setParam(QStringLiteral("pageFooter"), footer, true);
        if (TKivPluginManager *pluginManager = manager())
            pluginManager->UiChanged(this);
    }
    if (changed)
        mirrorChanges(flagsBefore, item);
}

QVector<quint8> TStpComponentPage::handlerFlags()
{
    const int count = m_manager->handlerCount();
    QVector<quint8> flags(count);
    for (int i = 0; i < count; ++i) {
        TStpHandler *h = m_manager->handler(i);
        // A handler both scheduled and enabled gives 3, one enabled but not scheduled gives 2, so
        // a single comparison notices a change of either flag.
        flags[i] = quint8((h->isScheduled() ? 1 : 0) | (h->isEnabled() ? 2 : 0));
    }
    return flags;
}

void TStpComponentPage::mirrorChanges(const QVector<quint8> &before, QTreeWidgetItem *clicked)
{
    // The old value is restored at the end instead of false, so a caller that has set the flag
    // itself stays protected.
    const bool mirroring = m_mirroring;
    m_mirroring = true;
    const QVector<quint8> now = handlerFlags();
    for (int i = 0; i < now.size() && i < before.size(); ++i) {
        if (now.at(i) == before.at(i))
            continue;
        TStpHandler *h = m_manager->handler(i);
        // A handler whose row is still to come has none to update; addRow() will read its flags
        // when it builds the row.
        if (QTreeWidgetItem *row = itemForHandler(h))
            mirror(row, h);
    }
    // The user's box shows the user's choice, which the resolution may
    // have overruled.
    if (TStpHandler *h = handlerForItem(clicked))
        mirror(clicked, h);
    m_mirroring = mirroring;
}

void TStpComponentPage::updateDependencies()
{
    if (!m_tree)
        return;
    const bool mirroring = m_mirroring;
    m_mirroring = true;
    for (auto it = m_rowToHandler.cbegin(); it != m_rowToHandler.cend(); ++it) {
        // A handler deleted since the fill reads as null, and its row is left as it is.
        if (TStpHandler *h = it.value())
            mirror(it.key(), h);
    }
    m_mirroring = mirroring;
}

void TStpComponentPage::mirror(QTreeWidgetItem *row, TStpHandler *h)
{
    // The box follows the scheduled flag, not the selected one, so it can differ from what the
    // user last chose.
    const Qt::CheckState state = h->isScheduled() ? Qt::Checked : Qt::Unchecked;
    if (row->checkState(0) != state)
        row->setCheckState(0, state);
    // A component the configuration disables stays disabled.
    const bool enabled = h->isEnabled() && !h->componentDisabled();
    const Qt::ItemFlags flags = enabled ? row->flags() | Qt::ItemIsEnabled : row->flags() & ~Qt::ItemIsEnabled;
    if (flags != row->flags())
        row->setFlags(flags);
}

TStpHandler *TStpComponentPage::handlerForItem(QTreeWidgetItem *item)
{
    return item ? m_rowToHandler.value(item).data() : nullptr;
}

QTreeWidgetItem *TStpComponentPage::itemForHandler(TStpHandler *handler)
{
    return handler ? m_handlerToRow.value(handler, nullptr) : nullptr;
}

void TStpComponentPage::rowChanged(QTreeWidgetItem *item, int column)
{
    // itemChanged also reports new texts, icons and flags; such a change leaves the box as it was,
    // so itemActivated() has no new choice to pass on.
    if (m_mirroring || column != 0)
        return;
    itemActivated(item);
}
