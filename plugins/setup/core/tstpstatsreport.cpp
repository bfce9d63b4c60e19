#include "tstpstatsreport.h"

#include "tkivfreediskspacemonitor.h"
#include "tkivfreediskspacemonitorcollection.h"
#include "tkivlog.h"

#include <QDateTime>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString sampleTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
}

QString wholeBytes(double value)
{
    return std::isfinite(value) ? QString::number(qint64(std::trunc(value))) : QStringLiteral("0");
}

// The file opened for writing without following a link in its place; -1
// when that cannot be done, or it is no regular file of its own (a hard
// link would lead the writing to another name's file).
int openReportFile(const QString &fileName)
{
    // O_NONBLOCK: a named pipe without a reader must not hold the installer.
    // The file is emptied only once it is known to be a regular one.
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        kivDebug(QStringLiteral("Could not open statistics file %1: %2")
                     .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 || ::ftruncate(fd, 0) != 0) {
        kivDebug(QStringLiteral("Could not open statistics file %1: not a regular file of its own").arg(fileName));
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool stpWriteStatsReport(const QString &fileName, const QString &header,
                         const TKivFreeDiskSpaceMonitorCollection &collection)
{
    const int fd = openReportFile(fileName);
    if (fd < 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QTextStream out(&file);
    out.setCodec(QTextCodec::codecForLocale());
    out << header << '\n';
    for (const TKivFreeDiskSpaceMonitor *monitor : collection) {
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(monitor->location(), sampleTime(monitor->firstTime()), wholeBytes(monitor->earliest()),
                        sampleTime(monitor->lastTime()), wholeBytes(monitor->latest()),
                        wholeBytes(monitor->lowest()), QString::number(monitor->sampleCount()))
            << '\n';
    }
    out.flush();
    return out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}
