#include "tkivpluginlibrary.h"

#include "tkivlog.h"
#include "tkivpluginlibrary_p.h"
#include "tkivxmlnode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <QVector>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KivPluginTrust {

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

namespace {

// One directory of a walk: its descriptor, its status and its path.
struct Step {
    int fd;
    struct stat info;
    QString path;
};

QString below(const QString &directory, const QString &name)
{
    return directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
}

// Others may replace what a directory holds unless only root can write it,
// or it is sticky (like /tmp) and root owns the entry.
bool keepsEntry(const Step &directory, const struct stat &entry, QString *reason)
{
    if (!(directory.info.st_mode & (S_IWGRP | S_IWOTH)))
        return true;
    if ((directory.info.st_mode & S_ISVTX) && entry.st_uid == 0)
        return true;
    *reason = QStringLiteral("group or others may write %1").arg(directory.path);
    return false;
}

// Walks path from "/" one name at a time on directory descriptors, so
// that what is checked is what is opened: every directory on the way,
// and the entry at the end, must be owned by root, and each directory
// must keep its entries from others (keepsEntry). Symbolic links are
// followed from the directory that holds them. The answer is a descriptor
// of the entry (a directory when directory is true, else a regular file
// that only root may write), or -1 with the reason.
int openTrusted(const QString &path, bool directory, QString *reason, QString *resolved)
{
    if (!path.startsWith(QLatin1Char('/'))) {
        *reason = QStringLiteral("%1 is relative to the working directory").arg(path);
        return -1;
    }
    QVector<Step> stack;
    auto closeAll = [&stack]() {
        for (const Step &step : qAsConst(stack))
            ::close(step.fd);
        stack.clear();
    };
    Step root{::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC), {}, QStringLiteral("/")};
    if (root.fd < 0 || ::fstat(root.fd, &root.info) != 0 || root.info.st_uid != 0) {
        if (root.fd >= 0)
            ::close(root.fd);
        *reason = QStringLiteral("/ is not owned by root");
        return -1;
    }
    stack.append(root);

    QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int links = 0;
    while (!names.isEmpty()) {
        const QString name = names.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            if (stack.size() > 1)
                ::close(stack.takeLast().fd);
            continue;
        }
        const Step &parent = stack.constLast();
        const QString entryPath = below(parent.path, name);
        const QByteArray encoded = QFile::encodeName(name);
        struct stat info;
        if (::fstatat(parent.fd, encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            *reason = QStringLiteral("%1 does not exist").arg(entryPath);
            closeAll();
            return -1;
        }
        if (!keepsEntry(parent, info, reason)) {
            closeAll();
            return -1;
        }
        if (S_ISLNK(info.st_mode)) {
            QByteArray target(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(parent.fd, encoded.constData(), target.data(), target.size());
            if (length <= 0 || length >= target.size() || ++links > 40) {
                *reason = QStringLiteral("the link %1 cannot be followed").arg(entryPath);
                closeAll();
                return -1;
            }
            target.truncate(int(length));
            names = QFile::decodeName(target).split(QLatin1Char('/'), Qt::SkipEmptyParts) + names;
            if (target.startsWith('/')) {
                while (stack.size() > 1)
                    ::close(stack.takeLast().fd);
            }
            continue;
        }
        if (info.st_uid != 0) {
            *reason = QStringLiteral("%1 is not owned by root").arg(entryPath);
            closeAll();
            return -1;
        }
        const bool last = names.isEmpty();
        if (S_ISDIR(info.st_mode)) {
            Step step{::openat(parent.fd, encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), {},
                      entryPath};
            if (step.fd < 0 || ::fstat(step.fd, &step.info) != 0 || step.info.st_dev != info.st_dev
                || step.info.st_ino != info.st_ino) {
                if (step.fd >= 0)
                    ::close(step.fd);
                *reason = QStringLiteral("%1 changed while it was checked").arg(entryPath);
                closeAll();
                return -1;
            }
            stack.append(step);
            continue;
        }
        if (!last || directory || !S_ISREG(info.st_mode)) {
            *reason = !last || directory ? QStringLiteral("%1 is not a directory").arg(entryPath)
                                         : QStringLiteral("%1 is not a regular file").arg(entryPath);
            closeAll();
            return -1;
        }
        if (info.st_mode & (S_IWGRP | S_IWOTH)) {
            *reason = QStringLiteral("group or others may write %1").arg(entryPath);
            closeAll();
            return -1;
        }
        const int fd = ::openat(parent.fd, encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened;
        if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
            if (fd >= 0)
                ::close(fd);
            *reason = QStringLiteral("%1 changed while it was checked").arg(entryPath);
            closeAll();
            return -1;
        }
        closeAll();
        if (resolved)
            *resolved = entryPath;
        return fd;
    }
    // The walk ended at a directory.
    if (!directory) {
        *reason = QStringLiteral("%1 is not a regular file").arg(stack.constLast().path);
        closeAll();
        return -1;
    }
    const Step end = stack.takeLast();
    closeAll();
    if ((end.info.st_mode & (S_IWGRP | S_IWOTH)) && !(end.info.st_mode & S_ISVTX)) {
        ::close(end.fd);
        *reason = QStringLiteral("group or others may write %1").arg(end.path);
        return -1;
    }
    if (resolved)
        *resolved = end.path;
    return end.fd;
}

} // namespace

bool trustedDirectory(const QString &path, QString *reason)
{
    const int fd = openTrusted(path, true, reason, nullptr);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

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
    return openTrusted(path, false, reason, resolved);
}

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
    for (const QString &prefix : {QString(), QStringLiteral("lib")}) {
        for (const QString &suffix : {QString(), QStringLiteral(".so")}) {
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
    for (const QString &candidate : candidates) {
        if (!QFileInfo::exists(candidate))
            continue;
        QString reason;
        m_fd = KivPluginTrust::openTrustedFile(candidate, &reason, &m_path);
        if (m_fd < 0) {
            refuse(QStringLiteral("library %1").arg(m_name), reason);
            return false;
        }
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
