/*
 * Gives tests a temporary folder to fill with resources, and puts the former search path back when
 * the object goes.
 */
#ifndef UITESTSUPPORT_H
#define UITESTSUPPORT_H

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "kivresource.h"
#include "logcapture.h"
#include "tkivlog.h"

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

    // Makes missing parent folders, replaces an existing file and returns true only if the whole
    // content was accepted.
    bool write(const QString &name, const QByteArray &bytes) const
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    }

private:
    // Still exists while the destructor body restores the path, and is deleted after it.
    QTemporaryDir m_dir;
    QStringList m_previous;
};

#endif // UITESTSUPPORT_H
