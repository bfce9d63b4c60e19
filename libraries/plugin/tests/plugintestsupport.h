#ifndef PLUGINTESTSUPPORT_H
#define PLUGINTESTSUPPORT_H

#include <QFile>
#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>
#include <QTemporaryDir>

#include "tkivlog.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tkivpluginpage.h"

// Opens the default log on a private file for the lifetime of the object.
// The plug-in manager opens the log at the global parameter "log", so the
// parameter names the same file.
class LogCapture
{
public:
    LogCapture()
        : m_path(m_dir.filePath(QStringLiteral("log.txt")))
    {
        TKivPluginBase::sGlobals->set(QStringLiteral("log"), m_path);
        TKivLog::defaultLog()->open(m_path);
    }
    ~LogCapture()
    {
        TKivPluginBase::sGlobals->remove(QStringLiteral("log"));
        TKivLog::defaultLog()->open(QString());
    }

    // The messages, without their time stamps.
    QStringList messages() const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        QStringList result;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.size() >= 26 && line.mid(23, 3) == " : ")
                result.append(QString::fromUtf8(line.mid(26)));
        }
        return result;
    }

    bool contains(const QString &message) const { return messages().contains(message); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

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
