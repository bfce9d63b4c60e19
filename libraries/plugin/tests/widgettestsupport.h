#ifndef WIDGETTESTSUPPORT_H
#define WIDGETTESTSUPPORT_H

#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "plugintestsupport.h"
#include "tkivframe.h"
#include "tkivhomepage.h"
#include "tkivpluginwidget.h"

// A page that records its lifecycle calls in one shared journal as
// "<name>.<call>" and answers prepare() and willShow() as told.
class RecordingPage : public TKivPluginPage
{
    Q_OBJECT

public:
    RecordingPage(TKivPluginAction *action, const QString &name, QStringList *journal)
        : TKivPluginPage(action, name, QStringLiteral("Title of %1").arg(name)), m_journal(journal)
    {
    }

    bool prepareAnswer = true;
    int showAnswer = 2;

    int count(const QString &call) const
    {
        return m_journal->count(QStringLiteral("%1.%2").arg(objectName(), call));
    }

public slots:
    bool prepare() override
    {
        note(QStringLiteral("prepare"));
        return prepareAnswer;
    }
    bool build(TKivFrame *pParent) override
    {
        note(QStringLiteral("build"));
        return TKivPluginPage::build(pParent);
    }
    bool showing() override
    {
        note(QStringLiteral("showing"));
        return true;
    }
    bool shown() override
    {
        note(QStringLiteral("shown"));
        return true;
    }
    bool hiding() override
    {
        note(QStringLiteral("hiding"));
        return true;
    }
    void commit() override { note(QStringLiteral("commit")); }
    showState willShow() override { return showAnswer; }

private:
    void note(const QString &call) { m_journal->append(QStringLiteral("%1.%2").arg(objectName(), call)); }

    QStringList *m_journal;
};

// A task whose search gives it a fixed priority.
class TestAction : public TKivPluginAction
{
    Q_OBJECT

public:
    TestAction(TKivPlugin *plugin, const QString &name, long fixedPriority, const QString &category)
        : TKivPluginAction(plugin, name), fixedPriority(fixedPriority)
    {
        setTitle(name);
        setCategoryPath(category);
        plugin->registerAction(this);
    }

    long fixedPriority;

public slots:
    void updatePriority() override { setPriority(fixedPriority); }
};

// A window with a page list and a page widget on a manager the test owns,
// with one plug-in "Test".
struct Host
{
    Host()
        : manager(new TKivPluginManager(nullptr, "host")),
          plugin(new TKivPlugin(manager.get(), nullptr, "Test")),
          window(new QWidget)
    {
        QVBoxLayout *layout = new QVBoxLayout(window.get());
        pageList = new QListWidget(window.get());
        pageList->setObjectName(QStringLiteral("pageList"));
        layout->addWidget(pageList);
        widget = new TKivPluginWidget(window.get(), "pageWidget", nullptr);
        widget->setManager(manager.get(), false);
        layout->addWidget(widget);
    }

    // A task with scheduled recording pages.
    TestAction *addTask(const QString &name, const QStringList &pages, long priority = 1000,
                        const QString &category = QStringLiteral("Administrative Tasks"))
    {
        TestAction *action = new TestAction(plugin, name, priority, category);
        for (const QString &page : pages)
            action->addPage(new RecordingPage(action, page, &journal), -1);
        return action;
    }

    RecordingPage *page(TKivPluginAction *action, const QString &name) const
    {
        return static_cast<RecordingPage *>(action->pageForName(name));
    }

    // The page of the frame on top of the stack; null for none.
    TKivPluginPage *shownPage() const
    {
        TKivFrame *frame = qobject_cast<TKivFrame *>(widget->currentWidget());
        return frame ? frame->page() : nullptr;
    }
    bool homeShown() const { return shownPage() == widget->homePage(); }

    // Chooses the task and presses Next, as a user would.
    void start(TKivPluginAction *action)
    {
        widget->changeTask(action);
        widget->next();
    }

    QStringList journal;
    std::unique_ptr<TKivPluginManager> manager;
    TKivPlugin *plugin;
    // Destroyed before the manager: the page widget lets go of it first.
    std::unique_ptr<QWidget> window;
    QListWidget *pageList;
    TKivPluginWidget *widget;
};

// The boolean arguments a spy on a bool signal recorded.
inline QList<bool> boolArguments(const QSignalSpy &spy)
{
    QList<bool> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.value(0).toBool());
    return values;
}

#endif // WIDGETTESTSUPPORT_H
