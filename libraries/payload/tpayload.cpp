/*
 * Wraps one payload context of the C interface, created in the constructor and released in the
 * destructor. Loading, unpacking, cleaning, adding and packaging pass their result code through
 * keep(), which stores it and turns it into a bool. The remaining calls bypass keep(), so
 * lastResult() does not reflect them. Unpacking and cleaning also share the remembered directory,
 * which makes their outcome depend on earlier calls.
 */
#include "tpayload.h"

#include <algorithm>
#include <climits>
#include <cstring>

TPayload::TPayload(const TStr &marker)
    : m_payload(payload_init(marker))
{
}

TPayload::~TPayload()
{
    payload_uninit(m_payload);
}

bool TPayload::keep(int result)
{
    m_lastResult = result;
    return result == PAYLOAD_OK;
}

// The directory is stored before the operation runs, so it is remembered even when that operation
// fails. The reference returned is to the member, whose text changes with the next non-empty
// directory.
const TStr &TPayload::directoryFor(const TStr &directory)
{
    if (directory != TStr())
        m_directory = directory;
    return m_directory;
}

QString TPayload::errorString() const
{
    return QString::fromUtf8(payload_last_error(m_payload));
}

bool TPayload::load(const TStr &path)
{
    return keep(payload_load(m_payload, path));
}

bool TPayload::load(const TStr &path, const TPayload &sameFile)
{
    return keep(payload_load_copy(m_payload, sameFile.m_payload, path));
}

bool TPayload::loadHandle(FILE *stream)
{
    return keep(payload_load_handle(m_payload, stream));
}

bool TPayload::loaded() const
{
    return payload_loaded(m_payload);
}

bool TPayload::unpack(const TStr &name, const TStr &directory)
{
    return keep(payload_unpack(m_payload, name, directoryFor(directory)));
}

bool TPayload::unpackHandle(const TStr &name, const TStr &directory, FILE *stream)
{
    return keep(payload_unpack_handle(m_payload, name, directoryFor(directory), stream));
}

bool TPayload::clean(const TStr &name, const TStr &directory)
{
    return keep(payload_clean(m_payload, name, directoryFor(directory)));
}

void TPayload::cancel()
{
    payload_cancel(m_payload);
}

void TPayload::setPayloadNotificationFunction(payload_notification_fn function, void *user)
{
    payload_set_notification_callback(m_payload, function, user);
}

TStr TPayload::symbolForPath(const TStr &path) const
{
    // The returned handle belongs to this method: its text is copied and the handle released. Null
    // leaves the result empty.
    str_t *symbol = payload_symbol_for_path(m_payload, path);
    TStr result;
    if (symbol) {
        str_cpy(result, symbol);
        str_uninit(symbol);
    }
    return result;
}

TPayloadBuffer TPayload::unpackData(const TStr &name)
{
    const int64_t length = payload_file_length(m_payload, name);
    // The upper bound matters where long has 32 bits: a length of 3 GiB would not survive the
    // conversion below.
    if (length <= 0 || length > LONG_MAX)
        return TPayloadBuffer(0);
    TPayloadBuffer buffer{long(length)};
    // The validity test comes first so that nothing is read into a buffer whose allocation failed.
    if (!buffer.isValid()
        || payload_file_data(m_payload, name, buffer.data(), length) != length)
        return TPayloadBuffer(0); // a short read is no file
    return buffer;
}

long TPayload::customData(void **data, long *length) const
{
    int64_t size = 0;
    payload_get_custom_data(m_payload, data, &size);
    // The length pointer is optional, as the size is also the return value.
    if (length)
        *length = long(size);
    return long(size);
}

QString TPayload::customDataString() const
{
    void *data = nullptr;
    int64_t size = 0;
    payload_get_custom_data(m_payload, &data, &size);
    if (!data || size <= 0)
        return QString();
    const char *bytes = static_cast<const char *>(data);
    // The search is bounded by the size because the data need not contain a NUL. For "abc", a NUL
    // and 12 more bytes, n is 3; without a NUL it is the full size.
    const void *nul = std::memchr(bytes, 0, size_t(size));
    const qint64 n = nul ? static_cast<const char *>(nul) - bytes : size;
    return QString::fromUtf8(bytes, int(std::min<qint64>(n, INT_MAX)));
}

void TPayload::SetCustomData(const TStr &text, int minimum)
{
    // the UTF-8 form with its NUL, whatever the character count
    const long needed = str_encoding_requires_bytes(text, STR_ENCODING_UTF8);
    // The larger size wins: "é" needs 3 bytes with its NUL, so a minimum of 16 gives 16, while a
    // minimum of 0 gives 3.
    const long size = std::max<long>(minimum, needed);
    char *area = static_cast<char *>(memory_allocate(size_t(size)));
    // When allocation fails the earlier custom data is dropped too, so old text is not left
    // standing in for the new.
    if (!area) {
        payload_free_custom_data(m_payload);
        return;
    }
    str_utf8_cstrn(text, area, size);
    // The context takes over the area here, so it must not be freed in this method.
    payload_set_custom_data(m_payload, area, size);
}

void TPayload::SetCustomData(void *data, long length)
{
    payload_set_custom_data(m_payload, data, length);
}

void TPayload::FreeCustomData()
{
    payload_free_custom_data(m_payload);
}

// The C function's value is returned as it is and not kept, so callers must check it themselves.
long TPayload::updateCustomData(const TStr &path)
{
    return payload_update_custom_data(m_payload, path);
}

long TPayload::updateCustomDataHandle(FILE *stream)
{
    return payload_update_custom_data_handle(m_payload, stream);
}

qint64 TPayload::size(const TStr &name, qint64 unit) const
{
    return payload_size(m_payload, name, unit);
}

qint64 TPayload::groupCount() const
{
    return payload_group_count(m_payload);
}

qint64 TPayload::fileCount() const
{
    return payload_file_count(m_payload);
}

qint64 TPayload::groupFileCount(const TStr &name) const
{
    return payload_group_file_count(m_payload, name);
}

void TPayload::setStubFile(const TStr &path)
{
    payload_set_stub_file(m_payload, path);
}

void TPayload::setSearchPath(const TStr &path)
{
    payload_set_search_path(m_payload, path);
}

void TPayload::setCommand(const TStr &group, const TStr &command)
{
    payload_set_command(m_payload, group, command);
}

bool TPayload::addGroup(const TStr &name, const TStr &directory, const TStr &parent, int mode,
                        long long flags)
{
    return keep(payload_add_group(m_payload, name, directory, parent, mode, long(flags)));
}

bool TPayload::addFile(const TStr &name, const TStr &source, const TStr &group,
                       long long flags)
{
    return keep(payload_add_file(m_payload, name, source, group, long(flags)));
}

bool TPayload::package(const TStr &path)
{
    return keep(payload_package(m_payload, path));
}
