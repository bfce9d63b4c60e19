#ifndef SETUPTESTSUPPORT_H
#define SETUPTESTSUPPORT_H

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "logcapture.h"
#include "tkivlog.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tstphandler.h"
#include "tstpinstexehandler.h"
#include "tstpinstrpmhandler.h"
#include "tstpmanager.h"
#include "tstptembradocshandler.h"

inline void registerHandlerFactories()
{
    TStpHandler::enregister();
    TStpInstRpmHandler::enregister();
    TStpInstExeHandler::enregister();
    TStpTembraDocsHandler::enregister();
}

// The system-wide settings store (the first folder of XDG_CONFIG_DIRS) in
// a private folder.
inline void redirectSystemSettings(const QString &dir)
{
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir));
}

// "<setup>" around the given elements.
inline QByteArray setupXml(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup>%1</setup>\n").arg(body).toUtf8();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// An install task as the setup plug-in has it: plug-in manager, plug-in
// "Setup", action "SetupInstallAction" holding the setup manager as its
// object "SetupManager".
class SetupFixture
{
public:
    SetupFixture()
        : pluginManager(nullptr, "fixture")
    {
        plugin = new TKivPlugin(&pluginManager, nullptr, "Setup");
        action = new TKivPluginAction(plugin, QStringLiteral("SetupInstallAction"));
        plugin->registerAction(action);
        manager = new TStpManager(action);
        action->setObject(QStringLiteral("SetupManager"), manager);
    }

    // Writes the configuration into the fixture's folder and loads it.
    bool load(const QByteArray &xml)
    {
        if (!writeFile(dir.filePath(QStringLiteral("setup.xml")), xml))
            return false;
        return manager->loadConfig(action, QStringList(dir.path()));
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    TStpHandler *handlerNamed(const QString &name) const
    {
        for (int i = 0; i < manager->handlerCount(); ++i) {
            if (manager->handler(i)->componentName() == name)
                return manager->handler(i);
        }
        return nullptr;
    }

    LogCapture log;
    QTemporaryDir dir;
    TKivPluginManager pluginManager;
    TKivPlugin *plugin;
    TKivPluginAction *action;
    TStpManager *manager;
};

#endif // SETUPTESTSUPPORT_H
