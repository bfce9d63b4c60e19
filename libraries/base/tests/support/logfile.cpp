#include "logcapture.h"

#include <QFile>

// Kept apart from the capture, so that programs that only read a log file
// link nothing of the framework.
QStringList readLogMessages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    // "yyyy-MM-dd hh:mm:ss:zzz : message": the stamp is 23 characters.
    QStringList messages;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.size() >= 26 && line.mid(23, 3) == " : ")
            messages.append(QString::fromUtf8(line.mid(26)));
    }
    return messages;
}
