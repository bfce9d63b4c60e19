/*
 * Answers each sample by handing the stored location to kivFreeDiskSpace and returning its success
 * flag unchanged.
 */
#include "tkivfreediskspacemonitor.h"

#include "kivutils.h"

TKivFreeDiskSpaceMonitor::TKivFreeDiskSpaceMonitor(const QString &location)
    : m_location(location)
{
}

TKivFreeDiskSpaceMonitor::~TKivFreeDiskSpaceMonitor() = default;

bool TKivFreeDiskSpaceMonitor::collect(double &value, double &maximum)
{
    return kivFreeDiskSpace(m_location, value, maximum);
}
