#ifndef TKIVLOG_P_H
#define TKIVLOG_P_H

#include <QString>

// The time text that begins a log line: the instant (milliseconds since
// 1970, UTC) in local time, as "yyyy-MM-dd hh:mm:ss:zzz".
QString kivLogTime(qint64 msecsSinceEpoch);

#endif // TKIVLOG_P_H
