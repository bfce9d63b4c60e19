#ifndef TPAYLOAD_H
#define TPAYLOAD_H

#include <cstdio>

#include <QString>

#include "payload.h"
#include "tpayloadbuffer.h"
#include "tstr.h"

// One payload archive context. Operations that report a result keep it
// (lastResult) and answer true when it is 0.
//
// Reading one file of the payload appended to an executable:
//     TPayload payload(PAYLOAD_MARKER);
//     if (payload.load(executablePath)) {
//         TPayloadBuffer bytes = payload.unpackData(payload.symbolForPath(name));
//         if (bytes.isValid())
//             use(bytes.data(), bytes.byteLength());
//     }
class TPayload
{
public:
    explicit TPayload(const TStr &marker);
    virtual ~TPayload();

    bool load(const TStr &path);
    // The same as load(path), with the directory taken from sameFile,
    // which holds the one loaded from path's file while it is unchanged.
    bool load(const TStr &path, const TPayload &sameFile);
    bool loadHandle(FILE *stream);
    bool loaded() const;

    // A directory that is not empty is remembered; an empty one means the
    // last one given ("/tmp" when none ever was).
    bool unpack(const TStr &name, const TStr &directory);
    bool unpackHandle(const TStr &name, const TStr &directory, FILE *stream);
    bool clean(const TStr &name, const TStr &directory);
    void cancel();
    void setPayloadNotificationFunction(payload_notification_fn function, void *user);

    // The map key of the path's last component; empty when it names nothing.
    TStr symbolForPath(const TStr &path) const;
    // The whole file, or an invalid buffer when it is unknown, empty or
    // could not be read whole.
    TPayloadBuffer unpackData(const TStr &name);

    long customData(void **data, long *length) const;
    // The custom data up to its first NUL (or its end).
    QString customDataString() const;
    // The text's UTF-8 form, NUL-terminated and padded with NULs to at
    // least minimum bytes, so a later update of up to that size fits.
    void SetCustomData(const TStr &text, int minimum);
    // Takes ownership of data (from memory_allocate).
    void SetCustomData(void *data, long length);
    void FreeCustomData();
    long updateCustomData(const TStr &path);
    long updateCustomDataHandle(FILE *stream);

    qint64 size(const TStr &name, qint64 unit) const;
    qint64 groupCount() const;
    qint64 fileCount() const;
    qint64 groupFileCount(const TStr &name) const;

    void setStubFile(const TStr &path);
    void setSearchPath(const TStr &path);
    void setCommand(const TStr &group, const TStr &command);
    bool addGroup(const TStr &name, const TStr &directory, const TStr &parent, int mode,
                  long long flags);
    bool addFile(const TStr &name, const TStr &source, const TStr &group, long long flags);
    bool package(const TStr &path);

    qint64 lastResult() const { return m_lastResult; }
    // The first error text of the last operation that reported a result;
    // empty when it reported none.
    QString errorString() const;

private:
    TPayload(const TPayload &) = delete;
    TPayload &operator=(const TPayload &) = delete;

    bool keep(int result);
    const TStr &directoryFor(const TStr &directory);

    payload_t *m_payload;
    qint64 m_lastResult = 0;
    TStr m_directory;
};

#endif // TPAYLOAD_H
