/*
 * Copies a documentation tree from a configured source directory to the directory the user picked,
 * and adds the pages on which that choice is made. The constructor settles source, size and file
 * count; setup() reads the destination only when it runs, then calls copyDir(), which records the
 * canonical root and lets copyTree() recurse. For each entry copyTree() chooses between recursion,
 * copyFile() and copyLink(). The first failure leaves its reason in the error string and returns
 * false up the chain, until setup() turns it into a fatal error. Finished files and links are
 * reported through countCopied().
 */
#include "tstptembradocshandler.h"

#include "kivutils.h"
#include "tkivfile.h"
#include "tkivpluginaction.h"
#include "tkivxmlnode.h"
#include "tstpgetdestinationpage.h"
#include "tstpmanager.h"
#include "tstptembradocsintropage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most that is copied between two looks at the cancel flag. A file of 2621440 bytes takes
// reads of 1048576, 1048576 and 524288 bytes.
const qint64 kChunkSize = 1048576;

// One buffer for every copy: only one copy runs at a time.
char sCopyBuffer[kChunkSize];

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Compares the cleaned text only: /a/b/ and /a/./b are equal, but two paths that meet through a
// symbolic link are not.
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

    // The test comes first, so the page's own preparation does not run for a component that is not
    // to be installed.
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
    // Has to come before the size and the count, which are given this path. Virtual calls made in
    // a constructor reach this class's versions, not those of a subclass.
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
        // Kept so that setup() can name the directory that was looked for; an empty source path
        // alone does not tell why it is empty.
        m_missingSource = text;
        return QString();
    }
    m_missingSource.clear();
    text = QDir(located).absolutePath();
    // A source equal to appPath() counts as none. The missing name stays empty here, so with a
    // destination chosen the failure comes from copyDir() and its check for an empty source.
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

// The size is taken from the configuration and not measured, so the directory plays no part;
// without the element it is 500.
unsigned int TStpTembraDocsHandler::getSrcSize(const QString &dir)
{
    Q_UNUSED(dir);
    return elementNumber("getSrcSize", QStringLiteral("size"), 500);
}

unsigned int TStpTembraDocsHandler::getSrcFileCount(const QString &dir)
{
    // A configured count wins and spares the walk through the tree.
    const QString text = config()->child(QStringLiteral("filecount"), TKivDomFilter::null(), 0)->data();
    if (!text.isEmpty())
        return elementNumber("getSrcFileCount", QStringLiteral("filecount"), 0);
    // What the copy counts: every entry but the directories it enters, a
    // link to a directory included (it may be made again as a link).
    quint64 count = 0;
    if (!dir.isEmpty()) {
        QDirIterator entries(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            entries.next();
            const QFileInfo entry = entries.fileInfo();
            // isDir() follows links, hence the second test. With a.html, sub/b.html and a link
            // latest to sub, the count is 3: the two files and the link, but not sub itself.
            if (!entry.isDir() || entry.isSymLink())
                ++count;
        }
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
    // Text that is not an unsigned number gives 0 and not the default: " 12 " gives 12, while
    // "-3", "abc" and "4294967296" give 0.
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
    // Read now and not in the constructor, because the user chooses the directory on a page shown
    // after the handler was made.
    m_destinationDir = getDstDir();

    bool copied = false;
    // A source that was not found is reported ahead of a missing destination.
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

// Nothing is stopped from here: copyFile() asks the manager before each read whether the user
// cancelled.
void TStpTembraDocsHandler::abort()
{
}

bool TStpTembraDocsHandler::copyDir(const QString &src, const QString &dst)
{
    // A root that is set means a copy is already running; the call then joins it as a subdirectory
    // and keeps the outer root and directory list.
    if (!m_treeRoot.isEmpty())
        return copyTree(src, dst, false);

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
    // Must be canonical, since insideTree() compares it as text with resolved link targets.
    m_treeRoot = source.canonicalFilePath();
    const bool copied = copyTree(src, dst, true);
    // Cleared after success and failure alike; a root left behind would make the next copyDir()
    // take itself for a nested call and skip the source checks.
    m_treeRoot.clear();
    m_copying.clear();
    return copied;
}

bool TStpTembraDocsHandler::copyTree(const QString &src, const QString &dst, bool top)
{
    const QFileInfo target(dst);
    // The chosen destination may be a link; a link in place of a directory
    // of the tree would send the copy elsewhere.
    if (!top && target.isSymLink()) {
        setErrorString(tr("%1 is a symbolic link").arg(dst));
        return false;
    }
    // An existing directory is copied into as it is. mkdir() makes one level only, so the parent
    // has to exist. exists() follows links, so a chosen destination that is a dangling link also
    // gets here and fails with EEXIST.
    if (!target.exists()) {
        if (::mkdir(QFile::encodeName(dst).constData(), 0777) != 0) {
            setErrorString(QStringLiteral("%1: %2").arg(dst, systemError(errno)));
            return false;
        }
    } else if (!target.isDir()) {
        setErrorString(QStringLiteral("%1: %2").arg(dst, systemError(ENOTDIR)));
        return false;
    }

    const QString canonical = QFileInfo(src).canonicalFilePath();
    // Added only after the checks above, so their early returns have nothing to take off. From
    // here on every way out passes the removeLast() below.
    m_copying.append(canonical);
    // The System filter also lists dangling links and special files, so that they are logged or
    // refused below and not silently passed over.
    const QFileInfoList entries =
        QDir(src).entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool copied = true;
    for (const QFileInfo &entry : entries) {
        const QString sourcePath = entry.filePath();
        const QString targetPath = QDir(dst).filePath(entry.fileName());
        if (entry.isSymLink()) {
            const QString resolved = entry.canonicalFilePath();
            // The canonical path is empty when the target does not exist. Such a link is skipped
            // and does not fail the copy.
            if (resolved.isEmpty()) {
                kivDebug(QStringLiteral("tbdocsinstaller: %1 leads nowhere (to %2); not copied")
                             .arg(sourcePath, entry.symLinkTarget()));
                continue;
            }
            if (!insideTree(resolved)) {
                // Made again as the same link: nothing outside the tree
                // is read.
                copied = copyLink(sourcePath, targetPath);
                if (!copied)
                    break;
                continue;
            }
            // Following a link to a directory now being copied would never end: in docs/a, a link
            // to docs finds docs in the list. A link to a sibling directory is not in the list and
            // is copied.
            if (entry.isDir() && m_copying.contains(resolved)) {
                setErrorString(tr("%1 is a symbolic link to a directory that holds it").arg(sourcePath));
                copied = false;
                break;
            }
        }
        // isDir() follows links, so a link within the tree arrives at the destination as a real
        // directory or file with the target's contents, not as a link.
        copied = entry.isDir() ? copyTree(sourcePath, targetPath, false) : copyFile(sourcePath, targetPath);
        if (!copied)
            break;
    }
    m_copying.removeLast();
    return copied;
}

bool TStpTembraDocsHandler::insideTree(const QString &canonicalPath) const
{
    // The added slash keeps /srv/help2 from passing as part of /srv/help. A root of "/" needs its
    // own test, because the prefix would become "//".
    return canonicalPath == m_treeRoot || canonicalPath.startsWith(m_treeRoot + QLatin1Char('/'))
        || m_treeRoot == QLatin1String("/");
}

bool TStpTembraDocsHandler::copyFile(const QString &src, const QString &dst)
{
    const QByteArray srcName = QFile::encodeName(src);
    const QByteArray dstName = QFile::encodeName(dst);

    // Examined before it is opened: opening a pipe or a device can block
    // or act on it.
    struct stat info;
    if (::lstat(srcName.constData(), &info) != 0) {
        setErrorString(QStringLiteral("%1: %2").arg(src, systemError(errno)));
        return false;
    }
    QByteArray openName = srcName;
    if (S_ISLNK(info.st_mode)) {
        const QString resolved = QFileInfo(src).canonicalFilePath();
        // Called on its own, with no tree copy running, the file's own directory takes the place
        // of the root.
        const QString root = m_treeRoot.isEmpty() ? QFileInfo(src).absoluteDir().canonicalPath() : m_treeRoot;
        const bool inside = !resolved.isEmpty()
            && (resolved.startsWith(root + QLatin1Char('/')) || root == QLatin1String("/"));
        if (!inside) {
            setErrorString(tr("%1 is a symbolic link that leads out of the documentation").arg(src));
            return false;
        }
        // The resolved path is opened because O_NOFOLLOW would refuse the link itself. It is
        // examined afresh, as info still describes the link.
        openName = QFile::encodeName(resolved);
        if (::lstat(openName.constData(), &info) != 0) {
            setErrorString(QStringLiteral("%1: %2").arg(src, systemError(errno)));
            return false;
        }
    }
    if (!S_ISREG(info.st_mode)) {
        setErrorString(tr("%1 is not a regular file").arg(src));
        return false;
    }

    // O_NONBLOCK keeps the open from hanging if a pipe has taken the file's place, and O_NOFOLLOW
    // makes it fail if a link has. The flag is dropped again once the descriptor is known to be a
    // regular file.
    const int in = ::open(openName.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        setErrorString(QStringLiteral("%1: %2").arg(src, systemError(errno)));
        return false;
    }
    // It may have been replaced since it was examined.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        setErrorString(tr("%1 is not a regular file").arg(src));
        return false;
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    QFile source;
    // From here the QFile owns the descriptor, so the early returns below close it too.
    source.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);

    // A file from an earlier install is emptied and rewritten. A new one gets 0666 less the umask;
    // the mode of the source is not carried over.
    const int out = ::open(dstName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        setErrorString(QStringLiteral("%1: %2").arg(dst, systemError(errno)));
        return false;
    }
    QFile target;
    // Unbuffered: a write error shows at the write that met it.
    target.open(out, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);

    // The cancel message names the whole chosen directory, or just this file when no setup() has
    // set one.
    const QString destination = m_destinationDir.isEmpty() ? dst : m_destinationDir;
    for (;;) {
        // An empty source ends the loop at once and leaves an empty target, which counts as
        // copied.
        if (source.atEnd())
            break;
        if (setupManager() && setupManager()->cancelling()) {
            setErrorString(tr("aborted\n\nYou may want to remove any files copied to %1.").arg(destination));
            return false;
        }
        const qint64 count = source.read(sCopyBuffer, kChunkSize);
        if (count < 0) {
            setErrorString(QStringLiteral("%1: %2").arg(src, source.errorString()));
            removePartial(target, dstName);
            return false;
        }
        if (count == 0)
            break; // it became shorter while it was copied
        qint64 written = 0;
        // A write may take less than it was offered: if 1000000 of 1048576 bytes are accepted, the
        // next round writes the other 48576 from that offset.
        while (written < count) {
            const qint64 n = target.write(sCopyBuffer + written, count - written);
            if (n < 0) {
                setErrorString(QStringLiteral("%1: %2").arg(dst, target.errorString()));
                removePartial(target, dstName);
                return false;
            }
            written += n;
        }
    }
    source.close();
    target.close();
    countCopied();
    return true;
}

void TStpTembraDocsHandler::removePartial(QFile &target, const QByteArray &name)
{
    // A file cut short would pass for a copied one.
    target.close();
    // Only logged, so that the error string keeps the reason the copy failed.
    if (::unlink(name.constData()) != 0)
        kivDebug(QStringLiteral("tbdocsinstaller: could not remove the partial file %1: %2")
                     .arg(QFile::decodeName(name), systemError(errno)));
}

bool TStpTembraDocsHandler::copyLink(const QString &src, const QString &dst)
{
    const QString target = linkText(src);
    // linkText() has already set the error string.
    if (target.isNull())
        return false;
    const QByteArray dstName = QFile::encodeName(dst);
    struct stat info;
    // lstat() looks at the entry itself, even a dangling link. If it fails, mostly because nothing
    // is there, symlink() below meets and reports any real obstacle.
    if (::lstat(dstName.constData(), &info) == 0) {
        // From an earlier install: the same link stays, a file or another
        // link is replaced; only the entry itself is removed.
        if (S_ISLNK(info.st_mode) && linkText(dst) == target) {
            countCopied();
            return true;
        }
        // A directory in the link's place may hold other files, so it is an error and is not
        // removed.
        if (S_ISDIR(info.st_mode)) {
            setErrorString(QStringLiteral("%1: %2").arg(dst, systemError(EEXIST)));
            return false;
        }
        // symlink() does not overwrite, so the old entry has to go first.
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
    // readlink() cuts a long text without an error, so a completely filled buffer is taken as too
    // long. It adds no terminating zero either, which is why the length is passed on below.
    if (n < 0 || size_t(n) >= sizeof(buffer)) {
        setErrorString(QStringLiteral("%1: %2").arg(path, systemError(n < 0 ? errno : ENAMETOOLONG)));
        return QString();
    }
    return QFile::decodeName(QByteArray(buffer, int(n)));
}

void TStpTembraDocsHandler::countCopied()
{
    ++m_copiedFiles;
    // The total can be too low: a link to a directory counts once beforehand, but each file copied
    // through it counts here. With a.html, two files in sub and a link to sub, 4 were expected and
    // 5 are copied, so the total rises to 5 and progress does not pass its end.
    if (m_copiedFiles > m_fileCount)
        m_fileCount = m_copiedFiles;
    // The counters have 64 bits and the signal takes int, so both are capped at INT_MAX.
    emit progressUpdate(int(qMin<quint64>(m_copiedFiles, INT_MAX)), int(qMin<quint64>(m_fileCount, INT_MAX)));
}
