/*
 * Reads the mount table once, on construction, and keeps a monitor for each suitable mount; start,
 * stop and tick then pass the call on to each of them. File systems mounted later are not picked
 * up.
 */
#include "tkivfreediskspacemonitorcollection.h"

#include "kivutils.h"
#include "tkivfreediskspacemonitor.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <mntent.h>

TKivFreeDiskSpaceMonitorCollection::TKivFreeDiskSpaceMonitorCollection()
{
    FILE *table = ::setmntent("/etc/mtab", "r");
    if (!table) {
        kivDebug(QStringLiteral("Could not open the mount table /etc/mtab"));
        return;
    }
    while (const struct mntent *entry = ::getmntent(table)) {
        const char *device = entry->mnt_fsname;
        // Devices and network file systems; not proc, tmpfs and the like.
        if (!device || (device[0] != '/' && !std::strchr(device, ':')))
            continue;
        // getmntent may reuse its buffer on the next call, so the directory is converted to a
        // QString of its own here.
        const QString location = QFile::decodeName(entry->mnt_dir);
        double freeBytes = 0.0;
        double totalBytes = 0.0;
        // The figures are thrown away: the call only tests whether this mount can be measured.
        if (kivFreeDiskSpace(location, freeBytes, totalBytes))
            append(new TKivFreeDiskSpaceMonitor(location));
    }
    ::endmntent(table);
}

TKivFreeDiskSpaceMonitorCollection::~TKivFreeDiskSpaceMonitorCollection() = default;

void TKivFreeDiskSpaceMonitorCollection::start()
{
    for (TKivFreeDiskSpaceMonitor *monitor : qAsConst(*this))
        monitor->start();
}

void TKivFreeDiskSpaceMonitorCollection::stop()
{
    for (TKivFreeDiskSpaceMonitor *monitor : qAsConst(*this))
        monitor->stop();
}

void TKivFreeDiskSpaceMonitorCollection::tick()
{
    for (TKivFreeDiskSpaceMonitor *monitor : qAsConst(*this))
        monitor->tick();
}

void TKivFreeDiskSpaceMonitorCollection::setInterval(long ms)
{
    // This class does not derive from TKivResourceMonitor, so the call is to a static method: one
    // interval, with no loop over the list.
    TKivResourceMonitor::setInterval(ms);
}
