/*
 * Prepares folders that an unprivileged process can enter and runs shell commands under that
 * identity. makeSharedFolder() ends in reachableByOthers(), so a folder it accepts can serve as
 * the working directory of runAsForeignUser().
 */
#include "foreignuser.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

bool reachableByOthers(const QString &dir)
{
    const QString root = QDir::cleanPath(QString::fromLocal8Bit(qgetenv("KIV_TEST_ROOT")));
    const QString start = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    // Climbs from dir towards "/", which is not examined itself. A false return leaves the bits
    // added further down in place.
    for (QString path = start; path != QLatin1String("/"); path = QFileInfo(path).path()) {
        struct stat info;
        const QByteArray encoded = QFile::encodeName(path);
        if (::stat(encoded.constData(), &info) != 0)
            return false;
        if (info.st_mode & S_IXOTH)
            continue;
        // The added slash keeps siblings out: with the root /t/a, the folder /t/ab is not inside.
        const bool ours = path == start || (!root.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/'))));
        if (!ours || ::chmod(encoded.constData(), (info.st_mode & 07777) | S_IXOTH) != 0)
            return false;
    }
    return true;
}

bool makeSharedFolder(const QString &dir)
{
    // The mode is set separately because the umask trims what mkpath() creates.
    if (!QDir().mkpath(dir) || ::chmod(QFile::encodeName(dir).constData(), 01777) != 0)
        return false;
    return reachableByOthers(dir);
}

bool runAsForeignUser(const QString &directory, const QString &command, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(directory);
    const QString uid = QString::number(kForeignUid);
    process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid"), uid, QStringLiteral("--regid"), uid,
                                              QStringLiteral("--clear-groups"), QStringLiteral("/bin/sh"),
                                              QStringLiteral("-c"), command});
    // Waits at most two minutes; a setpriv that cannot start also ends in false.
    const bool finished = process.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
