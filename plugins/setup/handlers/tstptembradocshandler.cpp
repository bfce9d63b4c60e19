#include "tstptembradocshandler.h"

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
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const qint64 kChunkSize = 1048576;

// One buffer for every copy: only one copy runs at a time.
char sCopyBuffer[kChunkSize];

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
    const int from = ::open(QFile::encodeName(src).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (from < 0) {
        setErrorString(QStringLiteral("%1: %2").arg(src, systemError(errno)));
        return false;
    }
    // The chosen destination itself may be a link.
    const int to = makeDirectory(AT_FDCWD, QFile::encodeName(dst), dst, true);
    bool copied = false;
    if (to >= 0) {
        m_treeRoot = source.canonicalFilePath();
        copied = copyTree(from, src, to, dst);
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

int TStpTembraDocsHandler::makeDirectory(int parent, const QByteArray &name, const QString &path, bool top)
{
    if (::mkdirat(parent, name.constData(), 0777) != 0 && errno != EEXIST) {
        setErrorString(QStringLiteral("%1: %2").arg(path, systemError(errno)));
        return -1;
    }
    // Below the chosen destination a link in place of a directory would
    // send the copy elsewhere.
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW));
    if (fd >= 0)
        return fd;
    const int error = errno;
    struct stat info;
    if (!top && ::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        setErrorString(tr("%1 is a symbolic link").arg(path));
    else
        setErrorString(QStringLiteral("%1: %2").arg(path, systemError(error)));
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

bool TStpTembraDocsHandler::copyTree(int src, const QString &srcPath, int dst, const QString &dstPath)
{
    struct stat info;
    if (::fstat(src, &info) != 0) {
        setErrorString(QStringLiteral("%1: %2").arg(srcPath, systemError(errno)));
        return false;
    }
    QVector<Entry> entries;
    if (const int error = listDirectory(src, &entries)) {
        setErrorString(QStringLiteral("%1: %2").arg(srcPath, systemError(error)));
        return false;
    }
    m_copying.append(FileId{info.st_dev, info.st_ino});
    bool copied = true;
    for (const Entry &entry : qAsConst(entries)) {
        const QString sourcePath = srcPath + QLatin1Char('/') + QFile::decodeName(entry.name);
        const QString targetPath = dstPath + QLatin1Char('/') + QFile::decodeName(entry.name);
        const mode_t type = entry.type;
        if (S_ISREG(type)) {
            copied = copyRegular(src, entry.name, sourcePath, dst, entry.name, targetPath);
        } else if (S_ISDIR(type)) {
            const int from = ::openat(src, entry.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            copied = copySubtree(from, sourcePath, dst, entry.name, targetPath);
        } else if (S_ISLNK(type)) {
            copied = copyLinked(sourcePath, dst, entry.name, targetPath);
        } else {
            // A pipe or a device is never opened: that can block or act on it.
            setErrorString(tr("%1 is not a regular file").arg(sourcePath));
            copied = false;
        }
        if (!copied)
            break;
    }
    m_copying.removeLast();
    return copied;
}

bool TStpTembraDocsHandler::copySubtree(int from, const QString &srcPath, int dst, const QByteArray &name,
                                        const QString &dstPath)
{
    if (from < 0) {
        setErrorString(QStringLiteral("%1: %2").arg(srcPath, systemError(errno)));
        return false;
    }
    const int to = makeDirectory(dst, name, dstPath, false);
    const bool copied = to >= 0 && copyTree(from, srcPath, to, dstPath);
    if (to >= 0)
        ::close(to);
    ::close(from);
    return copied;
}

bool TStpTembraDocsHandler::copyLinked(const QString &srcPath, int dst, const QByteArray &name,
                                       const QString &dstPath)
{
    const QFileInfo link(srcPath);
    const QString resolved = link.canonicalFilePath();
    if (resolved.isEmpty()) {
        kivDebug(QStringLiteral("tbdocsinstaller: %1 leads nowhere (to %2); not copied")
                     .arg(srcPath, link.symLinkTarget()));
        return true;
    }
    // Made again as the same link: nothing outside the tree is read.
    if (!insideTree(resolved))
        return copyLink(srcPath, dstPath);
    // Inside the tree it is copied as what it leads to, read through the
    // path it resolved to.
    const QByteArray target = QFile::encodeName(resolved);
    struct stat info;
    if (::lstat(target.constData(), &info) != 0) {
        setErrorString(QStringLiteral("%1: %2").arg(srcPath, systemError(errno)));
        return false;
    }
    if (S_ISREG(info.st_mode))
        return copyRegular(AT_FDCWD, target, srcPath, dst, name, dstPath);
    if (!S_ISDIR(info.st_mode)) {
        setErrorString(tr("%1 is not a regular file").arg(srcPath));
        return false;
    }
    if (m_copying.contains(FileId{info.st_dev, info.st_ino})) {
        setErrorString(tr("%1 is a symbolic link to a directory that holds it").arg(srcPath));
        return false;
    }
    return copySubtree(::open(target.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), srcPath, dst,
                       name, dstPath);
}

bool TStpTembraDocsHandler::insideTree(const QString &canonicalPath) const
{
    return canonicalPath == m_treeRoot || canonicalPath.startsWith(m_treeRoot + QLatin1Char('/'))
        || m_treeRoot == QLatin1String("/");
}

bool TStpTembraDocsHandler::copyFile(const QString &src, const QString &dst)
{
    // Examined before it is opened: opening a pipe or a device can block
    // or act on it.
    QByteArray name = QFile::encodeName(src);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0) {
        setErrorString(QStringLiteral("%1: %2").arg(src, systemError(errno)));
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        const QString resolved = QFileInfo(src).canonicalFilePath();
        const QString root = m_treeRoot.isEmpty() ? QFileInfo(src).absoluteDir().canonicalPath() : m_treeRoot;
        const bool inside = !resolved.isEmpty()
            && (resolved.startsWith(root + QLatin1Char('/')) || root == QLatin1String("/"));
        if (!inside) {
            setErrorString(tr("%1 is a symbolic link that leads out of the documentation").arg(src));
            return false;
        }
        name = QFile::encodeName(resolved);
        if (::lstat(name.constData(), &info) != 0) {
            setErrorString(QStringLiteral("%1: %2").arg(src, systemError(errno)));
            return false;
        }
    }
    if (!S_ISREG(info.st_mode)) {
        setErrorString(tr("%1 is not a regular file").arg(src));
        return false;
    }
    return copyRegular(AT_FDCWD, name, src, AT_FDCWD, QFile::encodeName(dst), dst);
}

bool TStpTembraDocsHandler::copyRegular(int srcDir, const QByteArray &srcName, const QString &src, int dstDir,
                                        const QByteArray &dstName, const QString &dst)
{
    // Non-blocking and not followed: what was examined may have been
    // replaced since by a pipe or a link.
    const int in = ::openat(srcDir, srcName.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (in < 0) {
        setErrorString(QStringLiteral("%1: %2").arg(src, systemError(errno)));
        return false;
    }
    struct stat info;
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        setErrorString(tr("%1 is not a regular file").arg(src));
        return false;
    }
    const int out = ::openat(dstDir, dstName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        setErrorString(QStringLiteral("%1: %2").arg(dst, systemError(errno)));
        ::close(in);
        return false;
    }

    const QString destination = m_destinationDir.isEmpty() ? dst : m_destinationDir;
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
            failure = QStringLiteral("%1: %2").arg(src, systemError(errno));
            break;
        }
        if (count == 0)
            break; // it became shorter while it was copied
        for (ssize_t written = 0; written < count && failure.isEmpty();) {
            const ssize_t n = ::write(out, sCopyBuffer + written, size_t(count - written));
            if (n > 0)
                written += n;
            else if (n == 0 || errno != EINTR)
                failure = QStringLiteral("%1: %2").arg(dst, systemError(n < 0 ? errno : EIO));
        }
        if (!failure.isEmpty())
            break;
        copied += count;
    }
    ::close(in);
    if (::close(out) != 0 && failure.isEmpty())
        failure = QStringLiteral("%1: %2").arg(dst, systemError(errno));
    if (!failure.isEmpty()) {
        // A file cut short would pass for a copied one.
        setErrorString(failure);
        if (::unlinkat(dstDir, dstName.constData(), 0) != 0)
            kivDebug(QStringLiteral("tbdocsinstaller: could not remove the partial file %1: %2")
                         .arg(dst, systemError(errno)));
        return false;
    }
    countCopied();
    return true;
}

bool TStpTembraDocsHandler::copyLink(const QString &src, const QString &dst)
{
    const QString target = linkText(src);
    if (target.isNull())
        return false;
    const QByteArray dstName = QFile::encodeName(dst);
    struct stat info;
    if (::lstat(dstName.constData(), &info) == 0) {
        // From an earlier install: the same link stays, a file or another
        // link is replaced; only the entry itself is removed.
        if (S_ISLNK(info.st_mode) && linkText(dst) == target) {
            countCopied();
            return true;
        }
        if (S_ISDIR(info.st_mode)) {
            setErrorString(QStringLiteral("%1: %2").arg(dst, systemError(EEXIST)));
            return false;
        }
        if (::unlink(dstName.constData()) != 0) {
            setErrorString(QStringLiteral("%1: %2").arg(dst, systemError(errno)));
            return false;
        }
    }
    if (::symlink(QFile::encodeName(target).constData(), dstName.constData()) != 0) {
        setErrorString(QStringLiteral("%1: %2").arg(dst, systemError(errno)));
        return false;
    }
    kivDebug(QStringLiteral("tbdocsinstaller: %1 made as a link to %2").arg(dst, target));
    countCopied();
    return true;
}

QString TStpTembraDocsHandler::linkText(const QString &path)
{
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof(buffer));
    if (n < 0 || size_t(n) >= sizeof(buffer)) {
        setErrorString(QStringLiteral("%1: %2").arg(path, systemError(n < 0 ? errno : ENAMETOOLONG)));
        return QString();
    }
    return QFile::decodeName(QByteArray(buffer, int(n)));
}

void TStpTembraDocsHandler::countCopied()
{
    ++m_copiedFiles;
    if (m_copiedFiles > m_fileCount)
        m_fileCount = m_copiedFiles;
    // The bar moves a thousandth of its length at a time, and at least
    // every 256 files so that the window answers: one report for each small
    // file cost more than copying it.
    if (m_copiedFiles - m_reportedFiles >= qBound<quint64>(1, m_fileCount / 1000, 256))
        reportProgress();
}

void TStpTembraDocsHandler::reportProgress()
{
    m_reportedFiles = m_copiedFiles;
    emit progressUpdate(int(qMin<quint64>(m_copiedFiles, INT_MAX)), int(qMin<quint64>(m_fileCount, INT_MAX)));
}
