/*
 * Keeps one volume's description exactly as handed to the constructor: nothing here asks the
 * system or refreshes it, so the free space is as old as the object.
 */
#include "tkivdiskvolume.h"

#include "tkivlog.h"

TKivDiskVolume::TKivDiskVolume(const QString &path, const QString &title, const QString &type,
                               unsigned long long freeBytes, unsigned long long totalBytes, bool writable,
                               bool unmountable, bool removable, bool defaultvolume)
    : QObject(nullptr),
      m_title(title),
      m_path(path),
      m_type(type),
      m_freeBytes(freeBytes),
      m_totalBytes(totalBytes),
      m_writable(writable),
      m_unmountable(unmountable),
      m_removable(removable),
      m_defaultVolume(defaultvolume)
{
    kivDebug(QStringLiteral("DISK VOLUME: %1").arg(path));
}

TKivDiskVolume::~TKivDiskVolume() = default;

QList<TKivDiskVolume *> TKivDiskVolume::availableVolumes()
{
    // A caller that walks or deletes the entries needs no special case for the empty list.
    return QList<TKivDiskVolume *>();
}
