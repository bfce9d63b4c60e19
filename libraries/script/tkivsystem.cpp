/*
 * Offers scripts the mounted volumes, file icons and a modal directory chooser. The chooser's
 * answer is emitted as a signal before getInstallDirectory() returns, so a script must connect to
 * fileDialogResult first.
 */
#include "tkivsystem.h"

#include "tkivdiskvolume.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPixmap>

TKivSystem::TKivSystem(QObject *parent)
    : QObject(parent)
{
}

void TKivSystem::fileDialogSingleCommit(QString result)
{
    emit fileDialogResult(QStringList() << result);
}

QVariantList TKivSystem::getMountedVolumes()
{
    QVariantList volumes;
    const QList<TKivDiskVolume *> available = TKivDiskVolume::availableVolumes();
    for (TKivDiskVolume *volume : available) {
        // The variants hold bare pointers; as children, the volumes are deleted with this object.
        volume->setParent(this);
        volumes.append(QVariant::fromValue(volume));
    }
    return volumes;
}

QIcon TKivSystem::iconForPath(QString path)
{
    QIcon icon = m_iconProvider.icon(QFileInfo(path));
    // actualSize() never exceeds what the icon offers: if its largest image is 48 x 48, that is
    // used and not a 512 x 512 enlargement. Adding it for Selected replaces the tinted image that
    // would otherwise be generated.
    const QPixmap normal = icon.pixmap(icon.actualSize(QSize(512, 512)), QIcon::Normal, QIcon::Off);
    icon.addPixmap(normal, QIcon::Selected);
    return icon;
}

void TKivSystem::getInstallDirectory(QWidget *, QString defaultPath, QString caption)
{
    QFileDialog dialog(nullptr, caption, QDir::fromNativeSeparators(defaultPath));
    dialog.setObjectName(QStringLiteral("installDirectoryDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const QStringList chosen = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    // A cancelled chooser must not read as the choice of an empty path.
    if (chosen.isEmpty() || chosen.first().isEmpty()) {
        emit fileDialogResult(QStringList());
        return;
    }
    fileDialogSingleCommit(QDir::toNativeSeparators(chosen.first()));
}
