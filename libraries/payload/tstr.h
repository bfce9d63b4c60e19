#ifndef TSTR_H
#define TSTR_H

#include <QString>

#include "vuskutil.h"

// Owns one string handle of the utility layer and converts it to and from
// QString and the six encodings (STR_ENCODING_*). The handle converts to
// the str_t* (or void*) that the payload and path functions take:
//     FILE *f = path_fopen(TStr(path), "rb");
// Unit counts of the set and get functions are in code units of the
// encoding; a get fails when the buffer cannot hold the text and its
// terminator.
class TStr
{
public:
    TStr();
    TStr(const char *text);
    TStr(const void *bytes, long count, long encoding);
    TStr(const QString &text); // UTF-16 code units
    // A duplicate of handle; the handle stays the caller's.
    TStr(void *const &handle);
    TStr(const TStr &other);
    virtual ~TStr();

    TStr &operator=(const TStr &other);
    TStr &operator=(const QString &text); // UTF-8 bytes

    bool setUtf32(const uint *units, long count);
    bool setUtf16LE(const ushort *units, long count);
    bool setUtf16BE(const ushort *units, long count);
    bool setUtf16(const ushort *units, long count);
    bool setUtf8(const char *text);
    bool setAscii(const char *text);

    bool utf32(uint *buffer, long size) const;
    bool utf16le(ushort *buffer, long size) const;
    bool utf16be(ushort *buffer, long size) const;
    bool utf16(ushort *buffer, long size) const;
    bool utf8(char *buffer, long size) const;
    bool ascii(char *buffer, long size) const;
    // size in bytes
    bool get(void *buffer, long size, long encoding) const;

    signed char at(int index) const;
    TStr &cat(const TStr &other);
    TStr &operator+=(const TStr &other);
    TStr operator+(const TStr &other) const;
    TStr &push(const TStr &a, const char *separator);
    TStr &unshift(const TStr &a, const char *separator);
    // The removed element; empty when there was none.
    TStr shift(const char *separators);
    TStr shiftString(const char *separator);
    TStr pop(const char *separators);
    TStr popString(const char *separator);

    const char *buffer(long size);
    // New buffers, freed by the caller with memory_free.
    char *utf8_alloc() const;
    char *cstr_alloc() const;
    ushort *utf16_alloc() const;
    ushort *utf16be_alloc() const;
    ushort *utf16le_alloc() const;
    long utf8_cstrn(char *buffer, long size) const;
    long cstrn(char *buffer, long size) const;
    long cstr(char *buffer, long *size) const;

    operator QString() const;
    // The UTF-8 form, kept by the string until it changes or goes.
    operator const char *() const;
    bool operator==(const TStr &other) const;
    bool operator!=(const TStr &other) const;
    long length() const;
    operator void *() const { return m_handle; }
    operator str_t *() const { return m_handle; }
    void clear();

    // The process-wide empty string, passed where "no name" is meant.
    static const TStr &null();

private:
    void changed();
    void adopt(str_t *handle);

    str_t *m_handle;
    // An 8-byte word, 0 while current, then the NUL-terminated C form.
    mutable char *m_cstr = nullptr;
};

#endif // TSTR_H
