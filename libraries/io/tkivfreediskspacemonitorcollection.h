#ifndef TKIVFREEDISKSPACEMONITORCOLLECTION_H
#define TKIVFREEDISKSPACEMONITORCOLLECTION_H

#include <QList>
#include <QObject>

class TKivFreeDiskSpaceMonitor;

// One free-space monitor per measurable mount of a device ("/dev/...") or
// a network file system ("host:/export"), in the order of the mount table
// "/etc/mtab". The collection does not delete its monitors: qDeleteAll
// them when done.
class TKivFreeDiskSpaceMonitorCollection : public QObject, public QList<TKivFreeDiskSpaceMonitor *>
{
public:
    // Scans the mount table; empty when it cannot be read.
    TKivFreeDiskSpaceMonitorCollection();
    ~TKivFreeDiskSpaceMonitorCollection() override;

    // The same operation on every monitor, in list order.
    void start();
    void stop();
    void tick();
    // TKivResourceMonitor::setInterval.
    void setInterval(long ms);
};

#endif // TKIVFREEDISKSPACEMONITORCOLLECTION_H
