#include "kivresource_p.h"

#include "tpayload.h"

#include <QFile>

#include <limits>
#include <map>
#include <memory>

#include <sys/stat.h>

namespace {

// What tells one version of a file from another.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
    struct timespec changed = {};

    bool operator==(const FileStamp &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
               && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// Only a regular file is read for a payload: opening a named pipe would
// wait for a writer.
bool stampOf(const QString &path, FileStamp *stamp)
{
    struct stat status;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    stamp->device = status.st_dev;
    stamp->inode = status.st_ino;
    stamp->size = status.st_size;
    stamp->modified = status.st_mtim;
    stamp->changed = status.st_ctim;
    return true;
}

struct LoadedPayload {
    FileStamp stamp;
    std::unique_ptr<TPayload> payload; // null: the file holds no payload
};

// Reading a payload's directory costs milliseconds for a few thousand
// files, and every resource lookup along "@/" asks for it: each file's
// directory is loaded once and kept while the file stays the same.
std::map<QString, LoadedPayload> &loadedPayloads()
{
    static std::map<QString, LoadedPayload> loaded;
    return loaded;
}

TPayload *loadedPayload(const QString &payloadFile)
{
    std::map<QString, LoadedPayload> &loaded = loadedPayloads();
    FileStamp stamp;
    if (!stampOf(payloadFile, &stamp)) {
        loaded.erase(payloadFile);
        return nullptr;
    }
    const auto found = loaded.find(payloadFile);
    if (found != loaded.end() && found->second.stamp == stamp)
        return found->second.payload.get();

    std::unique_ptr<TPayload> payload(new TPayload(PAYLOAD_MARKER));
    if (!payload->load(TStr(payloadFile)))
        payload.reset();
    LoadedPayload &entry = loaded[payloadFile];
    entry.stamp = stamp;
    entry.payload = std::move(payload);
    return entry.payload.get();
}

} // namespace

const TPayload *kivLoadedPayload(const QString &path)
{
    FileStamp stamp;
    if (!stampOf(path, &stamp))
        return nullptr;
    for (const auto &entry : loadedPayloads()) {
        if (entry.second.payload && entry.second.stamp == stamp)
            return entry.second.payload.get();
    }
    return nullptr;
}

KivPayloadRead kivReadPayloadFile(const QString &payloadFile, const QString &name, bool byPath,
                                  QByteArray *bytes, QString *symbol)
{
    *bytes = QByteArray();
    *symbol = name;
    TPayload *payload = loadedPayload(payloadFile);
    if (!payload)
        return KivPayloadRead::NoPayload;
    const TStr key = byPath ? payload->symbolForPath(TStr(name)) : TStr(name);
    *symbol = QString(key);
    const TPayloadBuffer buffer = payload->unpackData(key);
    if (!buffer.isValid())
        return KivPayloadRead::NotFound;
    if (buffer.byteLength() > std::numeric_limits<int>::max())
        return KivPayloadRead::NotFound;
    *bytes = QByteArray(buffer.data(), int(buffer.byteLength()));
    return KivPayloadRead::Found;
}
