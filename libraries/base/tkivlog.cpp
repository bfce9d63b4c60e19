#include "tkivlog.h"

#include "kivtrustedpath_p.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextCodec>

#include <cstdio>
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
    // The installer runs as root and the log usually lives in /tmp: the
    // path is walked name by name from checked directories, so a link that
    // another user could have planted anywhere on it is refused, and an
    // existing file of another user is never written. A new file is private.
    // A relative path is walked from "/" through the working directory.
    const QString absolute = QFileInfo(m_path).isRelative() ? QDir::currentPath() + QLatin1Char('/') + m_path : m_path;
    QString reason;
    const int fd = KivTrustedPath::open(absolute, KivTrustedPath::Owners::RootOrUser,
                                        m_append ? KivTrustedPath::Target::AppendFile
                                                 : KivTrustedPath::Target::WriteFile,
                                        &reason);
    if (fd < 0) {
        reportFailure(reason.toLocal8Bit());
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
        writeLine(QStringLiteral(" : ERROR "), msg);
}

void TKivLog::debug(QString msg)
{
    if (!msg.isEmpty() && m_file.isOpen())
        writeLine(QStringLiteral(" : "), msg);
}

void TKivLog::writeLine(const QString &mark, const QString &msg)
{
    // Local time asks the C library, which looks at the zone file again
    // for every line: the offset is taken once, at the first line.
    static const qint64 localOffsetMs = qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + localOffsetMs, Qt::UTC);
    const QDate date = now.date();
    const QTime time = now.time();
    // "yyyy-MM-dd hh:mm:ss:zzz", the mark, then the message as it stands
    // (its own "%1" included).
    QString line;
    if (date.year() >= 0 && date.year() <= 9999) {
        char stamp[23];
        const auto put = [&stamp](int at, int value, int digits, char after) {
            for (int i = digits - 1; i >= 0; --i, value /= 10)
                stamp[at + i] = char('0' + value % 10);
            if (after)
                stamp[at + digits] = after;
        };
        put(0, date.year(), 4, '-');
        put(5, date.month(), 2, '-');
        put(8, date.day(), 2, ' ');
        put(11, time.hour(), 2, ':');
        put(14, time.minute(), 2, ':');
        put(17, time.second(), 2, ':');
        put(20, time.msec(), 3, 0);
        line = QString::fromLatin1(stamp, int(sizeof stamp));
    } else {
        line = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d:%03d", date.year(), date.month(), date.day(),
                                 time.hour(), time.minute(), time.second(), time.msec());
    }
    line.reserve(line.size() + mark.size() + msg.size() + 1);
    line += mark;
    line += msg;
    line += QLatin1Char('\n');
    // In the locale's encoding without a byte-order mark, as a text stream
    // over the file would write it; on disk when this returns.
    QTextCodec *codec = QTextCodec::codecForLocale();
    m_file.write(codec ? codec->fromUnicode(line) : line.toLatin1());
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
