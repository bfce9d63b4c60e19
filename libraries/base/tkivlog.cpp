#include "tkivlog.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Root or the running user.
bool trustedOwner(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

// A link nobody but root or the running user could have made or replaced:
// theirs, in a directory of theirs that nobody else can write.
bool trustedLink(const QByteArray &path, const struct stat &link)
{
    if (!trustedOwner(link.st_uid))
        return false;
    const QByteArray directory = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    struct stat st;
    if (::stat(directory.constData(), &st) != 0)
        return false;
    return trustedOwner(st.st_uid) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Whether path may be opened following its links: every link on the way
// is trusted. A target that is no path (a pipe behind /proc/self/fd) ends
// the walk.
bool linksTrusted(const QByteArray &start)
{
    QByteArray path = start;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        if (!trustedLink(path, st))
            return false;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
        if (length <= 0 || length >= ssize_t(sizeof buffer))
            return false;
        QByteArray target(buffer, int(length));
        if (!target.startsWith('/')) {
            const int slash = path.lastIndexOf('/');
            target = (slash < 0 ? QByteArray() : path.left(slash + 1)) + target;
        }
        path = target;
    }
    return false;
}

} // namespace

TKivLog *TKivLog::gDefaultLog = nullptr;

TKivLog::TKivLog(const QString &path, bool append)
    : m_append(append)
{
    if (!path.isEmpty())
        open(path);
}

TKivLog::~TKivLog()
{
    close();
}

TKivLog *TKivLog::defaultLog()
{
    if (!gDefaultLog)
        gDefaultLog = new TKivLog(QString(), false);
    return gDefaultLog;
}

void TKivLog::open(QString path)
{
    if (m_file.isOpen() && path == m_path)
        return;
    close();
    m_path = path;
    if (!m_path.isEmpty())
        open();
}

void TKivLog::open()
{
    if (m_file.isOpen())
        return;
    // The installer runs as root and the log usually lives in /tmp: never
    // follow a symbolic link that another user could have planted there
    // (/dev/stderr is followed), and keep the file private.
    const QByteArray path = QFile::encodeName(m_path);
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= m_append ? O_APPEND : O_TRUNC;
    if (!linksTrusted(path)) {
        reportFailure(QByteArrayLiteral("a symbolic link that another user could have made"));
        return;
    }
    const int fd = ::open(path.constData(), flags, 0600);
    if (fd < 0) {
        reportFailure(QByteArray(std::strerror(errno)));
        return;
    }
    m_file.setFileName(m_path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (m_append)
        mode |= QIODevice::Append;
    if (!m_file.open(fd, mode, QFileDevice::AutoCloseHandle))
        ::close(fd);
}

void TKivLog::reportFailure(const QByteArray &reason)
{
    // Once per path: start-up and the plug-in manager both open the log.
    if (m_reportedPath == m_path)
        return;
    m_reportedPath = m_path;
    std::fprintf(stderr, "Could not open the log file %s: %s\n", QFile::encodeName(m_path).constData(),
                 reason.constData());
    std::fflush(stderr);
}

void TKivLog::close()
{
    if (m_file.isOpen())
        m_file.close();
}

void TKivLog::error(QString msg)
{
    if (m_file.isOpen())
        writeLine(QStringLiteral("%1 : ERROR %2"), msg);
}

void TKivLog::debug(QString msg)
{
    if (!msg.isEmpty() && m_file.isOpen())
        writeLine(QStringLiteral("%1 : %2"), msg);
}

void TKivLog::writeLine(const QString &format, const QString &msg)
{
    // Local time asks the C library, which looks at the zone file again
    // for every line: the offset is taken once, at the first line.
    static const int localOffset = QDateTime::currentDateTime().offsetFromUtc();
    const QString time = QDateTime::currentDateTimeUtc()
                             .toOffsetFromUtc(localOffset)
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
    // The message is filled last, so its own "%1" stays as written.
    const QString line = format.arg(time).arg(msg);
    QTextStream stream(&m_file);
    stream << line << '\n';
    stream.flush();
    m_file.flush();
}

void kivDebug(const QString &text)
{
    TKivLog::defaultLog()->debug(text);
}

void kivError(const QString &text)
{
    TKivLog::defaultLog()->debug(text);
}
