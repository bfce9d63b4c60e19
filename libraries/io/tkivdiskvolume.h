#ifndef TKIVDISKVOLUME_H
#define TKIVDISKVOLUME_H

#include <QList>
#include <QObject>
#include <QString>

// A mounted volume as scripts see it: read-only properties.
class TKivDiskVolume : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString path READ path)
    Q_PROPERTY(qulonglong freeBytes READ freeBytes)
    Q_PROPERTY(qulonglong totalBytes READ totalBytes)
    Q_PROPERTY(bool writable READ writable)
    Q_PROPERTY(bool unmountable READ unmountable)
    Q_PROPERTY(bool removable READ removable)
    Q_PROPERTY(bool defaultvolume READ defaultVolume)
    Q_PROPERTY(QString type READ type)

public:
    // No parent; logs the path.
    TKivDiskVolume(const QString &path, const QString &title, const QString &type,
                   unsigned long long freeBytes, unsigned long long totalBytes, bool writable,
                   bool unmountable, bool removable, bool defaultvolume);
    ~TKivDiskVolume() override;

    QString title() const { return m_title; }
    QString path() const { return m_path; }
    QString type() const { return m_type; }
    qulonglong freeBytes() const { return m_freeBytes; }
    qulonglong totalBytes() const { return m_totalBytes; }

    // The volumes of this platform, owned by the caller; always empty on
    // Linux.
    static QList<TKivDiskVolume *> availableVolumes();

private:
    // The flags are read through their properties.
    bool writable() const { return m_writable; }
    bool unmountable() const { return m_unmountable; }
    bool removable() const { return m_removable; }
    bool defaultVolume() const { return m_defaultVolume; }

    QString m_title;
    QString m_path;
    QString m_type;
    qulonglong m_freeBytes;
    qulonglong m_totalBytes;
    bool m_writable;
    bool m_unmountable;
    bool m_removable;
    bool m_defaultVolume;
};

#endif // TKIVDISKVOLUME_H
