#ifndef TKIVFREEDISKSPACEMONITOR_H
#define TKIVFREEDISKSPACEMONITOR_H

#include "tkivresourcemonitor.h"

#include <QString>

// Samples the free bytes of the file system mounted at one location; the
// maximum is its total size.
class TKivFreeDiskSpaceMonitor : public TKivResourceMonitor
{
    Q_OBJECT

public:
    explicit TKivFreeDiskSpaceMonitor(const QString &location);
    ~TKivFreeDiskSpaceMonitor() override;

    QString location() const { return m_location; }

    bool collect(double &value, double &maximum) override;

private:
    QString m_location;
};

#endif // TKIVFREEDISKSPACEMONITOR_H
