#include "logcapture.h"

#include <QFile>

namespace {

// Whether line begins with a time stamp, "yyyy-MM-dd hh:mm:ss:zzz : ".
bool stamped(const QByteArray &line)
{
    static const char shape[] = "0000-00-00 00:00:00:000 : ";
    const int size = int(sizeof(shape)) - 1;
    if (line.size() < size)
        return false;
    for (int i = 0; i < size; ++i) {
        const bool digit = line.at(i) >= '0' && line.at(i) <= '9';
        if (shape[i] == '0' ? !digit : line.at(i) != shape[i])
            return false;
    }
    return true;
}

} // namespace

// Kept apart from the capture, so that programs that only read a log file
// link nothing of the framework.
QStringList readLogMessages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList messages;
    QList<QByteArray> lines = file.readAll().split('\n');
    // The file's last line break ends its last message.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QByteArray message;
    bool open = false;
    for (const QByteArray &line : qAsConst(lines)) {
        if (stamped(line)) {
            if (open)
                messages.append(QString::fromUtf8(message));
            message = line.mid(26);
            open = true;
        } else if (open) {
            message += '\n' + line;
        }
    }
    if (open)
        messages.append(QString::fromUtf8(message));
    return messages;
}
