#ifndef PAYLOADTESTUTIL_H
#define PAYLOADTESTUTIL_H

// Helpers shared by the payload tests: real archives packaged from files
// in a temporary folder, byte-level access to their fields, and a
// recorder of notifications.

#include <cstdarg>
#include <cstdio>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "payload.h"
#include "tstr.h"

namespace PayloadTest {

inline bool writeFile(const QString &path, const QByteArray &bytes, int mode = 0644)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline qint64 le64(const QByteArray &bytes, qint64 at)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; i--)
        v = (v << 8) | quint8(bytes.at(int(at) + i));
    return qint64(v);
}

inline void setLe64(QByteArray &bytes, qint64 at, qint64 value)
{
    quint64 v = quint64(value);
    for (int i = 0; i < 8; i++) {
        bytes[int(at) + i] = char(v & 0xFF);
        v >>= 8;
    }
}

// The NUL-terminated text of a 256-byte field.
inline QByteArray text256(const QByteArray &bytes, qint64 at)
{
    QByteArray field = bytes.mid(int(at), 256);
    int nul = field.indexOf('\0');
    return nul < 0 ? field : field.left(nul);
}

inline void setText256(QByteArray &bytes, qint64 at, const QByteArray &text)
{
    QByteArray field = text.left(256);
    field.append(QByteArray(256 - field.size(), '\0'));
    bytes.replace(int(at), 256, field);
}

// The running program's internal-offset marker text, 18 bytes, built from
// the library's one copy (a literal here would be a second copy).
inline QByteArray markerText()
{
    QByteArray text(pszInternalOffset, 17);
    text.append('0');
    return text;
}

// Bytes of a stub without the marker: any executable-like prefix.
inline QByteArray plainStub(int size = 4096)
{
    QByteArray stub("\x7f" "STUB", 5);
    for (int i = stub.size(); i < size; i++)
        stub.append(char((i * 7 + 3) & 0xFF));
    return stub;
}

// Layout of a packaged file, read from its info block.
struct Archive {
    QByteArray bytes;

    qint64 infoOffset() const { return bytes.size() - PAYLOAD_INFO_SIZE; }
    qint64 info(int field) const { return le64(bytes, infoOffset() + field); }
    qint64 directorySize() const { return info(48); }
    qint64 directoryStart() const { return infoOffset() - directorySize(); }
    qint64 fileCount() const { return info(32); }
    qint64 groupCount() const { return info(40); }
    qint64 fileRecord(int i) const { return directoryStart() + qint64(i) * PAYLOAD_FILE_SIZE; }
    qint64 groupRecord(int i) const
    {
        return directoryStart() + fileCount() * PAYLOAD_FILE_SIZE + qint64(i) * PAYLOAD_GROUP_SIZE;
    }
    qint64 field(qint64 at) const { return le64(bytes, at); }
    void setField(qint64 at, qint64 value) { setLe64(bytes, at, value); }
};

struct GroupEntry {
    QString name, directory, parent;
};

struct FileEntry {
    QString name;
    QByteArray content;
    QString group;
    int mode;
    QString source; // relative to the source folder; default: the name
};

// Packages files written below dir/src onto stub; answers the result.
inline int package(const QString &dir, const QByteArray &stub, const QList<GroupEntry> &groups,
                   const QList<FileEntry> &files, const QByteArray &custom, const QString &out,
                   QString *error = nullptr)
{
    const QString stubPath = dir + "/stub.bin";
    if (!writeFile(stubPath, stub, 0755))
        return -1;
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    payload_set_stub_file(p, TStr(stubPath));
    payload_set_search_path(p, TStr(QString()));
    int result = PAYLOAD_OK;
    for (const GroupEntry &g : groups) {
        if (result == PAYLOAD_OK)
            result = payload_add_group(p, TStr(g.name), TStr(g.directory), TStr(g.parent), 0, 0);
    }
    for (const FileEntry &f : files) {
        const QString source = dir + "/src/" + (f.source.isEmpty() ? f.name : f.source);
        if (!writeFile(source, f.content, f.mode))
            result = -1;
        if (result == PAYLOAD_OK)
            result = payload_add_file(p, TStr(f.name), TStr(source), TStr(f.group), 0);
    }
    if (!custom.isEmpty()) {
        void *area = memory_allocate(size_t(custom.size()));
        memcpy(area, custom.constData(), size_t(custom.size()));
        payload_set_custom_data(p, area, custom.size());
    }
    if (result == PAYLOAD_OK)
        result = payload_package(p, TStr(out));
    if (error)
        *error = QString::fromUtf8(payload_last_error(p));
    payload_uninit(p);
    return result;
}

inline QByteArray customBytes(int n)
{
    QByteArray custom;
    for (int i = 0; i < n; i++)
        custom.append(char('A' + i % 26));
    return custom;
}

// The archive most tests use: 3 files in 2 nested groups, 64 bytes of
// custom data. Files of the groups interleave in the file records.
inline QList<GroupEntry> standardGroups()
{
    return {{"top", "top", ""}, {"sub", "sub", "top"}};
}

inline QByteArray binaryContent(int n)
{
    QByteArray b;
    for (int i = 0; i < n; i++)
        b.append(char((i * 31 + 7) & 0xFF));
    return b;
}

inline QList<FileEntry> standardFiles()
{
    return {{"one.txt", "first file\n", "top", 0644, ""},
            {"two.bin", binaryContent(3000), "sub", 0600, ""},
            {"three.sh", "#!/bin/sh\necho three\n", "top", 0755, ""}};
}

// Notifications of a context, formatted.
struct Recorder {
    QList<QPair<unsigned long, QString>> events;
    payload_t *payload = nullptr;
    unsigned long cancelOn = 0; // cancel at the first notification of this code

    static void notify(void *user, unsigned long code, const char *format, va_list args)
    {
        Recorder *r = static_cast<Recorder *>(user);
        char text[4096];
        vsnprintf(text, sizeof text, format, args);
        r->events.append(qMakePair(code, QString::fromUtf8(text)));
        if (r->cancelOn && code == r->cancelOn && r->payload) {
            payload_cancel(r->payload);
            r->cancelOn = 0;
        }
    }

    void attach(payload_t *p)
    {
        payload = p;
        payload_set_notification_callback(p, &Recorder::notify, this);
    }

    QList<unsigned long> codes(bool progressOnly = true) const
    {
        QList<unsigned long> out;
        for (const auto &e : events)
            if (!progressOnly || e.first >= 201)
                out.append(e.first);
        return out;
    }

    QStringList texts(unsigned long code) const
    {
        QStringList out;
        for (const auto &e : events)
            if (e.first == code)
                out.append(e.second);
        return out;
    }
};

// Every file and folder below dir, relative, sorted.
inline QStringList tree(const QString &dir)
{
    QStringList out;
    QDir base(dir);
    QList<QString> pending{dir};
    while (!pending.isEmpty()) {
        QDir d(pending.takeFirst());
        const QFileInfoList entries =
            d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &fi : entries) {
            out.append(base.relativeFilePath(fi.filePath()) + (fi.isDir() && !fi.isSymLink() ? "/" : ""));
            if (fi.isDir() && !fi.isSymLink())
                pending.append(fi.filePath());
        }
    }
    out.sort();
    return out;
}

inline int modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// A folder marked append-only (the super-user may set the mark where the
// file system keeps it) for as long as the object lives: entries can be
// made in it, but none removed or renamed, not even by the super-user.
class AppendOnlyFolder
{
public:
    explicit AppendOnlyFolder(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        int flags = 0;
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_APPEND_FL;
            m_set = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~AppendOnlyFolder() { release(); }
    AppendOnlyFolder(const AppendOnlyFolder &) = delete;
    AppendOnlyFolder &operator=(const AppendOnlyFolder &) = delete;

    bool isSet() const { return m_set; }
    void release()
    {
        int flags = 0;
        if (m_set && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_APPEND_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        m_set = false;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_set = false;
};

} // namespace PayloadTest

#endif // PAYLOADTESTUTIL_H
