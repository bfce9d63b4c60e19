/*
 * Fills a task tree each time the page is shown and turns the selected row into the chosen task.
 * shown() calls findTasks(), whose progress bracket runs doFindTasks(); that refills the tree from
 * the manager's plug-ins and picks a task through setTask(), which tells the page widget and
 * switches Next. The tree's selection signal is disconnected while rows are replaced. build() has
 * to come first, since the search writes to the labels and layout made there.
 */
#include "tkivhomepage.h"

#include "kivmessage.h"
#include "kivresource.h"
#include "tkivactionlistboxitem.h"
#include "tkivframe.h"
#include "tkivlog.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tkivpluginwidget.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QLabel *makeTextLabel(QWidget *parent, const QString &name)
{
    QLabel *label = new QLabel(parent);
    label->setObjectName(name);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A new policy starts without the height-for-width flag, so the label's own flag is carried
    // over.
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setWordWrap(true);
    return label;
}

TKivActionListBoxItem *asTaskListRow(QTreeWidgetItem *item)
{
    // The type check comes before the static_cast, so a null item or a row of another type gives
    // null.
    return item && item->type() == TKivActionListBoxItem::Type ? static_cast<TKivActionListBoxItem *>(item)
                                                               : nullptr;
}

} // namespace

TKivHomePage::TKivHomePage(TKivPluginWidget *widget)
    : TKivPluginPage(nullptr, QString(), tr("Welcome to the Brevicor Marvolent Wizard")), m_widget(widget)
{
    // The main form shows "{pageTitle}" over every page, this one too.
    setParam(QStringLiteral("pageTitle"), title(), false);
}

TKivHomePage::~TKivHomePage() = default;

TKivPluginAction *TKivHomePage::selectedTask() const
{
    if (!m_tasks)
        return nullptr;
    const QList<QTreeWidgetItem *> selected = m_tasks->selectedItems();
    // value(0) gives null for an empty selection, where first() would need a filled list.
    TKivActionListBoxItem *row = asTaskListRow(selected.value(0));
    return row ? row->action() : nullptr;
}

int TKivHomePage::taskCount() const
{
    return m_tasks ? m_tasks->topLevelItemCount() : 0;
}

TKivPluginManager *TKivHomePage::manager()
{
    // The page has no task to ask, so the manager comes from the page widget.
    return m_widget ? m_widget->manager() : nullptr;
}

QString TKivHomePage::sideBarImageName()
{
    TKivPluginManager *m = manager();
    return m ? m->sideBarImageName() : QString();
}

bool TKivHomePage::prepare()
{
    return true;
}

bool TKivHomePage::build(TKivFrame *pParent)
{
    TKivPluginPage::build(pParent);

    m_layout = new QVBoxLayout(pParent);
    m_layout->setObjectName(QStringLiteral("mainLayout"));
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(6);

    m_mainLabel = makeTextLabel(pParent, QStringLiteral("mainLabel"));
    m_layout->addWidget(m_mainLabel);

    m_tasks = new QTreeWidget(pParent);
    m_tasks->setObjectName(QStringLiteral("lbTasks"));
    m_tasks->setColumnCount(1);
    m_tasks->setHeaderLabels(QStringList() << tr("Name"));
    m_tasks->header()->hide();
    m_tasks->setRootIsDecorated(true);
    m_tasks->setSelectionMode(QAbstractItemView::SingleSelection);
    m_layout->addWidget(m_tasks);

    m_description = makeTextLabel(pParent, QStringLiteral("taskDescription"));
    m_description->setText(tr("Please select a task"));
    m_layout->addWidget(m_description);

    makeConnections(true);
    return true;
}

bool TKivHomePage::showing()
{
    // Uses the selection left by an earlier display; setTask() switches Next again once the search
    // has picked a task.
    emit enableNext(selectedTask() != nullptr);
    return true;
}

bool TKivHomePage::shown()
{
    findTasks();
    return true;
}

bool TKivHomePage::hiding()
{
    return true;
}

void TKivHomePage::findTasks()
{
    if (m_tasks)
        m_tasks->hide();
    if (m_mainLabel)
        m_mainLabel->setText(tr("Please wait while the list of available tasks is generated..."));
    // Never searched right here: the wait text shows first.
    progressBegin(this, SLOT(doFindTasks()));
    progressMessage(tr("Updating task list..."));
    // The true number of tasks is known only after the search, so the bar starts with the count of
    // the last one, or 10 the first time.
    progressRange(0, m_progressMax);
}

void TKivHomePage::doFindTasks()
{
    TKivPluginManager *m = manager();
    if (!m || !m_tasks)
        return;

    emit background(false);
    emit enableCancel(false);
    // Clearing the tree and selecting rows changes the current item, which would call selectTask()
    // in the middle of the search.
    makeConnections(false);
    m_description->clear();

    // Has to run before the loop, which decides by action->priority() what is listed, expanded,
    // preselected or started.
    m->updatePriorities();

    m_tasks->clear();
    // The map points to rows that clear() has just deleted, so both are emptied together.
    m_categoryItems.clear();

    TKivPluginAction *imperative = nullptr;
    QTreeWidgetItem *imperativeRow = nullptr;
    TKivPluginAction *preselected = nullptr;
    QTreeWidgetItem *preselectedRow = nullptr;
    long preselectedPriority = 0;
    int count = 0;
    int progressMax = m_progressMax;

    const QList<TKivPlugin *> plugins = m->pluginList();
    for (TKivPlugin *plugin : plugins) {
        const QList<TKivPluginAction *> actions = plugin->actions();
        for (TKivPluginAction *action : actions) {
            const long priority = action->priority();
            TKivActionListBoxItem *row = nullptr;
            // Tasks up to 99 get no row. Above 5000 a task's category is expanded and the task may
            // be preselected; above 49999 it is imperative. With 200, 6000, 6000 and 7000 in
            // categories, the first 6000 is chosen, the second does not replace it, and 7000 does.
            if (priority > 99) {
                if (QTreeWidgetItem *category = findItem(action->categoryPath())) {
                    row = new TKivActionListBoxItem(category, action);
                    kivDebug(QStringLiteral("Task: %1 ( %2 )").arg(action->title(), QString::number(priority)));
                    if (priority > 5000) {
                        category->setExpanded(true);
                        // The first task wins ties.
                        if (!imperative && priority > preselectedPriority) {
                            preselected = action;
                            preselectedRow = row;
                            preselectedPriority = priority;
                        }
                    }
                } else {
                    // A task without a category becomes a top-level row. It is not preselected,
                    // but it can still be imperative.
                    row = new TKivActionListBoxItem(m_tasks, action);
                }
            }
            // The first imperative task wins. One of 50000 may just have passed the preselection
            // test above, so that choice is cleared; from here on the test for imperative keeps
            // later tasks from being preselected.
            if (priority > 49999 && !imperative) {
                kivDebug(QStringLiteral("Setting imperative action: %1").arg(action->objectName()));
                imperative = action;
                imperativeRow = row;
                preselected = nullptr;
                preselectedRow = nullptr;
            }
            ++count;
            // Tasks without a row count too. With 10 expected, the eleventh task widens the range
            // to 0 to 11.
            if (count > progressMax) {
                progressMax = count;
                progressRange(0, count);
            }
            progressUpdate(count);
        }
    }
    // Sorting moves the rows without making new ones, so imperativeRow and preselectedRow stay
    // valid below.
    m_tasks->sortItems(0, Qt::AscendingOrder);

    showMainText();
    // Connected before a row is made current, so setCurrentItem() can already reach selectTask().
    // The direct setTask() calls below also cover the case where no row is chosen or the current
    // row does not change.
    makeConnections(true);

    if (m_tasks->topLevelItemCount() > 0) {
        if (imperative) {
            if (imperativeRow)
                m_tasks->setCurrentItem(imperativeRow);
            setTask(imperative);
        } else {
            if (preselectedRow)
                m_tasks->setCurrentItem(preselectedRow);
            // With nothing preselected this passes null, which turns Next off.
            setTask(preselected);
        }
    }

    // showMainText() can change the label's text, font and margin, so the layout has to work out
    // its sizes again.
    m_mainLabel->updateGeometry();
    m_layout->invalidate();
    m_layout->activate();
    m_progressMax = count;
    progressEnd(nullptr, nullptr);

    m_description->setText(tr("Please select a task"));
    m_tasks->show();
    emit background(false);
    // Before the imperative task starts: once this page is disconnected,
    // nothing it emits reaches the window any more.
    emit enableCancel(true);

    // Done last because next() can leave this page; setTask() has announced the imperative task by
    // then.
    if (imperative && m_widget)
        m_widget->next();
}

void TKivHomePage::showMainText()
{
    TKivPluginManager *m = manager();
    const QString reason = m ? m->reasonText() : QString();
    QFont font = m_mainLabel->font();
    if (!reason.isEmpty()) {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Active, QPalette::WindowText, QColor(255, 0, 0));
        palette.setColor(QPalette::Active, QPalette::Window, QColor(255, 255, 255));
        font.setWeight(75);
        m_mainLabel->setFont(font);
        m_mainLabel->setPalette(palette);
        m_mainLabel->setAutoFillBackground(true);
        m_mainLabel->setMargin(6);
        m_mainLabel->setText(reason);
    } else {
        // The page can be shown again after a reason has gone, so this branch resets each property
        // that the other one sets.
        font.setWeight(50);
        m_mainLabel->setFont(font);
        m_mainLabel->setPalette(QApplication::palette());
        m_mainLabel->setAutoFillBackground(false);
        m_mainLabel->setMargin(0);
        m_mainLabel->setText(tr("This tool will help you configure your Brevicor software. Please select a task from "
                                "the list below and click the button labeled 'Next' to begin."));
    }
}

// Builds missing rows from the root down and remembers them by path. For "A/B" it calls itself
// with "A", which calls itself with the empty path and gets null; "A" therefore becomes a
// top-level row and "B" goes below it.
QTreeWidgetItem *TKivHomePage::findItem(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    if (QTreeWidgetItem *row = m_categoryItems.value(path))
        return row;
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return nullptr;
    const QString last = parts.takeLast();
    QTreeWidgetItem *parent = findItem(parts.join(QLatin1Char('/')));

    // Label and priority come from the category records shared by all tasks, looked up by the
    // untranslated path.
    const QString text = TKivPluginAction::categoryPathLocalized(path);
    const int priority = TKivPluginAction::categoryPathPriority(path);
    TKivActionListBoxItem *row = parent ? new TKivActionListBoxItem(parent, text, priority)
                                        : new TKivActionListBoxItem(m_tasks, text, priority);
    // The picture is named after the last level: "Administrative Tasks" looks for
    // "administrative_tasks.png". If it cannot be loaded, the row has no icon.
    const QPixmap icon = kivLoadPixmap(last.toLower().replace(QLatin1Char(' '), QLatin1Char('_'))
                                       + QStringLiteral(".png"));
    if (!icon.isNull())
        row->setIcon(0, QIcon(icon));
    m_categoryItems.insert(path, row);
    return row;
}

// Selection by the user and by the search both end here. Null means no task: the description then
// asks for one, and Next is disabled.
void TKivHomePage::setTask(TKivPluginAction *pAct)
{
    emit taskChanged(pAct);
    if (m_widget)
        m_widget->displayTaskInfo(pAct);
    if (m_description) {
        if (pAct) {
            m_description->setText(pAct->description());
        } else {
            TKivPluginManager *m = manager();
            m_description->setText(
                kivSubstituteString(tr("Please select a task"), m ? static_cast<TKivDictionary *>(m) : nullptr, false));
        }
    }
    emit enableNext(pAct != nullptr);
}

void TKivHomePage::selectTask(QTreeWidgetItem *item)
{
    // A null item, as when the tree loses its current row, is ignored, so the task announced last
    // stays.
    if (TKivActionListBoxItem *row = asTaskListRow(item))
        setTask(row->action());
}

void TKivHomePage::makeConnections(bool make)
{
    if (!m_tasks)
        return;
    // build() and doFindTasks() both connect; the unique connection keeps a repeated call from
    // running selectTask() twice for one change.
    if (make)
        connect(m_tasks, &QTreeWidget::currentItemChanged, this, &TKivHomePage::selectTask, Qt::UniqueConnection);
    else
        disconnect(m_tasks, &QTreeWidget::currentItemChanged, this, &TKivHomePage::selectTask);
}

void TKivHomePage::listDoubleClicked(QTreeWidgetItem *item, QPoint where, int column)
{
    Q_UNUSED(where);
    Q_UNUSED(column);
    // The task is set first, so that next() goes on with the row that was clicked.
    selectTask(item);
    if (m_widget)
        m_widget->next();
}
