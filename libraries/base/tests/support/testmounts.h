#ifndef TESTMOUNTS_H
#define TESTMOUNTS_H

#include <QByteArray>
#include <QString>

// Gives the test process a mount namespace of its own (once), so that its
// mounts, which the programs it starts inherit, touch nobody else.
bool privateMounts();

// A tmpfs at path for the lifetime of the object (options as for mount's
// -o, e.g. "size=1m,mode=0755", and mount flags such as MS_NOEXEC): a file
// system the test can fill up or make read-only. Detached again when the
// object goes.
class TmpfsMount
{
public:
    TmpfsMount(const QString &path, const QByteArray &options, unsigned long flags = 0);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return m_mounted; }
    bool remountReadOnly();
    // Why the last mount call failed.
    QString error() const { return m_error; }

private:
    QByteArray m_path;
    bool m_mounted = false;
    QString m_error;
};

// The root file system read-only for this mount namespace (privateMounts()
// first) but for writable, a folder bound onto itself, while the object
// lives: a test sees whether a program writes at the top of the file
// system without writing the real one.
class ReadOnlyRoot
{
public:
    explicit ReadOnlyRoot(const QString &writable);
    ~ReadOnlyRoot();
    ReadOnlyRoot(const ReadOnlyRoot &) = delete;
    ReadOnlyRoot &operator=(const ReadOnlyRoot &) = delete;

    bool isReadOnly() const { return m_readOnly; }
    QString error() const { return m_error; }

private:
    QByteArray m_writable;
    bool m_bound = false;
    bool m_readOnly = false;
    QString m_error;
};

#endif // TESTMOUNTS_H
