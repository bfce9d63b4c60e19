#include "tkivpluginlibrary.h"

#include "tkivlog.h"
#include "tkivpluginlibrary_p.h"
#include "tkivxmlnode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <sys/stat.h>
#include <unistd.h>

namespace KivPluginTrust {

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

namespace {

// Owned by root and writable by nobody else; the kind is checked by the
// caller.
bool trustedStat(const QString &path, struct stat *info, QString *reason)
{
    if (::stat(QFile::encodeName(path).constData(), info) != 0) {
        *reason = QStringLiteral("it does not exist");
        return false;
    }
    if (info->st_uid != 0) {
        *reason = QStringLiteral("it is not owned by root");
        return false;
    }
    if (info->st_mode & (S_IWGRP | S_IWOTH)) {
        *reason = QStringLiteral("group or others may write it");
        return false;
    }
    return true;
}

} // namespace

bool trustedDirectory(const QString &path, QString *reason)
{
    struct stat info;
    if (!trustedStat(path, &info, reason))
        return false;
    if (!S_ISDIR(info.st_mode)) {
        *reason = QStringLiteral("it is not a directory");
        return false;
    }
    return true;
}

bool trustedFile(const QString &path, QString *reason)
{
    struct stat info;
    if (!trustedStat(path, &info, reason))
        return false;
    if (!S_ISREG(info.st_mode)) {
        *reason = QStringLiteral("it is not a regular file");
        return false;
    }
    const QFileInfo file(path);
    QString dirReason;
    if (!trustedDirectory(file.absolutePath(), &dirReason)) {
        *reason = QStringLiteral("its directory cannot be trusted: %1").arg(dirReason);
        return false;
    }
    const QString target = file.canonicalFilePath();
    if (!target.isEmpty() && target != file.absoluteFilePath()) {
        if (!trustedDirectory(QFileInfo(target).absolutePath(), &dirReason)) {
            *reason = QStringLiteral("the directory it links to cannot be trusted: %1").arg(dirReason);
            return false;
        }
    }
    return true;
}

bool plainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

} // namespace KivPluginTrust

namespace {

// A library named with a directory part is opened from that directory
// under one of the names the toolkit tries; a bare name goes to the
// system's library search.
bool trustedLibrary(const QString &name, QString *reason)
{
    if (!name.contains(QLatin1Char('/')))
        return true;
    const QFileInfo info(name);
    if (info.isRelative()) {
        *reason = QStringLiteral("the name is relative to the working directory");
        return false;
    }
    QString dirReason;
    if (!KivPluginTrust::trustedDirectory(info.absolutePath(), &dirReason)) {
        *reason = QStringLiteral("its directory cannot be trusted: %1").arg(dirReason);
        return false;
    }
    const QString base = info.fileName();
    const QStringList variants = {base, QStringLiteral("lib") + base, base + QStringLiteral(".so"),
                                  QStringLiteral("lib%1.so").arg(base)};
    for (const QString &variant : variants) {
        const QString path = QDir(info.absolutePath()).filePath(variant);
        if (QFileInfo::exists(path) && !KivPluginTrust::trustedFile(path, reason))
            return false;
    }
    return true;
}

void refuse(const QString &what, const QString &reason)
{
    kivDebug(QStringLiteral("Refusing %1: %2").arg(what, reason));
}

} // namespace

TKivPluginLibrary::TKivPluginLibrary(const QString &name)
    : QObject(nullptr), m_name(name)
{
    kivDebug(QStringLiteral("New Library: %1").arg(name));
}

TKivPluginLibrary::~TKivPluginLibrary()
{
    delete m_library;
    delete m_configuration;
}

bool TKivPluginLibrary::load()
{
    if (!m_library) {
        if (!checkForConfiguration() && !m_name.contains(QLatin1Char('/'))
            && !m_name.contains(QLatin1Char('\\'))) {
            kivDebug(QStringLiteral(" reformating: %1 with %2").arg(m_name, QStringLiteral("%1")));
            kivDebug(QStringLiteral(" to get: %1").arg(m_name));
        }
        kivDebug(QStringLiteral("loading lib:%1").arg(m_name));
        m_library = new QLibrary(m_name);
    }
    QString reason;
    if (KivPluginTrust::runningAsRoot() && !trustedLibrary(m_name, &reason)) {
        refuse(QStringLiteral("library %1").arg(m_name), reason);
        return false;
    }
    return m_library->load();
}

bool TKivPluginLibrary::unload()
{
    return m_library ? m_library->unload() : false;
}

bool TKivPluginLibrary::isLoaded() const
{
    return m_library ? m_library->isLoaded() : false;
}

QFunctionPointer TKivPluginLibrary::resolve(const char *symbol)
{
    return m_library ? m_library->resolve(symbol) : nullptr;
}

QString TKivPluginLibrary::library() const
{
    return m_library ? m_library->fileName() : QString();
}

bool TKivPluginLibrary::initialize(TKivPluginManager *manager)
{
    typedef bool (*InitFunction)(TKivPluginManager *, TKivXmlNode *);
    if (!isLoaded())
        return false;
    InitFunction init = reinterpret_cast<InitFunction>(m_library->resolve("kiv_plugin_init"));
    if (!init) {
        kivDebug(QStringLiteral("Library %1 has no entry point kiv_plugin_init").arg(library()));
        return false;
    }
    return init(manager, m_configuration);
}

QString TKivPluginLibrary::configName() const
{
    return QFileInfo(m_configPath).baseName();
}

QString TKivPluginLibrary::registration() const
{
    return QStringLiteral("%1::%2").arg(m_configPath, m_name);
}

QStringList TKivPluginLibrary::translations() const
{
    const QString driver = m_configuration ? m_configuration->attribute(QStringLiteral("driver")) : QString();
    if (!driver.isEmpty())
        return {configName(), QStringLiteral("vok_%1").arg(driver)};
    return {QFileInfo(m_name).baseName()};
}

bool TKivPluginLibrary::checkForConfiguration()
{
    const QString suffix = QFileInfo(m_name).suffix();
    if (!suffix.isEmpty()) {
        if (suffix != QLatin1String("xml"))
            return false;
        m_configPath = m_name;
        return loadConfiguration();
    }
    m_configPath = QStringLiteral("vok_%1.xml").arg(m_name);
    kivDebug(QStringLiteral("setting config name %1").arg(m_configPath));
    return loadConfiguration();
}

bool TKivPluginLibrary::loadConfiguration()
{
    const bool root = KivPluginTrust::runningAsRoot();
    QString reason;
    QFile file;

    bool asNamed = true;
    if (root) {
        // Relative to the working directory, which is not the super-user's.
        if (QFileInfo(m_configPath).isRelative()) {
            asNamed = false;
        } else if (!KivPluginTrust::trustedFile(m_configPath, &reason)) {
            asNamed = false;
            if (QFileInfo::exists(m_configPath))
                refuse(QStringLiteral("configuration %1").arg(m_configPath), reason);
        }
    }
    if (asNamed) {
        file.setFileName(m_configPath);
        if (file.open(QIODevice::ReadOnly))
            kivDebug(QStringLiteral("  There is a configuration at: %1").arg(m_configPath));
    }
    if (!file.isOpen()) {
        const QStringList paths = QCoreApplication::libraryPaths();
        for (const QString &dir : paths) {
            if (root && QFileInfo(dir).isRelative())
                continue;
            const QString candidate = QDir(dir).absoluteFilePath(m_configPath);
            kivDebug(QStringLiteral("  looking for a configuration at: %1").arg(candidate));
            if (root && !KivPluginTrust::trustedFile(candidate, &reason)) {
                if (QFileInfo::exists(candidate))
                    refuse(QStringLiteral("configuration %1").arg(candidate), reason);
                continue;
            }
            file.setFileName(candidate);
            if (file.open(QIODevice::ReadOnly)) {
                kivDebug(QStringLiteral("  Found a configuration at: %1").arg(candidate));
                break;
            }
        }
        if (!file.isOpen())
            return false;
    }

    TKivXmlNode document(nullptr);
    if (!document.read(file))
        return false;
    // The reader takes every child of the document's root, whatever the
    // name: look for the "plugin" element among them.
    TKivXmlNode *plugin = nullptr;
    for (TKivXmlNodeIterator it = document.children(QString(), TKivDomFilter::null());
         it != document.endChildren(); ++it) {
        if ((*it)->name() == QLatin1String("plugin")) {
            plugin = *it;
            break;
        }
    }
    if (!plugin)
        return false;
    // A root of its own; the document's node goes at the end of this scope.
    plugin->setParent(TKivXmlNode::nullNode());
    const QString driver = plugin->attribute(QStringLiteral("driver"));
    if (!driver.isEmpty() && !KivPluginTrust::plainName(driver)) {
        // A path in the driver would name any file to load.
        refuse(QStringLiteral("driver %1 of %2").arg(driver, file.fileName()),
               QStringLiteral("it is not a plain name"));
        delete plugin;
        return false;
    }
    delete m_configuration;
    m_configuration = plugin;
    if (driver.isEmpty())
        return true;

    kivDebug(QStringLiteral("Search Path:%1").arg(QCoreApplication::libraryPaths().join(QLatin1Char(';'))));
    m_name = QStringLiteral("vok_%1").arg(driver);
    kivDebug(QStringLiteral("Looking for : %1").arg(m_name));
    if (QFileInfo::exists(m_name)) {
        kivDebug(QStringLiteral("Found driver :%1 at %2").arg(driver, m_name));
        return true;
    }
    return false;
}
