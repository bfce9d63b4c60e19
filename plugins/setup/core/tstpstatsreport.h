#ifndef TSTPSTATSREPORT_H
#define TSTPSTATSREPORT_H

#include <QString>

class TKivFreeDiskSpaceMonitorCollection;

// Writes the disk-usage statistics report: header as its first line, then
// one line per monitor of the collection, in its order: mount point, time
// and value of the first sample, time and value of the last one, the
// lowest sample and the number of samples, separated by blanks, values
// truncated to whole bytes. The text is in the local 8-bit encoding.
//
// The file is replaced, but never through a symbolic link, and only when it
// is (or becomes) a regular file. False when it could not be written.
bool stpWriteStatsReport(const QString &fileName, const QString &header,
                         const TKivFreeDiskSpaceMonitorCollection &collection);

#endif // TSTPSTATSREPORT_H
