#include "tkivlog.h"

#include <QDateTime>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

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
    // follow a symbolic link planted there, and keep the file private.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    flags |= m_append ? O_APPEND : O_TRUNC;
    const int fd = ::open(QFile::encodeName(m_path).constData(), flags, 0600);
    if (fd < 0)
        return;
    m_file.setFileName(m_path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (m_append)
        mode |= QIODevice::Append;
    if (!m_file.open(fd, mode, QFileDevice::AutoCloseHandle))
        ::close(fd);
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
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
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
