/*
 * Lists the selectable handlers of the setup manager as a tree of check boxes under group rows,
 * and keeps boxes and handlers in step. build() creates the tree and calls reload(), which fills
 * it and passes the default checks to the handlers. A user's toggle travels through
 * itemActivated() to the handler, the manager recomputes its states, and updateDependencies()
 * writes the result back to the boxes. During such writes m_mirroring is set, so that they are not
 * mistaken for user input. Next is open while at least one handler is selected.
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
#include <QFileInfo>
#include <QIcon>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

TStpComponentPage::TStpComponentPage(TKivPluginAction *action)
    : TKivPluginPage(action, QStringLiteral("StpComponentPage"),
                     tr("Please choose components for {product} {version} {variant}")),
      m_manager(stpSetupManager(action))
{
    // title() reads m_manager, so this can run only after the initialiser list has set it.
    setParam(QStringLiteral("pageTitle"), title(), true);
    setListName(tr("Configuration"));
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
    if (m_manager) {
        // An empty list leaves the next pages as they are. The list is set before the base class
        // makes its requests.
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
    // The "root" parameter takes precedence; the manager's root path is the fallback.
    if (root.isEmpty())
        root = m_manager->rootPath();
    if (QDir::isAbsolutePath(sidebar))
        return sidebar;
    // Relative names and roots are taken in the application directory,
    // never in the working directory.
    const QDir appDir(TKivFile::appPath());
    if (root.isEmpty())
        return appDir.absoluteFilePath(sidebar);
    // An absolute root is used as it is, a relative one is joined to the application directory.
    // With "/opt/app", root "data" and sidebar "img/side.png" the result is
    // "/opt/app/data/img/side.png".
    return QDir(appDir.absoluteFilePath(root)).absoluteFilePath(sidebar);
}

int TStpComponentPage::selectedCount()
{
    int count = 0;
    if (!m_manager)
        return count;
    // The count runs over the manager's handlers, not the rows, so a selected handler that
    // reload() left out of the tree counts too.
    for (int i = 0; i < m_manager->handlerCount(); ++i) {
        if (m_manager->handler(i)->isSelected())
            ++count;
    }
    return count;
}

// Unavailable and ready components share one picture. An unlisted status gives a null name, and
// reload() then sets no icon.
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
    default:
        return QString();
    }
}

bool TStpComponentPage::prepare()
{
    // Next is closed in advance; showing() opens it again if something is selected.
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
    // A newly made size policy has this flag off, so it is carried over from the tree before the
    // old policy is replaced.
    policy.setHeightForWidth(m_tree->sizePolicy().hasHeightForWidth());
    m_tree->setSizePolicy(policy);
    m_tree->setHeaderHidden(true);
    // Without sorting, rows keep the order in which the manager lists its handlers.
    m_tree->setSortingEnabled(false);
    m_tree->setFrameShape(QFrame::NoFrame);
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
    // This replaces the page title set in the constructor with the heading for the chooser.
    setParam(QStringLiteral("pageTitle"),
             kivSubstituteString(stpProductText(heading, m_manager.data()), plugin(), false), true);

    // The slot takes just the item, and Qt drops the column argument. A mouse click on a box also
    // sends itemChanged, so itemActivated() can run twice for one toggle; the second run reads the
    // box as the first left it.
    connect(m_tree, SIGNAL(itemActivated(QTreeWidgetItem *, int)), this, SLOT(itemActivated(QTreeWidgetItem *)));
    connect(m_tree, SIGNAL(itemClicked(QTreeWidgetItem *, int)), this, SLOT(itemActivated(QTreeWidgetItem *)));
    // A box toggled by keyboard sends neither signal above.
    connect(m_tree, &QTreeWidget::itemChanged, this, &TStpComponentPage::rowChanged);
    reload();
    return true;
}

bool TStpComponentPage::showing()
{
    TKivPluginManager *pluginManager = manager();
    emit enableBack(pluginManager && pluginManager->hasPreviousPages());
    // Selections can change while the page is hidden, so the button is worked out afresh on each
    // showing.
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
    m_handlerToRow.clear();
    m_rowToHandler.clear();
    m_groupToRow.clear();

    // Setting boxes, flags and icons sends itemChanged; while this is true, rowChanged() drops
    // those signals.
    m_mirroring = true;
    const int count = m_manager->handlerCount();
    kivDebug(QStringLiteral("component page scanning %1 handlers").arg(count));
    TKivXmlNode *config = m_manager->configuration();
    TKivXmlNode *expand =
        config ? config->child(QStringLiteral("expand_groups_on_load"), TKivDomFilter::null(), 0)
               : TKivXmlNode::nullNode();
    // Groups open by default, also when there is no configuration. Once the element exists, only
    // "true" in any letter case opens them: "TRUE" does, "yes" does not.
    const bool expandGroups = expand->isNull() || expand->data().toLower() == QLatin1String("true");

    for (int i = 0; i < count; ++i) {
        TStpHandler *h = m_manager->handler(i);
        // A skipped handler gets no row and its selection is left untouched.
        if (!h->canSelectForInstallation()) {
            kivDebug(QStringLiteral("not adding handler for %1 since it is not available").arg(h->displayName()));
            continue;
        }
        const QString image = statusImageName(h->status());
        QString group = h->group();
        // Handlers without a group are gathered under "all", together with those that name that
        // group themselves.
        if (group.isEmpty())
            group = QStringLiteral("all");
        kivDebug(QStringLiteral("component page loading component:%1").arg(h->displayName()));

        // A group row is made when its first handler turns up, so groups appear in the order of
        // their first members. A group whose handlers are all skipped gets no row.
        QTreeWidgetItem *groupRow = m_groupToRow.value(group);
        if (!groupRow) {
            groupRow = new QTreeWidgetItem(m_tree, QStringList(group));
            const QPixmap box = kivLoadPixmap(QStringLiteral("setup_box.png"));
            if (!box.isNull())
                groupRow->setIcon(0, QIcon(box));
            groupRow->setExpanded(expandGroups);
            m_groupToRow.insert(group, groupRow);
        }

        QTreeWidgetItem *row = new QTreeWidgetItem(groupRow, QStringList(h->displayName()));
        switch (h->defaultCheck()) {
        case TStpHandler::DefaultChecked:
            row->setCheckState(0, Qt::Checked);
            break;
        case TStpHandler::DefaultDisabled:
            // This default is checked and greyed out: the component is selected and the user
            // cannot clear it.
            row->setCheckState(0, Qt::Checked);
            row->setFlags(row->flags() & ~Qt::ItemIsEnabled);
            break;
        case TStpHandler::DefaultUnchecked:
            row->setCheckState(0, Qt::Unchecked);
            break;
        }
        // The handler takes its selection from the box just set, so this has to follow the switch.
        h->setSelected(row->checkState(0) != Qt::Unchecked);
        // Disabling the row here does not alter the selection made above.
        if (h->componentDisabled())
            row->setFlags(row->flags() & ~Qt::ItemIsEnabled);
        if (!image.isEmpty()) {
            const QPixmap icon = kivLoadPixmap(image);
            if (!icon.isNull())
                row->setIcon(0, QIcon(icon));
        }
        // The two maps mirror each other: one finds the row of a handler, the other the handler of
        // a row, as the click handling needs.
        m_handlerToRow.insert(h, row);
        m_rowToHandler.insert(row, h);
    }
    m_mirroring = false;
    // The selections just read (an "unchecked" default among them) take
    // effect before the boxes show the scheduled flags.
    m_manager->updateHandlerStates();
    updateDependencies();
}

void TStpComponentPage::start()
{
}

// Here the fallback is an empty footer rather than the prompt build() uses, so the request to
// choose disappears unless the configuration supplies a message.
void TStpComponentPage::commit()
{
    const QString footer = m_manager ? m_manager->pageString(QStringLiteral("chooser"), QStringLiteral("message"),
                                                             QStringLiteral(""))
                                     : QStringLiteral("");
    setParam(QStringLiteral("pageFooter"), footer, true);
}

void TStpComponentPage::itemActivated(QTreeWidgetItem *item)
{
    TStpHandler *h = handlerForItem(item);
    // Group rows have no handler, so clicking one ends here.
    if (!h || !m_manager || !m_tree)
        return;
    // The order is fixed: first the handler learns of the choice, then the manager recomputes, and
    // at the end the boxes are refreshed from the outcome.
    h->setSelected(item->checkState(0) == Qt::Checked);
    m_manager->updateHandlerStates();
    // The count reads the handlers, not the boxes, so it need not wait for the refresh at the end.
    emit enableNext(selectedCount() != 0);

    const QString before = paramString(QStringLiteral("pageFooter"));
    QString footer = h->translatableData(QStringLiteral("message"), QString());
    // A handler's own message comes first, then the page's. The default is a placeholder, left for
    // the substitution below, which is given the handler.
    if (footer.isNull())
        footer = m_manager->pageString(QStringLiteral("chooser"), QStringLiteral("message"), tr("{state_message}"));
    footer = kivSubstituteXml(stpProductText(footer, m_manager.data()), h->config(), h, false);
    setParam(QStringLiteral("pageFooter"), footer, true);
    // The plugin manager is told only when the footer text differs, so clicking the same row again
    // with the same result causes no notice.
    if (footer != before) {
        if (TKivPluginManager *pluginManager = manager())
            pluginManager->UiChanged(this);
    }
    updateDependencies();
}

void TStpComponentPage::updateDependencies()
{
    if (!m_tree)
        return;
    const bool mirroring = m_mirroring;
    // Without the flag each changed box would call itemActivated(), which calls this method again
    // in the middle of the loop. The earlier value is restored at the end, so a caller that had
    // already set it keeps it set.
    m_mirroring = true;
    for (auto it = m_rowToHandler.cbegin(); it != m_rowToHandler.cend(); ++it) {
        TStpHandler *h = it.value();
        if (!h)
            continue;
        QTreeWidgetItem *row = it.key();
        // The box shows whether the handler is scheduled, not whether it was selected, so a row
        // can change although the user touched another one.
        row->setCheckState(0, h->isScheduled() ? Qt::Checked : Qt::Unchecked);
        // A component the configuration disables stays disabled.
        const bool enabled = h->isEnabled() && !h->componentDisabled();
        row->setFlags(enabled ? row->flags() | Qt::ItemIsEnabled : row->flags() & ~Qt::ItemIsEnabled);
    }
    m_mirroring = mirroring;
}

TStpHandler *TStpComponentPage::handlerForItem(QTreeWidgetItem *item)
{
    // An item missing from the map, such as a group row, yields a null handler, as does a null
    // item.
    return item ? m_rowToHandler.value(item).data() : nullptr;
}

QTreeWidgetItem *TStpComponentPage::itemForHandler(TStpHandler *handler)
{
    // Null is also the answer for a handler that reload() left out.
    return handler ? m_handlerToRow.value(handler, nullptr) : nullptr;
}

void TStpComponentPage::rowChanged(QTreeWidgetItem *item, int column)
{
    // The check boxes sit in column 0. Changes made by reload() and updateDependencies() arrive
    // with m_mirroring set and end here, so what passes on is a toggle from outside these two.
    if (m_mirroring || column != 0)
        return;
    itemActivated(item);
}
