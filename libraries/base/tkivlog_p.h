#ifndef TKIVLOG_P_H
#define TKIVLOG_P_H

#include <QDateTime>
#include <QString>

// The time text that begins a log line: when in local time, as
// "yyyy-MM-dd hh:mm:ss:zzz".
QString kivLogTime(const QDateTime &when);

#endif // TKIVLOG_P_H
