#ifndef RPMTESTSUPPORT_H
#define RPMTESTSUPPORT_H

// Real packages for the end-to-end tests, built by the real rpmbuild.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QtGlobal>

// Builds the package NAME-1.0-1.noarch.rpm into dir: one file,
// /opt/kivtest/NAME.txt, and spec text (tags, scripts) added to its spec;
// its path, empty when it could not be built.
inline QString buildPackage(const QString &dir, const QString &name, const QString &spec = QString())
{
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(name + QStringLiteral(".spec"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)
        || out.write(QStringLiteral("Name: %1\nVersion: 1.0\nRelease: 1\nSummary: test package\nLicense: MIT\n"
                                    "BuildArch: noarch\nAutoReqProv: no\n%2\n%description\ntest package\n"
                                    "%install\nmkdir -p %{buildroot}/opt/kivtest\n"
                                    "echo %1 > %{buildroot}/opt/kivtest/%1.txt\n%files\n/opt/kivtest/%1.txt\n")
                         .arg(name, spec)
                         .toUtf8())
            < 0)
        return QString();
    out.close();
    QProcess build;
    build.setProcessChannelMode(QProcess::MergedChannels);
    // The build's own rpm database, not rpmbuild's default in the home.
    build.start(QStringLiteral("rpmbuild"),
                QStringList{"--quiet", "--define", "_topdir " + dir, "--define", "_dbpath " + dir + "/rpmdb", "--define",
                            "__os_install_post %{nil}", "--define", "_build_id_links none", "-bb", file});
    if (!build.waitForFinished(120000) || build.exitStatus() != QProcess::NormalExit || build.exitCode() != 0) {
        qWarning("rpmbuild: %s", build.readAll().constData());
        return QString();
    }
    if (QFileInfo::exists(QDir::home().filePath(QStringLiteral(".rpmdb")))) {
        qWarning("rpmbuild wrote an rpm database in the home folder %s", qPrintable(QDir::homePath()));
        return QString();
    }
    const QString package = QDir(dir).filePath(QStringLiteral("RPMS/noarch/%1-1.0-1.noarch.rpm").arg(name));
    return QFileInfo::exists(package) ? package : QString();
}

// Installs package into the private rpm root with the real rpm; true when
// it was installed.
inline bool installPackage(const QString &root, const QString &package)
{
    QProcess rpm;
    rpm.setProcessChannelMode(QProcess::MergedChannels);
    rpm.start(QStringLiteral("rpm"), QStringList{"-i", "--force-debian", "--root", root, "--dbpath", "/var/lib/rpm",
                                                 package});
    return rpm.waitForFinished(120000) && rpm.exitStatus() == QProcess::NormalExit && rpm.exitCode() == 0;
}

#endif // RPMTESTSUPPORT_H
