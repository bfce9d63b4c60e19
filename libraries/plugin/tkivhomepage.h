#ifndef TKIVHOMEPAGE_H
#define TKIVHOMEPAGE_H

#include "tkivpluginpage.h"

#include <QMap>
#include <QPoint>
#include <QString>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TKivPluginWidget;

// The first page of the page widget: the tasks of every plug-in on the
// widget's manager in a tree of categories, ordered by priority, with a
// welcome or reason text above and the chosen task's description below.
// Choosing a task makes it the manager's current task; Next starts it. The
// first task of imperative priority starts by itself once the list is
// built.
//
// Each display searches the tasks again, deferred through a progress
// bracket. The page belongs to no task; the page widget owns it, and its
// widgets belong to its frame.
class TKivHomePage : public TKivPluginPage
{
    Q_OBJECT

public:
    explicit TKivHomePage(TKivPluginWidget *widget);
    ~TKivHomePage() override;

    // The task of the selected row; null when none.
    TKivPluginAction *selectedTask() const;
    // The top-level rows of the list.
    int taskCount() const;
    TKivPluginManager *manager() override;
    QString sideBarImageName() override;

signals:
    void taskChanged(TKivPluginAction *pAct);

public slots:
    bool prepare() override;
    bool build(TKivFrame *pParent) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    // Shows the wait text and starts the search through a progress bracket.
    virtual void findTasks();
    // The search itself.
    virtual void doFindTasks();
    virtual void setTask(TKivPluginAction *pAct);
    virtual void selectTask(QTreeWidgetItem *item);
    virtual void makeConnections(bool make);
    virtual void listDoubleClicked(QTreeWidgetItem *item, QPoint where, int column);

private:
    // The category row of path, made with its parents when missing; null
    // for the empty path.
    QTreeWidgetItem *findItem(const QString &path);
    void showMainText();

    QVBoxLayout *m_layout = nullptr;
    QLabel *m_mainLabel = nullptr;
    QTreeWidget *m_tasks = nullptr;
    QLabel *m_description = nullptr;
    TKivPluginWidget *m_widget;
    int m_progressMax = 10;
    QMap<QString, QTreeWidgetItem *> m_categoryItems;
};

#endif // TKIVHOMEPAGE_H
