#include "tstptembradocshandler.h"

#include "kivtrustedpath_p.h"
#include "kivutils.h"
#include "tkivfile.h"
#include "tkivpluginaction.h"
#include "tkivxmlnode.h"
#include "tstpgetdestinationpage.h"
#include "tstpmanager.h"
#include "tstptembradocsintropage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const qint64 kChunkSize = 1048576;

// One buffer for every copy: only one copy runs at a time.
char sCopyBuffer[kChunkSize];

// The longest the bar waits for a report while files are copied.
const qint64 kReportInterval = 100;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A path of the copy, which works on bytes, as messages show it.
QString shown(const QByteArray &path)
{
    return QFile::decodeName(path);
}

// The type bits of a directory entry, from the entry itself where the
// file system tells; 0 when it cannot be examined.
mode_t entryType(int dir, const struct dirent *entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return DTTOIF(entry->d_type);
    struct stat info;
    return ::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 ? info.st_mode & S_IFMT : 0;
}

bool sameDirectory(const QString &a, const QString &b)
{
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// A documentation page that shows, and has a row in the page list, only
// while its handler's component is to be installed; once the handler is
// gone (the handler list was rebuilt) it stays away.
template <class Page>
class HandlerPage : public Page
{
public:
    HandlerPage(TKivPluginAction *action, TStpHandler *handler) : Page(action), m_handler(handler) {}

    bool prepare() override { return installing() && Page::prepare(); }
    TKivPluginPage::showState willShow() override { return installing() ? Page::willShow() : 0; }

private:
    bool installing() const { return m_handler && m_handler->isSelected() && m_handler->isScheduled(); }

    QPointer<TStpHandler> m_handler;
};

} // namespace

TStpTembraDocsHandler::TStpTembraDocsHandler(TKivXmlNode *config, TStpManager *manager)
    : TStpHandler(config, manager, "tbdocsinstaller")
{
    createPages();
    m_sourceDir = getSrcDir();
    TKivPluginAction *action = manager ? manager->installAction() : nullptr;
    const unsigned int size = getSrcSize(m_sourceDir);
    if (action)
        action->setParam(QStringLiteral("tbdocs_src_size"), long(size), false);
    m_fileCount = getSrcFileCount(m_sourceDir);
}

TStpTembraDocsHandler::~TStpTembraDocsHandler() = default;

TStpHandler *TStpTembraDocsHandler::create(TStpManager *manager, TKivXmlNode *config)
{
    return new TStpTembraDocsHandler(config, manager);
}

void TStpTembraDocsHandler::enregister()
{
    TStpManager::registerHandlerFactory("tbdocsinstaller", &TStpTembraDocsHandler::create);
}

void TStpTembraDocsHandler::createPages()
{
    TKivPluginAction *action = setupManager() ? setupManager()->installAction() : nullptr;
    if (!action) {
        kivDebug(QStringLiteral("tbdocsinstaller: no install action for the documentation pages"));
        return;
    }
    // Appended to the schedule; the install task puts the handlers' pages
    // after the components page, where the component is chosen.
    addPage(action, new HandlerPage<TStpTembraDocsIntroPage>(action, this));
    addPage(action, new HandlerPage<TStpGetDestinationPage>(action, this));
}

QString TStpTembraDocsHandler::getSrcDir()
{
    QString text = config()->child(QStringLiteral("srcdir"), TKivDomFilter::null(), 0)->data();
    if (text.isEmpty())
        text = QStringLiteral("Help");
    const QString located = findFile(text);
    // Found nowhere is no source: the null path would name the working
    // directory.
    if (located.isEmpty()) {
        kivDebug(QStringLiteral("tbdocsinstaller: documentation directory %1 not found").arg(text));
        m_missingSource = text;
        return QString();
    }
    m_missingSource.clear();
    text = QDir(located).absolutePath();
    if (sameDirectory(text, TKivFile::appPath()))
        return QString();
    return text;
}

QString TStpTembraDocsHandler::getDstDir()
{
    TKivPluginAction *action = setupManager() ? setupManager()->installAction() : nullptr;
    return action ? action->paramString(QStringLiteral("tbdocs_destination_path")) : QString();
}

void TStpTembraDocsHandler::saveDstDir()
{
}

unsigned int TStpTembraDocsHandler::getSrcSize(const QString &dir)
{
    Q_UNUSED(dir);
    return elementNumber("getSrcSize", QStringLiteral("size"), 500);
}

unsigned int TStpTembraDocsHandler::getSrcFileCount(const QString &dir)
{
    const QString text = config()->child(QStringLiteral("filecount"), TKivDomFilter::null(), 0)->data();
    if (!text.isEmpty())
        return elementNumber("getSrcFileCount", QStringLiteral("filecount"), 0);
    // What the copy counts: every entry but the directories it enters, a
    // link to a directory included (it may be made again as a link).
    quint64 count = 0;
    if (!dir.isEmpty()) {
        const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            count = countEntries(fd);
    }
    const unsigned int files = unsigned(qMin<quint64>(count, UINT_MAX));
    kivDebug(QStringLiteral("getSrcFileCount(): no \"filecount\" tag found in config file; defaulting to %1")
                 .arg(files));
    return files;
}

unsigned int TStpTembraDocsHandler::elementNumber(const char *reader, const QString &element, unsigned int def)
{
    const QString text = config()->child(element, TKivDomFilter::null(), 0)->data();
    if (text.isEmpty()) {
        kivDebug(QStringLiteral("%1(): no \"%2\" tag found in config file; defaulting to %3")
                     .arg(QLatin1String(reader), element)
                     .arg(def));
        return def;
    }
    bool ok = false;
    const unsigned int value = text.trimmed().toUInt(&ok, 10);
    return ok ? value : 0;
}

void TStpTembraDocsHandler::setErrorString(const QString &error)
{
    m_errorString = error;
}

QString TStpTembraDocsHandler::errorString() const
{
    return m_errorString;
}

bool TStpTembraDocsHandler::setup()
{
    emit background(false);
    emit enableCancel(true);
    m_destinationDir = getDstDir();

    bool copied = false;
    if (m_sourceDir.isEmpty() && !m_missingSource.isEmpty())
        setErrorString(tr("documentation directory %1 not found").arg(m_missingSource));
    else if (m_destinationDir.isEmpty())
        setErrorString(tr("no destination directory was chosen"));
    else
        copied = copyDir(m_sourceDir, m_destinationDir);

    if (copied) {
        setStatus(STP::StatusDone);
        return true;
    }
    setError(STP::MessageFatal, tr("Copy failed: %1").arg(errorString()));
    setStatus(STP::StatusFailed);
    return false;
}

bool TStpTembraDocsHandler::remove()
{
    return false;
}

void TStpTembraDocsHandler::abort()
{
}

bool TStpTembraDocsHandler::copyDir(const QString &src, const QString &dst)
{
    // A null source would be the working directory.
    if (src.isEmpty()) {
        setErrorString(tr("no documentation directory was found"));
        return false;
    }
    const QFileInfo source(src);
    if (!source.exists()) {
        setErrorString(tr("documentation directory %1 not found").arg(src));
        return false;
    }
    if (!source.isDir()) {
        setErrorString(tr("%1 is not a directory").arg(src));
        return false;
    }
    const QByteArray srcPath = QFile::encodeName(src);
    const int from = ::open(srcPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (from < 0) {
        setErrorString(QStringLiteral("%1: %2").arg(src, systemError(errno)));
        return false;
    }
    // The chosen destination itself may be a link, but a folder or link of
    // another user may lead the copy only into that user's own folders.
    const QByteArray dstPath = QFile::encodeName(dst);
    const int to = openDestination(dst);
    bool copied = false;
    if (to >= 0) {
        m_treeRoot = canonicalPath(srcPath);
        m_sinceReport.start();
        copied = copyTree(from, srcPath, to, dstPath);
        // The bar shows every file copied, also after a failure.
        if (m_reportedFiles != m_copiedFiles)
            reportProgress();
        m_treeRoot.clear();
        m_copying.clear();
        ::close(to);
    }
    ::close(from);
    return copied;
}

int TStpTembraDocsHandler::openDestination(const QString &dst)
{
    const QString absolute = QDir::isAbsolutePath(dst) ? dst : QDir::current().absoluteFilePath(dst);
    QString reason;
    const int top = KivTrustedPath::open(absolute, KivTrustedPath::Owners::Anyone,
                                         KivTrustedPath::Target::MakeDirectory, &reason);
    if (top < 0) {
        setErrorString(reason);
        return -1;
    }
    // The walk holds the folder as a path descriptor: open it for use.
    const int fd = ::openat(top, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        setErrorString(QStringLiteral("%1: %2").arg(dst, systemError(errno)));
    ::close(top);
    return fd;
}

int TStpTembraDocsHandler::makeDirectory(int parent, const QByteArray &name, const QByteArray &path)
{
    if (::mkdirat(parent, name.constData(), 0777) != 0 && errno != EEXIST) {
        setErrorString(QStringLiteral("%1: %2").arg(shown(path), systemError(errno)));
        return -1;
    }
    // Below the chosen destination a link in place of a directory would
    // send the copy elsewhere.
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0)
        return fd;
    const int error = errno;
    struct stat info;
    if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        setErrorString(tr("%1 is a symbolic link").arg(shown(path)));
    else
        setErrorString(QStringLiteral("%1: %2").arg(shown(path), systemError(error)));
    return -1;
}

int TStpTembraDocsHandler::listDirectory(int fd, QVector<Entry> *entries)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!dir) {
        const int error = errno;
        if (own >= 0)
            ::close(own);
        return error;
    }
    errno = 0;
    while (const struct dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            const QByteArray name(entry->d_name);
            entries->append(Entry{name, QFile::decodeName(name).toLower(), entryType(fd, entry)});
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    // The order of QDir's listing: by name, ignoring case.
    std::sort(entries->begin(), entries->end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
    return error;
}

quint64 TStpTembraDocsHandler::countEntries(int fd)
{
    QVector<Entry> entries;
    listDirectory(fd, &entries);
    quint64 count = 0;
    for (const Entry &entry : qAsConst(entries)) {
        if (!S_ISDIR(entry.type)) {
            ++count;
            continue;
        }
        const int sub = ::openat(fd, entry.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0)
            count += countEntries(sub);
    }
    ::close(fd);
    return count;
}

bool TStpTembraDocsHandler::copyTree(int src, const QByteArray &srcPath, int dst, const QByteArray &dstPath)
{
    struct stat info;
    if (::fstat(src, &info) != 0) {
        setErrorString(QStringLiteral("%1: %2").arg(shown(srcPath), systemError(errno)));
        return false;
    }
    QVector<Entry> entries;
    if (const int error = listDirectory(src, &entries)) {
        setErrorString(QStringLiteral("%1: %2").arg(shown(srcPath), systemError(error)));
        return false;
    }
    m_copying.append(FileId{info.st_dev, info.st_ino});
    bool copied = true;
    for (const Entry &entry : qAsConst(entries)) {
        const QByteArray sourcePath = srcPath + '/' + entry.name;
        const QByteArray targetPath = dstPath + '/' + entry.name;
        const mode_t type = entry.type;
        if (S_ISREG(type)) {
            copied = copyRegular(src, entry.name, sourcePath, dst, entry.name, targetPath);
        } else if (S_ISDIR(type)) {
            const int from = ::openat(src, entry.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            copied = copySubtree(from, sourcePath, dst, entry.name, targetPath);
        } else if (S_ISLNK(type)) {
            copied = copyLinked(src, entry.name, sourcePath, dst, targetPath);
        } else {
            // A pipe or a device is never opened: that can block or act on it.
            setErrorString(tr("%1 is not a regular file").arg(shown(sourcePath)));
            copied = false;
        }
        if (!copied)
            break;
    }
    m_copying.removeLast();
    return copied;
}

bool TStpTembraDocsHandler::copySubtree(int from, const QByteArray &srcPath, int dst, const QByteArray &name,
                                        const QByteArray &dstPath)
{
    if (from < 0) {
        setErrorString(QStringLiteral("%1: %2").arg(shown(srcPath), systemError(errno)));
        return false;
    }
    const int to = makeDirectory(dst, name, dstPath);
    const bool copied = to >= 0 && copyTree(from, srcPath, to, dstPath);
    if (to >= 0)
        ::close(to);
    ::close(from);
    return copied;
}

bool TStpTembraDocsHandler::copyLinked(int srcDir, const QByteArray &name, const QByteArray &srcPath, int dst,
                                       const QByteArray &dstPath)
{
    const QByteArray resolved = canonicalPath(srcPath);
    if (resolved.isEmpty()) {
        QByteArray target;
        readLink(srcDir, name, srcPath, &target);
        kivDebug(QStringLiteral("tbdocsinstaller: %1 leads nowhere (to %2); not copied")
                     .arg(shown(srcPath), shown(target)));
        return true;
    }
    // Made again as the same link: nothing outside the tree is read.
    if (!insideTree(resolved))
        return copyLink(srcDir, name, srcPath, dst, name, dstPath);
    // Inside the tree it is copied as what it leads to, read through the
    // path it resolved to.
    struct stat info;
    if (::lstat(resolved.constData(), &info) != 0) {
        setErrorString(QStringLiteral("%1: %2").arg(shown(srcPath), systemError(errno)));
        return false;
    }
    if (S_ISREG(info.st_mode))
        return copyRegular(AT_FDCWD, resolved, srcPath, dst, name, dstPath);
    if (!S_ISDIR(info.st_mode)) {
        setErrorString(tr("%1 is not a regular file").arg(shown(srcPath)));
        return false;
    }
    if (m_copying.contains(FileId{info.st_dev, info.st_ino})) {
        setErrorString(tr("%1 is a symbolic link to a directory that holds it").arg(shown(srcPath)));
        return false;
    }
    return copySubtree(::open(resolved.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), srcPath, dst,
                       name, dstPath);
}

QByteArray TStpTembraDocsHandler::canonicalPath(const QByteArray &path)
{
    char *resolved = ::realpath(path.constData(), nullptr);
    const QByteArray canonical(resolved);
    std::free(resolved);
    return canonical;
}

bool TStpTembraDocsHandler::insideTree(const QByteArray &canonicalPath) const
{
    return canonicalPath == m_treeRoot || canonicalPath.startsWith(m_treeRoot + '/') || m_treeRoot == "/";
}

bool TStpTembraDocsHandler::copyFile(const QString &src, const QString &dst)
{
    // Examined before it is opened: opening a pipe or a device can block
    // or act on it.
    const QByteArray srcPath = QFile::encodeName(src);
    QByteArray name = srcPath;
    struct stat info;
    if (::lstat(name.constData(), &info) != 0) {
        setErrorString(QStringLiteral("%1: %2").arg(src, systemError(errno)));
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        const QByteArray resolved = canonicalPath(srcPath);
        const QByteArray root = m_treeRoot.isEmpty() ? canonicalPath(QFile::encodeName(QFileInfo(src).absolutePath()))
                                                     : m_treeRoot;
        const bool inside = !resolved.isEmpty() && !root.isEmpty() && (resolved.startsWith(root + '/') || root == "/");
        if (!inside) {
            setErrorString(tr("%1 is a symbolic link that leads out of the documentation").arg(src));
            return false;
        }
        name = resolved;
        if (::lstat(name.constData(), &info) != 0) {
            setErrorString(QStringLiteral("%1: %2").arg(src, systemError(errno)));
            return false;
        }
    }
    if (!S_ISREG(info.st_mode)) {
        setErrorString(tr("%1 is not a regular file").arg(src));
        return false;
    }
    const QByteArray dstPath = QFile::encodeName(dst);
    return copyRegular(AT_FDCWD, name, srcPath, AT_FDCWD, dstPath, dstPath);
}

int TStpTembraDocsHandler::createAnew(int dir, const QByteArray &name, const QByteArray &path)
{
    // What stands there is replaced, never opened: a hard link would be
    // written through to another file, a pipe would block.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(dir, name.constData(), flags, 0666);
    if (fd < 0 && errno == EEXIST && (::unlinkat(dir, name.constData(), 0) == 0 || errno == ENOENT))
        fd = ::openat(dir, name.constData(), flags, 0666);
    if (fd < 0)
        setErrorString(QStringLiteral("%1: %2").arg(shown(path), systemError(errno)));
    return fd;
}

bool TStpTembraDocsHandler::copyRegular(int srcDir, const QByteArray &srcName, const QByteArray &srcPath, int dstDir,
                                        const QByteArray &dstName, const QByteArray &dstPath)
{
    // Non-blocking and not followed: what was examined may have been
    // replaced since by a pipe or a link.
    const int in = ::openat(srcDir, srcName.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (in < 0) {
        setErrorString(QStringLiteral("%1: %2").arg(shown(srcPath), systemError(errno)));
        return false;
    }
    struct stat info;
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        setErrorString(tr("%1 is not a regular file").arg(shown(srcPath)));
        return false;
    }
    const int out = createAnew(dstDir, dstName, dstPath);
    if (out < 0) {
        ::close(in);
        return false;
    }

    const QString destination = m_destinationDir.isEmpty() ? shown(dstPath) : m_destinationDir;
    qint64 copied = 0;
    QString failure;
    // At its end once it has the size it had when it was opened: a short
    // read needs no further read to tell that.
    while (copied < info.st_size) {
        if (setupManager() && setupManager()->cancelling()) {
            setErrorString(tr("aborted\n\nYou may want to remove any files copied to %1.").arg(destination));
            ::close(in);
            ::close(out);
            return false;
        }
        const ssize_t count = ::read(in, sCopyBuffer, kChunkSize);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            failure = QStringLiteral("%1: %2").arg(shown(srcPath), systemError(errno));
            break;
        }
        if (count == 0)
            break; // it became shorter while it was copied
        for (ssize_t written = 0; written < count && failure.isEmpty();) {
            const ssize_t n = ::write(out, sCopyBuffer + written, size_t(count - written));
            if (n > 0)
                written += n;
            else if (n == 0 || errno != EINTR)
                failure = QStringLiteral("%1: %2").arg(shown(dstPath), systemError(n < 0 ? errno : EIO));
        }
        if (!failure.isEmpty())
            break;
        copied += count;
        // Within a large file too, so that the window sees a Cancel press.
        if (copied < info.st_size && reportDue())
            reportProgress();
    }
    ::close(in);
    if (::close(out) != 0 && failure.isEmpty())
        failure = QStringLiteral("%1: %2").arg(shown(dstPath), systemError(errno));
    if (!failure.isEmpty()) {
        // A file cut short would pass for a copied one.
        setErrorString(failure);
        if (::unlinkat(dstDir, dstName.constData(), 0) != 0)
            kivDebug(QStringLiteral("tbdocsinstaller: could not remove the partial file %1: %2")
                         .arg(shown(dstPath), systemError(errno)));
        return false;
    }
    countCopied();
    return true;
}

bool TStpTembraDocsHandler::copyLink(int srcDir, const QByteArray &srcName, const QByteArray &srcPath, int dstDir,
                                     const QByteArray &dstName, const QByteArray &dstPath)
{
    QByteArray target;
    if (!readLink(srcDir, srcName, srcPath, &target))
        return false;
    bool made = ::symlinkat(target.constData(), dstDir, dstName.constData()) == 0;
    if (!made && errno == EEXIST) {
        // From an earlier install: the same link stays, a file or another
        // link is replaced; only the entry itself is removed.
        QByteArray there;
        struct stat info;
        const bool known = ::fstatat(dstDir, dstName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (known && S_ISLNK(info.st_mode) && readLink(dstDir, dstName, dstPath, &there) && there == target) {
            countCopied();
            return true;
        }
        if (known && S_ISDIR(info.st_mode))
            errno = EEXIST;
        else
            made = (::unlinkat(dstDir, dstName.constData(), 0) == 0 || errno == ENOENT)
                && ::symlinkat(target.constData(), dstDir, dstName.constData()) == 0;
    }
    if (!made) {
        setErrorString(QStringLiteral("%1: %2").arg(shown(dstPath), systemError(errno)));
        return false;
    }
    kivDebug(QStringLiteral("tbdocsinstaller: %1 made as a link to %2").arg(shown(dstPath), shown(target)));
    countCopied();
    return true;
}

bool TStpTembraDocsHandler::readLink(int dir, const QByteArray &name, const QByteArray &path, QByteArray *target)
{
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlinkat(dir, name.constData(), buffer, sizeof(buffer));
    if (n < 0 || size_t(n) >= sizeof(buffer)) {
        setErrorString(QStringLiteral("%1: %2").arg(shown(path), systemError(n < 0 ? errno : ENAMETOOLONG)));
        return false;
    }
    *target = QByteArray(buffer, int(n));
    return true;
}

bool TStpTembraDocsHandler::reportDue() const
{
    return m_sinceReport.isValid() && m_sinceReport.hasExpired(kReportInterval);
}

void TStpTembraDocsHandler::countCopied()
{
    ++m_copiedFiles;
    if (m_copiedFiles > m_fileCount)
        m_fileCount = m_copiedFiles;
    // The bar moves a thousandth of its length at a time, or sooner when
    // time has passed, so that the window answers between large files:
    // one report for each small file costs more than copying it.
    if (m_copiedFiles - m_reportedFiles >= qMax<quint64>(1, m_fileCount / 1000) || reportDue())
        reportProgress();
}

void TStpTembraDocsHandler::reportProgress()
{
    m_reportedFiles = m_copiedFiles;
    emit progressUpdate(int(qMin<quint64>(m_copiedFiles, INT_MAX)), int(qMin<quint64>(m_fileCount, INT_MAX)));
    // From the end of the report: the window's own work in it does not
    // count as copying time.
    m_sinceReport.start();
}
