#include "tkivlog.h"

#include "kivtrustedpath_p.h"
#include "tkivlog_p.h"
#include "tkivxmlnode.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextCodec>

#include <cstdio>
#include <cstdlib>
#include <ctime>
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
    if (!gDefaultLog) {
        gDefaultLog = new TKivLog(QString(), false);
        // The XML reader, below this library, logs its failures here too.
        TKivXmlNode::setLogSink(kivDebug);
    }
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
    // The time as the clock and the zone give it now, then the mark, then
    // the message as it stands (its own "%1" included).
    QString line = kivLogTime(QDateTime::currentMSecsSinceEpoch());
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

QString kivLogTime(qint64 msecsSinceEpoch)
{
    // The C library's conversion, with the zone looked up again (tzset, a
    // stat of the zone file) when the second or TZ changes rather than on
    // every line: a click among thousands of components writes tens of
    // thousands of lines, and the lookup was 40 % of each (docs/benchmarks.md).
    struct Second {
        time_t seconds = -1;
        bool zoneSet = false;
        QByteArray zone;
        char text[24];
        int length = 0;
    };
    thread_local Second last;
    const time_t seconds = time_t(msecsSinceEpoch / 1000);
    const char *zone = std::getenv("TZ");
    if (seconds != last.seconds || last.zoneSet != (zone != nullptr) || (zone && last.zone != zone)) {
        struct tm local;
        tzset();
        if (!localtime_r(&seconds, &local))
            return QString();
        last.seconds = seconds;
        last.zoneSet = zone != nullptr;
        last.zone = zone;
        last.length = std::snprintf(last.text, sizeof last.text, "%04d-%02d-%02d %02d:%02d:%02d:", local.tm_year + 1900,
                                    local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        last.length = qBound(0, last.length, int(sizeof last.text) - 1);
    }
    const int millis = int(msecsSinceEpoch % 1000);
    QString text = QString::fromLatin1(last.text, last.length);
    text += QLatin1Char(char('0' + millis / 100));
    text += QLatin1Char(char('0' + millis / 10 % 10));
    text += QLatin1Char(char('0' + millis % 10));
    return text;
}

void kivDebug(const QString &text)
{
    TKivLog::defaultLog()->debug(text);
}

void kivError(const QString &text)
{
    TKivLog::defaultLog()->debug(text);
}
