/*
 * Fills the rows of a task list and puts them in order. A task row copies its task's icon and
 * title once, at construction, but asks the task for its priority at each comparison in column 0.
 * Sorting enters through operator<, which hands the list's sort column to compare().
 */
#include "tkivactionlistboxitem.h"

#include "tkivpluginaction.h"

#include <QIcon>
#include <QTreeWidget>

// Each row is added to its parent only once it is complete: a sorting list
// compares the new row with its siblings.

TKivActionListBoxItem::TKivActionListBoxItem(QTreeWidget *parent, TKivPluginAction *action)
    : QTreeWidgetItem(Type), m_action(action)
{
    showAction();
    if (parent)
        parent->addTopLevelItem(this);
}

TKivActionListBoxItem::TKivActionListBoxItem(QTreeWidgetItem *parent, TKivPluginAction *action)
    : QTreeWidgetItem(Type), m_action(action)
{
    showAction();
    if (parent)
        parent->addChild(this);
}

TKivActionListBoxItem::TKivActionListBoxItem(QTreeWidget *parent, const QString &text, int priority)
    : QTreeWidgetItem(Type), m_priority(priority)
{
    setText(0, text);
    if (parent)
        parent->addTopLevelItem(this);
}

TKivActionListBoxItem::TKivActionListBoxItem(QTreeWidgetItem *parent, const QString &text, int priority)
    : QTreeWidgetItem(Type), m_priority(priority)
{
    setText(0, text);
    if (parent)
        parent->addChild(this);
}

void TKivActionListBoxItem::showAction()
{
    // Without a task the row stays blank, and priority() falls back to m_priority, which is 0
    // here.
    if (!m_action)
        return;
    const QPixmap icon = m_action->icon();
    if (!icon.isNull())
        setIcon(0, QIcon(icon));
    setText(0, m_action->title());
}

int TKivActionListBoxItem::priority() const
{
    return m_action ? int(m_action->priority()) : m_priority;
}

int TKivActionListBoxItem::compare(QTreeWidgetItem *other, int column, bool ascending) const
{
    if (column != 0)
        return text(column).localeAwareCompare(other->text(column));
    // The cast further down depends on this check, since rows of another type have no priority().
    if (other->type() != Type)
        return ascending ? 1 : -1;
    // Only the sign counts; the difference of two 32-bit priorities may not
    // fit in one.
    const qint64 mine = priority();
    const qint64 theirs = static_cast<TKivActionListBoxItem *>(other)->priority();
    // With mine 5000 and theirs 1000, ascending gives 1000 - 5000 = -4000, so the result is -1 and
    // this row comes first.
    const qint64 difference = ascending ? theirs - mine : mine - theirs;
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

bool TKivActionListBoxItem::operator<(const QTreeWidgetItem &other) const
{
    const QTreeWidget *list = treeWidget();
    const int column = list ? list->sortColumn() : 0;
    // Ascending is fixed because Qt swaps the operands itself for a descending sort; passing the
    // list's order would reverse it twice.
    return compare(const_cast<QTreeWidgetItem *>(&other), column, true) < 0;
}
