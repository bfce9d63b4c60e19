#ifndef TKIVACTIONLISTBOXITEM_H
#define TKIVACTIONLISTBOXITEM_H

#include <QString>
#include <QTreeWidgetItem>

class QTreeWidget;
class TKivPluginAction;

// A row of the task list: a task row shows its task's icon and title, a
// category row a category's name. Rows sort in column 0 by priority,
// higher first. The row belongs to its parent; the task is not owned.
class TKivActionListBoxItem : public QTreeWidgetItem
{
public:
    enum { Type = 1001 };

    // Task rows.
    TKivActionListBoxItem(QTreeWidget *parent, TKivPluginAction *action);
    TKivActionListBoxItem(QTreeWidgetItem *parent, TKivPluginAction *action);
    // Category rows.
    TKivActionListBoxItem(QTreeWidget *parent, const QString &text, int priority);
    TKivActionListBoxItem(QTreeWidgetItem *parent, const QString &text, int priority);

    // Null for a category row.
    TKivPluginAction *action() const { return m_action; }
    // The task's priority, or the category row's own.
    int priority() const;
    int rtti() const { return type(); }
    // Negative when this row sorts before other. Column 0 orders by
    // priority (higher first when ascending) and puts rows of other kinds
    // first; other columns compare the texts.
    int compare(QTreeWidgetItem *other, int column, bool ascending) const;

    bool operator<(const QTreeWidgetItem &other) const override;

private:
    void showAction();

    TKivPluginAction *m_action = nullptr;
    int m_priority = 0;
};

#endif // TKIVACTIONLISTBOXITEM_H
