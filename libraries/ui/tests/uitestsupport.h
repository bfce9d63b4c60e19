#ifndef UITESTSUPPORT_H
#define UITESTSUPPORT_H

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "kivresource.h"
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

    // The whole file, time stamps included.
    QString text() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    bool contains(const QString &message) const { return messages().contains(message); }
    // Messages that contain text.
    QStringList matching(const QString &text) const { return messages().filter(text); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// A folder of resources that is the whole default search path while the
// object lives.
class ResourceFolder
{
public:
    ResourceFolder()
    {
        m_previous = kivDefaultSearchPath();
        kivSetDefaultSearchPath(QStringList() << m_dir.path() + QLatin1Char('/'));
    }
    ~ResourceFolder() { kivSetDefaultSearchPath(m_previous); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    bool write(const QString &name, const QByteArray &bytes) const
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_dir;
    QStringList m_previous;
};

#endif // UITESTSUPPORT_H
