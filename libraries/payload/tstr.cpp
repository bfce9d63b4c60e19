#include "tstr.h"

#include <cstring>

namespace {

const quint64 kCurrent = 0;
const quint64 kStale = 1;

} // namespace

TStr::TStr()
    : m_handle(str_init())
{
}

TStr::TStr(const char *text)
    : m_handle(str_from_cstr(text))
{
}

TStr::TStr(const void *bytes, long count, long encoding)
    : m_handle(str_from(bytes, count, encoding))
{
}

TStr::TStr(const QString &text)
    : m_handle(str_from(text.utf16(), long(text.size()) * 2, STR_ENCODING_UTF16))
{
}

TStr::TStr(void *const &handle)
    : m_handle(str_dup(static_cast<const str_t *>(handle)))
{
}

TStr::TStr(const TStr &other)
    : m_handle(str_dup(other.m_handle))
{
}

TStr::~TStr()
{
    memory_free(m_cstr);
    str_uninit(m_handle);
}

void TStr::changed()
{
    if (m_cstr)
        std::memcpy(m_cstr, &kStale, sizeof kStale);
}

void TStr::adopt(str_t *handle)
{
    str_uninit(m_handle);
    m_handle = handle;
    changed();
}

TStr &TStr::operator=(const TStr &other)
{
    if (this != &other)
        adopt(str_dup(other.m_handle));
    return *this;
}

TStr &TStr::operator=(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    adopt(str_from(utf8.constData(), long(utf8.size()), STR_ENCODING_UTF8));
    return *this;
}

bool TStr::setUtf32(const uint *units, long count)
{
    changed();
    return str_set(m_handle, units, count * 4, STR_ENCODING_UTF32);
}

bool TStr::setUtf16LE(const ushort *units, long count)
{
    changed();
    return str_set(m_handle, units, count * 2, STR_ENCODING_UTF16LE);
}

bool TStr::setUtf16BE(const ushort *units, long count)
{
    changed();
    return str_set(m_handle, units, count * 2, STR_ENCODING_UTF16BE);
}

bool TStr::setUtf16(const ushort *units, long count)
{
    changed();
    return str_set(m_handle, units, count * 2, STR_ENCODING_UTF16);
}

bool TStr::setUtf8(const char *text)
{
    changed();
    return str_utf8_set(m_handle, text);
}

bool TStr::setAscii(const char *text)
{
    changed();
    return str_ascii_set(m_handle, text);
}

bool TStr::utf32(uint *buffer, long size) const
{
    return str_get(m_handle, buffer, size * 4, STR_ENCODING_UTF32);
}

bool TStr::utf16le(ushort *buffer, long size) const
{
    return str_get(m_handle, buffer, size * 2, STR_ENCODING_UTF16LE);
}

bool TStr::utf16be(ushort *buffer, long size) const
{
    return str_get(m_handle, buffer, size * 2, STR_ENCODING_UTF16BE);
}

bool TStr::utf16(ushort *buffer, long size) const
{
    return str_get(m_handle, buffer, size * 2, STR_ENCODING_UTF16);
}

bool TStr::utf8(char *buffer, long size) const
{
    return str_get(m_handle, buffer, size, STR_ENCODING_UTF8);
}

bool TStr::ascii(char *buffer, long size) const
{
    return str_get(m_handle, buffer, size, STR_ENCODING_ASCII);
}

bool TStr::get(void *buffer, long size, long encoding) const
{
    return str_get(m_handle, buffer, size, encoding);
}

signed char TStr::at(int index) const
{
    return str_at(m_handle, index);
}

TStr &TStr::cat(const TStr &other)
{
    str_cat(m_handle, other.m_handle);
    changed();
    return *this;
}

TStr &TStr::operator+=(const TStr &other)
{
    return cat(other);
}

TStr TStr::operator+(const TStr &other) const
{
    TStr result(*this);
    result.cat(other);
    return result;
}

TStr &TStr::push(const TStr &a, const char *separator)
{
    str_push(m_handle, a.m_handle, separator);
    changed();
    return *this;
}

TStr &TStr::unshift(const TStr &a, const char *separator)
{
    str_unshift(m_handle, a.m_handle, separator);
    changed();
    return *this;
}

namespace {

// A TStr holding the element a removal answered; the handle is released.
TStr taken(str_t *element)
{
    TStr result;
    if (element) {
        str_cpy(result, element);
        str_uninit(element);
    }
    return result;
}

} // namespace

TStr TStr::shift(const char *separators)
{
    changed();
    return taken(str_shift(m_handle, separators));
}

TStr TStr::shiftString(const char *separator)
{
    changed();
    return taken(str_shift_str(m_handle, separator));
}

TStr TStr::pop(const char *separators)
{
    changed();
    return taken(str_pop(m_handle, separators));
}

TStr TStr::popString(const char *separator)
{
    changed();
    return taken(str_pop_str(m_handle, separator));
}

const char *TStr::buffer(long size)
{
    return str_buffer(m_handle, size);
}

char *TStr::utf8_alloc() const
{
    return str_utf8_alloc(m_handle);
}

char *TStr::cstr_alloc() const
{
    return str_cstr_alloc(m_handle);
}

ushort *TStr::utf16_alloc() const
{
    return reinterpret_cast<ushort *>(str_utf16_alloc(m_handle));
}

ushort *TStr::utf16be_alloc() const
{
    return reinterpret_cast<ushort *>(str_utf16be_alloc(m_handle));
}

ushort *TStr::utf16le_alloc() const
{
    return reinterpret_cast<ushort *>(str_utf16le_alloc(m_handle));
}

long TStr::utf8_cstrn(char *buffer, long size) const
{
    return str_utf8_cstrn(m_handle, buffer, size);
}

long TStr::cstrn(char *buffer, long size) const
{
    return str_cstrn(m_handle, buffer, size);
}

long TStr::cstr(char *buffer, long *size) const
{
    return str_cstr(m_handle, buffer, size);
}

TStr::operator QString() const
{
    char *utf8 = str_utf8_alloc(m_handle);
    const QString text = QString::fromUtf8(utf8 ? utf8 : "");
    memory_free(utf8);
    return text;
}

TStr::operator const char *() const
{
    if (m_cstr) {
        quint64 word;
        std::memcpy(&word, m_cstr, sizeof word);
        if (word == kCurrent)
            return m_cstr + sizeof word;
        memory_free(m_cstr);
        m_cstr = nullptr;
    }
    long bytes = str_encoding_requires_bytes(m_handle, STR_ENCODING_UTF8);
    m_cstr = static_cast<char *>(memory_allocate(size_t(bytes) + sizeof(quint64)));
    if (!m_cstr)
        return "";
    std::memcpy(m_cstr, &kCurrent, sizeof kCurrent);
    str_cstrn(m_handle, m_cstr + sizeof(quint64), bytes);
    return m_cstr + sizeof(quint64);
}

bool TStr::operator==(const TStr &other) const
{
    return str_cmp(m_handle, other.m_handle) == 0;
}

bool TStr::operator!=(const TStr &other) const
{
    return !(*this == other);
}

long TStr::length() const
{
    return str_len(m_handle);
}

void TStr::clear()
{
    str_clear(m_handle);
    memory_free(m_cstr);
    m_cstr = nullptr;
}

const TStr &TStr::null()
{
    // built on first use, so other static objects may pass it safely
    static const TStr gNullStr;
    return gNullStr;
}
