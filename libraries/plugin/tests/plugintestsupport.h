#ifndef PLUGINTESTSUPPORT_H
#define PLUGINTESTSUPPORT_H

#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>

#include "logcapture.h"
#include "tkivlog.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tkivpluginpage.h"

// A page that records the lifecycle calls it gets and answers prepare()
// as told.
class TestPage : public TKivPluginPage
{
    Q_OBJECT

public:
    TestPage(TKivPluginAction *action, const QString &name, const char *nextPages = nullptr)
        : TKivPluginPage(action, name, QString(), nextPages)
    {
    }

    bool prepareAnswer = true;
    int prepareCount = 0;
    int relaxCount = 0;
    int cancelCount = 0;
    bool shutDownOnCancel = true;

public slots:
    bool prepare() override
    {
        ++prepareCount;
        return prepareAnswer;
    }
    void relax() override { ++relaxCount; }
    void cancel() override
    {
        ++cancelCount;
        if (shutDownOnCancel)
            TKivPluginPage::cancel();
    }
};

// A manager with one plug-in and one task whose pages are made from
// name lists.
struct Wizard
{
    explicit Wizard(const QString &pluginName = QStringLiteral("Setup"),
                    const QString &actionName = QStringLiteral("Install"))
        : manager(new TKivPluginManager(nullptr, "wizard")),
          plugin(new TKivPlugin(manager, nullptr, pluginName.toLatin1().constData())),
          action(new TKivPluginAction(plugin, actionName))
    {
        plugin->registerAction(action);
    }
    ~Wizard() { delete manager; }

    // Scheduled pages.
    void schedule(const QStringList &names)
    {
        for (const QString &name : names)
            action->addPage(new TestPage(action, name), -1);
    }
    // Pages known to the task but not scheduled.
    void map(const QStringList &names)
    {
        for (const QString &name : names)
            action->mapPage(new TestPage(action, name));
    }
    TestPage *page(const QString &name) const
    {
        return static_cast<TestPage *>(action->pageForName(name));
    }
    // The current page's name; "-" for none (the task list).
    QString current() const
    {
        TKivPluginPage *p = manager->currentPage();
        return p ? p->objectName() : QStringLiteral("-");
    }

    TKivPluginManager *manager;
    TKivPlugin *plugin;
    TKivPluginAction *action;
};

// The signatures a class adds to the meta-object, in meta-object order.
inline QStringList ownMethods(const QMetaObject &mo)
{
    QStringList result;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        result.append(QString::fromLatin1(mo.method(i).methodSignature()));
    return result;
}

#endif // PLUGINTESTSUPPORT_H
