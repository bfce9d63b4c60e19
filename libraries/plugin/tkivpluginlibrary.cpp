/*
 * Loads a plug-in library, either from a path or by way of an XML configuration whose driver
 * attribute names what to load, and hands the library's entry point the manager and that
 * configuration. The calls build on one another: load() looks for the configuration first, which
 * may replace m_name, and then makes the QLibrary; registration(), translations() and initialize()
 * depend on what it settled. When the effective user is root, the configuration file and a library
 * named with a directory part are opened through openTrustedFile(), and that descriptor is what
 * gets read or loaded.
 */
#include "tkivpluginlibrary.h"

#include "kivtrustedpath_p.h"
#include "tkivlog.h"
#include "tkivpluginlibrary_p.h"
#include "tkivxmlnode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <unistd.h>

namespace KivPluginTrust {

// The effective user id decides, so a set-user-ID root program counts as root whoever started it.
bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// The descriptor is opened just to run the checks and closed again, so the answer describes the
// moment of the call and holds nothing open.
bool trustedDirectory(const QString &path, QString *reason)
{
    const int fd = KivTrustedPath::open(path, KivTrustedPath::Owners::Root, KivTrustedPath::Target::Directory, reason);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Meant for filtering: openChecked() and loadConfiguration() do not build on this answer but check
// again while opening the file they use.
bool trustedFile(const QString &path, QString *reason)
{
    const int fd = openTrustedFile(path, reason, nullptr);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int openTrustedFile(const QString &path, QString *reason, QString *resolved)
{
    return KivTrustedPath::open(path, KivTrustedPath::Owners::Root, KivTrustedPath::Target::ReadFile, reason,
                                resolved);
}

// The driver attribute becomes part of a file name, so it must pass here: "net" does, while
// "../net" and "a/b" fail on the slash.
bool plainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

} // namespace KivPluginTrust

namespace {

// The files the toolkit's loader tries, in its order, for a library named
// with a directory part: the name, then with ".so", with "lib", with both.
QStringList libraryCandidates(const QString &name)
{
    const QFileInfo info(name);
    const QString base = info.fileName();
    QStringList result;
    // The suffix varies fastest: "/p/net" gives /p/net, /p/net.so, /p/libnet and /p/libnet.so, in
    // that order.
    for (const QString &prefix : {QString(), QStringLiteral("lib")}) {
        for (const QString &suffix : {QString(), QStringLiteral(".so")}) {
            // An affix the name already has is not added again, so "/p/libnet.so" gives itself as
            // the single candidate.
            if ((!prefix.isEmpty() && base.startsWith(prefix)) || (!suffix.isEmpty() && base.endsWith(suffix)))
                continue;
            result.append(QDir(info.path()).filePath(prefix + base + suffix));
        }
    }
    return result;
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

// Deleting a QLibrary does not unload what it loaded. The configuration does go here, so the node
// given to the entry point is valid only as long as this object lives.
TKivPluginLibrary::~TKivPluginLibrary()
{
    delete m_library;
    delete m_configuration;
    // A library once loaded through its descriptor stays in the process
    // under the descriptor's name, which must not come to name another
    // file: keep it open then.
    if (m_fd >= 0 && !m_loaded)
        ::close(m_fd);
}

// The first call settles the name: the QLibrary must be made after checkForConfiguration(), which
// may have put the driver's name into m_name. Later calls reuse the QLibrary and a descriptor
// already held. A missing configuration does not stop the load.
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
    if (KivPluginTrust::runningAsRoot() && m_name.contains(QLatin1Char('/')) && m_fd < 0 && !openChecked())
        return false;
    const bool loaded = m_library->load();
    // Stays true after unload() or a failed later call, because the destructor needs to know
    // whether the descriptor's name was ever used for a load.
    m_loaded = m_loaded || loaded;
    return loaded;
}

// Opens the file the loader would take once, checked on the way, and
// points the loader at that descriptor, so that nothing swapped in after
// the check is loaded. A bare name goes to the system's library search.
bool TKivPluginLibrary::openChecked()
{
    if (QFileInfo(m_name).isRelative()) {
        refuse(QStringLiteral("library %1").arg(m_name), QStringLiteral("the name is relative to the working directory"));
        return false;
    }
    const QStringList candidates = libraryCandidates(m_name);
    // The first candidate that exists settles the matter. If it is refused, the later ones are not
    // tried, since the loader would have taken this one.
    for (const QString &candidate : candidates) {
        if (!QFileInfo::exists(candidate))
            continue;
        QString reason;
        m_fd = KivPluginTrust::openTrustedFile(candidate, &reason, &m_path);
        if (m_fd < 0) {
            refuse(QStringLiteral("library %1").arg(m_name), reason);
            return false;
        }
        // This path leads to the open file itself, whatever the candidate's name refers to later.
        // The real path is kept in m_path for library() to report.
        m_library->setFileName(QStringLiteral("/proc/self/fd/%1").arg(m_fd));
        return true;
    }
    return false;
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
    if (!m_path.isEmpty())
        return m_path;
    return m_library ? m_library->fileName() : QString();
}

// Answers false without an earlier successful load(). The configuration passed on is null when
// none was read, so an entry point must cope with that.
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

// Complete only after load(), which may change both parts. Name "net" with driver "eth" gives
// "vok_net.xml::vok_eth"; a path "/p/libvok_net.so" leaves the configuration part empty and gives
// "::/p/libvok_net.so".
QString TKivPluginLibrary::registration() const
{
    return QStringLiteral("%1::%2").arg(m_configPath, m_name);
}

// With driver "eth" and configuration "vok_net.xml" the modules are "vok_net" and "vok_eth";
// without a driver, "/p/libvok_net.so" gives just "libvok_net".
QStringList TKivPluginLibrary::translations() const
{
    const QString driver = m_configuration ? m_configuration->attribute(QStringLiteral("driver")) : QString();
    if (!driver.isEmpty())
        return {configName(), QStringLiteral("vok_%1").arg(driver)};
    return {QFileInfo(m_name).baseName()};
}

// The suffix picks the case: "/p/vok_net.xml" is itself the configuration, "/p/libvok_net.so" has
// none, and a plain "net" leads to "vok_net.xml". m_configPath keeps the name tried even if no
// such file is found.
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
    QFile file;
    QString found;

    // As the super-user the file is read from the descriptor its check
    // opened; nothing relative to the working directory is read.
    auto open = [&](const QString &path) {
        if (!root) {
            file.setFileName(path);
            return file.open(QIODevice::ReadOnly);
        }
        if (QFileInfo(path).isRelative())
            return false;
        QString reason;
        const int fd = KivPluginTrust::openTrustedFile(path, &reason, nullptr);
        if (fd < 0) {
            if (QFileInfo::exists(path))
                refuse(QStringLiteral("configuration %1").arg(path), reason);
            return false;
        }
        // On success the QFile owns the descriptor and closes it. On failure it does not, hence
        // the close by hand below.
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return true;
        ::close(fd);
        return false;
    };

    if (open(m_configPath)) {
        found = m_configPath;
        kivDebug(QStringLiteral("  There is a configuration at: %1").arg(m_configPath));
    } else {
        const QStringList paths = QCoreApplication::libraryPaths();
        for (const QString &dir : paths) {
            if (root && QFileInfo(dir).isRelative())
                continue;
            // While findPlugins() runs, the library paths are the plug-in search path, so a
            // configuration lying next to the plug-ins is found here.
            const QString candidate = QDir(dir).absoluteFilePath(m_configPath);
            kivDebug(QStringLiteral("  looking for a configuration at: %1").arg(candidate));
            if (open(candidate)) {
                found = candidate;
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
        refuse(QStringLiteral("driver %1 of %2").arg(driver, found),
               QStringLiteral("it is not a plain name"));
        delete plugin;
        return false;
    }
    // The old configuration is replaced only once the new one has passed every check, so a failed
    // read leaves the object as it was.
    delete m_configuration;
    m_configuration = plugin;
    if (driver.isEmpty())
        return true;

    kivDebug(QStringLiteral("Search Path:%1").arg(QCoreApplication::libraryPaths().join(QLatin1Char(';'))));
    m_name = QStringLiteral("vok_%1").arg(driver);
    kivDebug(QStringLiteral("Looking for : %1").arg(m_name));
    // m_name and m_configuration are already set and stay so whichever answer follows; load() goes
    // on with them.
    if (QFileInfo::exists(m_name)) {
        kivDebug(QStringLiteral("Found driver :%1 at %2").arg(driver, m_name));
        return true;
    }
    return false;
}
