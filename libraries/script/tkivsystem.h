#ifndef TKIVSYSTEM_H
#define TKIVSYSTEM_H

#include <QFileIconProvider>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QWidget;

// The script global "system": mounted volumes, file icons and the
// directory chooser. Its signal and slots are its script interface.
class TKivSystem : public QObject
{
    Q_OBJECT

public:
    explicit TKivSystem(QObject *parent);

signals:
    // The chosen directory as the one element; empty when the user
    // cancelled the chooser.
    void fileDialogResult(QStringList result);

public slots:
    // The volumes of this platform as "TKivDiskVolume*" values, which
    // belong to this object; empty on Linux.
    QVariantList getMountedVolumes();
    // The file icon of path, showing the same image when selected.
    QIcon iconForPath(QString path);
    // Opens the directory chooser at defaultPath; the answer arrives
    // through fileDialogResult. The chooser has no parent window.
    void getInstallDirectory(QWidget *parent, QString defaultPath, QString caption);
    void fileDialogSingleCommit(QString result);

private:
    QFileIconProvider m_iconProvider;
};

#endif // TKIVSYSTEM_H
