#include "vuskutil.h"

#include <stdlib.h>
#include <string.h>

/* Canonical form: UTF-8 bytes, always followed by a NUL when allocated. */
struct str_s {
    char *data;
    long bytes;
    long chars;
    long capacity;
};

#define REPLACEMENT 0xFFFDu

static int reserve(str_t *s, long bytes)
{
    if (bytes < s->capacity)
        return 1;
    long capacity = s->capacity ? s->capacity : 16;
    while (capacity <= bytes) {
        if (capacity > (long)(SIZE_MAX / 4))
            return 0;
        capacity *= 2;
    }
    char *data = realloc(s->data, (size_t)capacity);
    if (!data)
        return 0;
    s->data = data;
    s->capacity = capacity;
    return 1;
}

static int utf8_width(uint32_t cp)
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

static int append_cp(str_t *s, uint32_t cp)
{
    int n = utf8_width(cp);
    if (!reserve(s, s->bytes + n))
        return 0;
    unsigned char *p = (unsigned char *)s->data + s->bytes;
    switch (n) {
    case 1:
        p[0] = (unsigned char)cp;
        break;
    case 2:
        p[0] = (unsigned char)(0xC0 | (cp >> 6));
        p[1] = (unsigned char)(0x80 | (cp & 0x3F));
        break;
    case 3:
        p[0] = (unsigned char)(0xE0 | (cp >> 12));
        p[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        p[2] = (unsigned char)(0x80 | (cp & 0x3F));
        break;
    default:
        p[0] = (unsigned char)(0xF0 | (cp >> 18));
        p[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
        p[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        p[3] = (unsigned char)(0x80 | (cp & 0x3F));
        break;
    }
    s->bytes += n;
    s->data[s->bytes] = 0;
    s->chars++;
    return 1;
}

/* Decodes one UTF-8 sequence at p (n bytes left); stores its length. */
static uint32_t decode_utf8(const unsigned char *p, long n, long *used, int *valid)
{
    unsigned char c = p[0];
    *used = 1;
    if (c < 0x80)
        return c;
    int len;
    uint32_t cp, min;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        *valid = 0;
        return REPLACEMENT;
    }
    if (n < len) {
        *valid = 0;
        return REPLACEMENT;
    }
    for (int i = 1; i < len; i++) {
        if ((p[i] & 0xC0) != 0x80) {
            *valid = 0;
            return REPLACEMENT;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *valid = 0;
        return REPLACEMENT;
    }
    *used = len;
    return cp;
}

static uint16_t read16(const unsigned char *p, long encoding)
{
    if (encoding == STR_ENCODING_UTF16BE)
        return (uint16_t)((p[0] << 8) | p[1]);
    if (encoding == STR_ENCODING_UTF16LE)
        return (uint16_t)(p[0] | (p[1] << 8));
    uint16_t u;
    memcpy(&u, p, 2);
    return u;
}

static void write16(unsigned char *p, uint16_t u, long encoding)
{
    if (encoding == STR_ENCODING_UTF16BE) {
        p[0] = (unsigned char)(u >> 8);
        p[1] = (unsigned char)u;
    } else if (encoding == STR_ENCODING_UTF16LE) {
        p[0] = (unsigned char)u;
        p[1] = (unsigned char)(u >> 8);
    } else {
        memcpy(p, &u, 2);
    }
}

/* Decodes bytes of an encoding into s (emptied first). */
static int decode_into(str_t *s, const void *bytes, long count, long encoding)
{
    const unsigned char *p = bytes;
    int valid = 1;
    s->bytes = 0;
    s->chars = 0;
    if (s->data)
        s->data[0] = 0;
    if (count < 0 || (count > 0 && !p))
        return 0;
    switch (encoding) {
    case STR_ENCODING_ASCII:
        for (long i = 0; i < count; i++) {
            uint32_t cp = p[i];
            if (cp > 0x7F) {
                cp = REPLACEMENT;
                valid = 0;
            }
            if (!append_cp(s, cp))
                return 0;
        }
        break;
    case STR_ENCODING_UTF8: {
        /* a leading run of ASCII, such as a whole path, in one copy */
        long i = 0;
        while (i < count && p[i] < 0x80)
            i++;
        if (i > 0) {
            if (!reserve(s, i))
                return 0;
            memmove(s->data, p, (size_t)i);
            s->data[i] = 0;
            s->bytes = i;
            s->chars = i;
        }
        while (i < count) {
            long used;
            uint32_t cp = decode_utf8(p + i, count - i, &used, &valid);
            if (!append_cp(s, cp))
                return 0;
            i += used;
        }
        break;
    }
    case STR_ENCODING_UTF16:
    case STR_ENCODING_UTF16BE:
    case STR_ENCODING_UTF16LE:
        if (count % 2)
            valid = 0;
        for (long i = 0; i + 1 < count; i += 2) {
            uint32_t cp = read16(p + i, encoding);
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < count) {
                uint32_t low = read16(p + i + 2, encoding);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = REPLACEMENT;
                valid = 0;
            }
            if (!append_cp(s, cp))
                return 0;
        }
        break;
    case STR_ENCODING_UTF32:
        if (count % 4)
            valid = 0;
        for (long i = 0; i + 3 < count; i += 4) {
            uint32_t cp;
            memcpy(&cp, p + i, 4);
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                cp = REPLACEMENT;
                valid = 0;
            }
            if (!append_cp(s, cp))
                return 0;
        }
        break;
    default:
        return 0;
    }
    return valid;
}

static const char *bytes_of(const str_t *s)
{
    return s && s->data ? s->data : "";
}

static long length_of(const str_t *s)
{
    return s ? s->bytes : 0;
}

/* Replaces the text of s with n UTF-8 bytes that are known to be valid. */
static int assign_valid(str_t *s, const char *bytes, long n, long chars)
{
    if (!reserve(s, n))
        return 0;
    memmove(s->data, bytes, (size_t)n);
    s->data[n] = 0;
    s->bytes = n;
    s->chars = chars;
    return 1;
}

static long count_chars(const char *p, long n)
{
    long chars = 0;
    for (long i = 0; i < n; i++)
        if (((unsigned char)p[i] & 0xC0) != 0x80)
            chars++;
    return chars;
}

str_t *str_init(void)
{
    return calloc(1, sizeof(str_t));
}

str_t *str_from(const void *bytes, long count, long encoding)
{
    str_t *s = str_init();
    if (s)
        decode_into(s, bytes, count, encoding); /* malformed input is kept as U+FFFD */
    return s;
}

str_t *str_from_cstr(const char *text)
{
    return str_from(text, text ? (long)strlen(text) : 0, STR_ENCODING_UTF8);
}

str_t *str_from_utf8(const char *text)
{
    return str_from_cstr(text);
}

str_t *str_dup(const str_t *s)
{
    str_t *d = str_init();
    if (d && s && !assign_valid(d, bytes_of(s), s->bytes, s->chars)) {
        str_uninit(d);
        return NULL;
    }
    return d;
}

void str_uninit(str_t *s)
{
    if (!s)
        return;
    free(s->data);
    free(s);
}

int str_set(str_t *s, const void *bytes, long count, long encoding)
{
    if (!s)
        return 0;
    return decode_into(s, bytes, count, encoding);
}

int str_ascii_set(str_t *s, const char *text)
{
    return str_set(s, text, text ? (long)strlen(text) : 0, STR_ENCODING_ASCII);
}

int str_utf8_set(str_t *s, const char *text)
{
    return str_set(s, text, text ? (long)strlen(text) : 0, STR_ENCODING_UTF8);
}

void str_clear(str_t *s)
{
    if (!s)
        return;
    s->bytes = 0;
    s->chars = 0;
    if (s->data)
        s->data[0] = 0;
}

int str_empty(const str_t *s)
{
    return length_of(s) == 0;
}

long str_len(const str_t *s)
{
    return s ? s->chars : 0;
}

int str_cmp(const str_t *a, const str_t *b)
{
    long na = length_of(a), nb = length_of(b);
    long n = na < nb ? na : nb;
    int c = n ? memcmp(bytes_of(a), bytes_of(b), (size_t)n) : 0;
    if (c)
        return c < 0 ? -1 : 1;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

str_t *str_cpy(str_t *dst, const str_t *src)
{
    if (!dst || dst == src)
        return dst;
    if (!assign_valid(dst, bytes_of(src), length_of(src), str_len(src)))
        return NULL;
    return dst;
}

static int append_bytes(str_t *s, const char *bytes, long n, long chars)
{
    if (!reserve(s, s->bytes + n))
        return 0;
    memmove(s->data + s->bytes, bytes, (size_t)n);
    s->bytes += n;
    s->data[s->bytes] = 0;
    s->chars += chars;
    return 1;
}

str_t *str_cat(str_t *s, const str_t *t)
{
    if (!s)
        return NULL;
    long n = length_of(t), chars = str_len(t);
    if (n == 0)
        return s;
    if (s == t) {
        /* appending to itself: the source moves when the buffer grows */
        if (!reserve(s, 2 * n))
            return NULL;
        return append_bytes(s, s->data, n, chars) ? s : NULL;
    }
    return append_bytes(s, bytes_of(t), n, chars) ? s : NULL;
}

/* Validated UTF-8 form of a C separator text, for joining. */
static str_t *separator_of(const char *separator)
{
    return str_from_cstr(separator ? separator : "");
}

str_t *str_push(str_t *s, const str_t *t, const char *separator)
{
    if (!s)
        return NULL;
    if (s->bytes == 0)
        return str_cpy(s, t);
    str_t *sep = separator_of(separator);
    str_t *copy = str_dup(t); /* t may be s */
    str_t *result = sep && copy && str_cat(s, sep) && str_cat(s, copy) ? s : NULL;
    str_uninit(sep);
    str_uninit(copy);
    return result;
}

str_t *str_unshift(str_t *s, const str_t *t, const char *separator)
{
    if (!s)
        return NULL;
    if (s->bytes == 0)
        return str_cpy(s, t);
    str_t *joined = str_dup(t);
    str_t *sep = separator_of(separator);
    str_t *result = NULL;
    if (joined && sep && str_cat(joined, sep) && str_cat(joined, s) && str_cpy(s, joined))
        result = s;
    str_uninit(joined);
    str_uninit(sep);
    return result;
}

/* Splits s at byte range [at, at + width): answers the part before or
 * after, leaving the other part in s. */
static str_t *split_off(str_t *s, long at, long width, int first)
{
    str_t *part;
    if (first) {
        part = str_init();
        if (!part || !assign_valid(part, s->data, at, count_chars(s->data, at))) {
            str_uninit(part);
            return NULL;
        }
        long rest = s->bytes - at - width;
        if (rest < 0)
            rest = 0;
        assign_valid(s, s->data + at + width, rest, count_chars(s->data + at + width, rest));
    } else {
        long start = at + width;
        long n = s->bytes - start;
        part = str_init();
        if (!part || !assign_valid(part, s->data + start, n, count_chars(s->data + start, n))) {
            str_uninit(part);
            return NULL;
        }
        s->bytes = at;
        s->data[at] = 0;
        s->chars = count_chars(s->data, at);
    }
    return part;
}

static int is_one_of(unsigned char c, const char *set)
{
    return set && c && strchr(set, c) != NULL;
}

str_t *str_shift(str_t *s, const char *separators)
{
    if (!s || s->bytes == 0)
        return NULL;
    for (long i = 0; i < s->bytes; i++)
        if (is_one_of((unsigned char)s->data[i], separators))
            return split_off(s, i, 1, 1);
    return split_off(s, s->bytes, 0, 1);
}

str_t *str_shift_str(str_t *s, const char *separator)
{
    if (!s || s->bytes == 0)
        return NULL;
    long width = separator ? (long)strlen(separator) : 0;
    if (width > 0) {
        char *hit = memmem(s->data, (size_t)s->bytes, separator, (size_t)width);
        if (hit)
            return split_off(s, hit - s->data, width, 1);
    }
    return split_off(s, s->bytes, 0, 1);
}

str_t *str_pop(str_t *s, const char *separators)
{
    if (!s || s->bytes == 0)
        return NULL;
    for (long i = s->bytes - 1; i >= 0; i--)
        if (is_one_of((unsigned char)s->data[i], separators))
            return split_off(s, i, 1, 0);
    return split_off(s, 0, 0, 0);
}

str_t *str_pop_str(str_t *s, const char *separator)
{
    if (!s || s->bytes == 0)
        return NULL;
    long width = separator ? (long)strlen(separator) : 0;
    if (width > 0 && width <= s->bytes) {
        for (long i = s->bytes - width; i >= 0; i--)
            if (memcmp(s->data + i, separator, (size_t)width) == 0)
                return split_off(s, i, width, 0);
    }
    return split_off(s, 0, 0, 0);
}

/* Walks the code points of s. */
static uint32_t next_cp(const str_t *s, long *i)
{
    long used;
    int valid = 1;
    uint32_t cp = decode_utf8((const unsigned char *)s->data + *i, s->bytes - *i, &used, &valid);
    *i += used;
    return cp;
}

signed char str_at(const str_t *s, long index)
{
    if (!s || index < 0 || index >= s->chars)
        return 0;
    long i = 0;
    uint32_t cp = 0;
    for (long n = 0; n <= index; n++)
        cp = next_cp(s, &i);
    return cp <= 0xFF ? (signed char)(unsigned char)cp : 0;
}

long str_encoding_requires_bytes(const str_t *s, long encoding)
{
    long n = 0;
    long i = 0;
    switch (encoding) {
    case STR_ENCODING_ASCII:
        while (s && i < s->bytes)
            if (next_cp(s, &i) > 0x7F)
                return -1;
        return length_of(s) + 1;
    case STR_ENCODING_UTF8:
        return length_of(s) + 1;
    case STR_ENCODING_UTF16:
    case STR_ENCODING_UTF16BE:
    case STR_ENCODING_UTF16LE:
        while (s && i < s->bytes)
            n += next_cp(s, &i) >= 0x10000 ? 4 : 2;
        return n + 2;
    case STR_ENCODING_UTF32:
        return str_len(s) * 4 + 4;
    default:
        return -1;
    }
}

int str_get(const str_t *s, void *buffer, long size, long encoding)
{
    long need = str_encoding_requires_bytes(s, encoding);
    if (need < 0 || !buffer || size < need)
        return 0;
    unsigned char *out = buffer;
    long i = 0;
    switch (encoding) {
    case STR_ENCODING_ASCII:
    case STR_ENCODING_UTF8:
        memcpy(out, bytes_of(s), (size_t)length_of(s));
        out[length_of(s)] = 0;
        return 1;
    case STR_ENCODING_UTF16:
    case STR_ENCODING_UTF16BE:
    case STR_ENCODING_UTF16LE:
        while (s && i < s->bytes) {
            uint32_t cp = next_cp(s, &i);
            if (cp >= 0x10000) {
                cp -= 0x10000;
                write16(out, (uint16_t)(0xD800 + (cp >> 10)), encoding);
                write16(out + 2, (uint16_t)(0xDC00 + (cp & 0x3FF)), encoding);
                out += 4;
            } else {
                write16(out, (uint16_t)cp, encoding);
                out += 2;
            }
        }
        write16(out, 0, encoding);
        return 1;
    case STR_ENCODING_UTF32:
        while (s && i < s->bytes) {
            uint32_t cp = next_cp(s, &i);
            memcpy(out, &cp, 4);
            out += 4;
        }
        memset(out, 0, 4);
        return 1;
    default:
        return 0;
    }
}

const char *str_buffer(str_t *s, long size)
{
    if (!s)
        return NULL;
    long want = size > s->bytes ? size : s->bytes;
    if (!reserve(s, want))
        return NULL;
    s->data[s->bytes] = 0;
    return s->data;
}

long str_utf8_cstrn(const str_t *s, char *buffer, long size)
{
    if (!buffer || size <= 0)
        return 0;
    long n = length_of(s);
    if (n > size - 1) {
        n = size - 1;
        /* back off to the start of a character */
        while (n > 0 && ((unsigned char)bytes_of(s)[n] & 0xC0) == 0x80)
            n--;
    }
    memcpy(buffer, bytes_of(s), (size_t)n);
    buffer[n] = 0;
    return n;
}

long str_cstrn(const str_t *s, char *buffer, long size)
{
    return str_utf8_cstrn(s, buffer, size);
}

long str_cstr(const str_t *s, char *buffer, long *size)
{
    if (!size)
        return 0;
    long copied = str_utf8_cstrn(s, buffer, *size);
    *size = length_of(s) + 1;
    return copied;
}

static void *alloc_encoded(const str_t *s, long encoding)
{
    long need = str_encoding_requires_bytes(s, encoding);
    if (need < 0)
        return NULL;
    void *buffer = memory_allocate((size_t)need);
    if (buffer && !str_get(s, buffer, need, encoding)) {
        memory_free(buffer);
        return NULL;
    }
    return buffer;
}

char *str_cstr_alloc(const str_t *s)
{
    return alloc_encoded(s, STR_ENCODING_UTF8);
}

char *str_utf8_alloc(const str_t *s)
{
    return alloc_encoded(s, STR_ENCODING_UTF8);
}

uint16_t *str_utf16_alloc(const str_t *s)
{
    return alloc_encoded(s, STR_ENCODING_UTF16);
}

uint16_t *str_utf16be_alloc(const str_t *s)
{
    return alloc_encoded(s, STR_ENCODING_UTF16BE);
}

uint16_t *str_utf16le_alloc(const str_t *s)
{
    return alloc_encoded(s, STR_ENCODING_UTF16LE);
}
