#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "tkivlog.h"

// Opens the default log on a private file for the lifetime of the object and
// reads back the messages written to it, without their time stamps.
class LogCapture
{
public:
    LogCapture()
        : m_path(m_dir.filePath(QStringLiteral("log.txt")))
    {
        TKivLog::defaultLog()->open(m_path);
    }
    ~LogCapture() { TKivLog::defaultLog()->open(QString()); }

    QStringList messages() const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        QStringList result;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.size() >= 26 && line.mid(23, 3) == " : ")
                result.append(QString::fromUtf8(line.mid(26)));
        }
        return result;
    }

    bool contains(const QString &message) const { return messages().contains(message); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The count of a counted object, read without changing it.
template <typename T>
long refCount(T *object)
{
    object->retain();
    return object->release();
}

#endif // LOGCAPTURE_H
