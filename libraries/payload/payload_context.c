/*
 * Holds the in-memory side of the archive: conversion between fixed-size records and live objects,
 * the life of the context, its error and notification channel, and the queries on a loaded
 * directory. A group stays in memory as its raw record and is decoded on demand, while a file
 * becomes one compact block of nine numbers and three texts. Both are found by name through maps
 * in the context, which frees them in payload_clear. The total counts come from the info block,
 * not from the maps, so they are 0 while there is no such block.
 */
#include "payload_p.h"

#include <stdlib.h>
#include <string.h>

/* The length is bounded by the field because a text of the full 256 bytes has no terminator. */
str_t *rec_text(const unsigned char *record, int offset)
{
    const char *text = (const char *)record + offset;
    return str_from(text, (long)strnlen(text, PAYLOAD_TEXT_SIZE), STR_ENCODING_UTF8);
}

void rec_set_text(unsigned char *record, int offset, const str_t *text)
{
    /* Zeroing the whole field first keeps the tail of a longer former text out of the record. */
    memset(record + offset, 0, PAYLOAD_TEXT_SIZE);
    str_utf8_cstrn(text, (char *)record + offset, PAYLOAD_TEXT_SIZE);
}

int rec_text_is(const unsigned char *record, int offset, const char *text)
{
    const char *field = (const char *)record + offset;
    size_t n = strnlen(field, PAYLOAD_TEXT_SIZE);
    /* Comparing lengths first rules out prefixes: a field holding "ab" does not match "abc". */
    return n == strlen(text) && memcmp(field, text, n) == 0;
}

/* Maps a field's byte offset in the record to its index in number[], or -1 for a field that is not
   one of the numbers. The indexes must agree with the order of kFileNumbers, because records are
   converted through that table but single fields are accessed through this switch. */
static int file_slot(int field)
{
    switch (field) {
    case FILE_SIZE:
        return 0;
    case FILE_VERSION:
        return 1;
    case FILE_RESERVED:
        return 2;
    case FILE_OFFSET:
        return 3;
    case FILE_LENGTH:
        return 4;
    case FILE_FLAGS:
        return 5;
    case FILE_NEXT:
        return 6;
    case 568:
        return 7;
    case FILE_MODE:
        return 8;
    default:
        return -1;
    }
}

static const int kFileNumbers[9] = {FILE_SIZE, FILE_VERSION, FILE_RESERVED, FILE_OFFSET,
                                    FILE_LENGTH, FILE_FLAGS, FILE_NEXT, 568, FILE_MODE};

/* A field without a slot reads as 0, and file_set ignores it. */
int64_t file_get(const payload_file_t *file, int field)
{
    int slot = file_slot(field);
    return slot >= 0 ? file->number[slot] : 0;
}

void file_set(payload_file_t *file, int field, int64_t value)
{
    int slot = file_slot(field);
    if (slot >= 0)
        file->number[slot] = value;
}

/* Any field other than group and source answers the name, which starts the text block. The pointer
   lies inside the file's own block and ends with file_free. */
const char *file_text(const payload_file_t *file, int field)
{
    if (field == FILE_GROUP)
        return file->text + file->group_at;
    if (field == FILE_SOURCE)
        return file->text + file->source_at;
    return file->text;
}

str_t *file_str(const payload_file_t *file, int field)
{
    return str_from_utf8(file_text(file, field));
}

/* Joins three texts of at most 256 bytes each into one block. */
static payload_file_t *file_with_texts(const char *name, size_t n, const char *group, size_t g,
                                       const char *source, size_t s)
{
    /* one block: the record, then its texts */
    payload_file_t *file = malloc(sizeof *file + n + g + s + 3);
    /* The 3 extra bytes in the size are the terminators of the three texts. */
    if (!file)
        return NULL;
    memset(file, 0, sizeof *file);
    char *text = (char *)(file + 1);
    memcpy(text, name, n);
    text[n] = 0;
    memcpy(text + n + 1, group, g);
    text[n + 1 + g] = 0;
    memcpy(text + n + g + 2, source, s);
    text[n + g + 2 + s] = 0;
    file->text = text;
    /* With a name of 3 bytes and a group of 2, the group starts at 4 and the source at 7. The
       largest offset is 256 + 256 + 2 = 514, which fits an unsigned short. */
    file->group_at = (unsigned short)(n + 1);
    file->source_at = (unsigned short)(n + g + 2);
    return file;
}

/* Answers null when the block cannot be allocated; the loop below tests for that before it stores
   a number. */
payload_file_t *file_from_record(const unsigned char *record)
{
    const char *name = (const char *)record + FILE_NAME;
    const char *group = (const char *)record + FILE_GROUP;
    const char *source = (const char *)record + FILE_SOURCE;
    payload_file_t *file = file_with_texts(name, strnlen(name, PAYLOAD_TEXT_SIZE), group,
                                           strnlen(group, PAYLOAD_TEXT_SIZE), source,
                                           strnlen(source, PAYLOAD_TEXT_SIZE));
    for (int i = 0; file && i < 9; i++)
        file->number[i] = rec_get(record, kFileNumbers[i]);
    return file;
}

payload_file_t *file_copy(const payload_file_t *file)
{
    const char *source = file->text + file->source_at;
    /* The source is the last text, so its offset, length and terminator cover all three: an offset
       of 7 and a source of 4 bytes make 12. */
    size_t length = (size_t)file->source_at + strlen(source) + 1;
    payload_file_t *copy = malloc(sizeof *copy + length);
    if (!copy)
        return NULL;
    *copy = *file;
    /* The struct assignment copied a pointer into the original's block; without this line the copy
       would dangle once the original is freed. */
    copy->text = (char *)(copy + 1);
    memcpy(copy->text, file->text, length);
    return copy;
}

payload_file_t *file_new(const str_t *name, const str_t *group, const str_t *source)
{
    char n[PAYLOAD_TEXT_SIZE], g[PAYLOAD_TEXT_SIZE], s[PAYLOAD_TEXT_SIZE];
    long nl = str_utf8_cstrn(name, n, sizeof n);
    long gl = str_utf8_cstrn(group, g, sizeof g);
    long sl = str_utf8_cstrn(source, s, sizeof s);
    /* The lengths are passed on as byte counts, and file_with_texts adds the terminators itself. */
    return file_with_texts(n, (size_t)nl, g, (size_t)gl, s, (size_t)sl);
}

/* Writes no padding, so the record must have been zeroed beforehand, as file_to_record does. */
static void put_text(unsigned char *record, int offset, const char *text)
{
    size_t n = strnlen(text, PAYLOAD_TEXT_SIZE);
    memcpy(record + offset, text, n); /* a text of 256 bytes fills its field */
}

void file_to_record(const payload_file_t *file, unsigned char *record)
{
    memset(record, 0, PAYLOAD_FILE_SIZE);
    for (int i = 0; i < 9; i++)
        rec_set(record, kFileNumbers[i], file->number[i]);
    put_text(record, FILE_NAME, file_text(file, FILE_NAME));
    put_text(record, FILE_GROUP, file_text(file, FILE_GROUP));
    put_text(record, FILE_SOURCE, file_text(file, FILE_SOURCE));
}

void file_free(payload_file_t *file)
{
    if (!file)
        return;
    free(file); /* its texts with it */
}

/* Turns its arguments into the va_list that the callback takes. It does not test for a callback;
   the caller has to. */
static void deliver(payload_t *payload, unsigned long code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    payload->notify(payload->user, code, format, args);
    va_end(args);
}

void payload_notify(payload_t *payload, unsigned long code, const char *format, ...)
{
    if (!payload || !payload->notify)
        return;
    va_list args;
    va_start(args, format);
    payload->notify(payload->user, code, format, args);
    va_end(args);
}

/* A variadic function cannot pass its own "..." on to another one, so the steps of payload_notify
   are repeated here with a fixed code. */
void payload_message(payload_t *payload, const char *format, ...)
{
    if (!payload || !payload->notify)
        return;
    va_list args;
    va_start(args, format);
    payload->notify(payload->user, PAYLOAD_NOTIFY_MESSAGE, format, args);
    va_end(args);
}

/* Formats the text once, cut to PAYLOAD_ERROR_SIZE, for both the stored error and the callback. */
void payload_error(payload_t *payload, const char *format, ...)
{
    if (!payload)
        return;
    char text[PAYLOAD_ERROR_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    /* The first error is kept; later ones are often only its consequences and reach the callback
       alone. */
    if (!payload->error[0])
        memcpy(payload->error, text, sizeof text);
    /* Passed as an argument of "%s", since a percent sign in the finished text would otherwise be
       read as a format. */
    if (payload->notify)
        deliver(payload, PAYLOAD_NOTIFY_TEXT, "%s", text);
}

/* Only the outermost call clears the error: going from depth 0 to 1 empties it, from 1 to 2 keeps
   it, so a nested call cannot wipe what its caller reported. Each enter needs one payload_leave on
   every way out, or later calls would never start with an empty text. */
void payload_enter(payload_t *payload)
{
    if (payload->depth++ == 0)
        payload->error[0] = 0;
}

/* Hands the result through unchanged, so that it can stand directly in a return statement. */
int payload_leave(payload_t *payload, int result)
{
    payload->depth--;
    return result;
}

const char *payload_last_error(const payload_t *payload)
{
    return payload ? payload->error : "";
}

/* Allocates the info block on first use and can answer null. The context owns the block, and
   payload_clear frees it, so a pointer from here must not be kept across a clear. */
unsigned char *payload_info(payload_t *payload)
{
    if (!payload->info)
        payload->info = memory_allocate(PAYLOAD_INFO_SIZE);
    return payload->info;
}

payload_group_t *payload_group(const payload_t *payload, const str_t *name)
{
    return payload ? hashmap_get(payload->groups, name) : NULL;
}

payload_file_t *payload_file(const payload_t *payload, const str_t *name)
{
    return payload ? hashmap_get(payload->files, name) : NULL;
}

payload_group_t *payload_group_named(const payload_t *payload, const char *name)
{
    str_t *key = str_from_utf8(name);
    payload_group_t *group = payload_group(payload, key);
    str_uninit(key);
    return group;
}

payload_t *payload_init(const str_t *marker)
{
    /* The zeroed memory is the initial state: not loaded, no callback, no info block, no custom
       data, depth 0 and an empty error text. */
    payload_t *payload = calloc(1, sizeof(payload_t));
    if (!payload)
        return NULL;
    payload->stub = str_init();
    payload->marker = str_dup(marker);
    payload->command = str_init();
    payload->package = str_init();
    payload->search = str_from_cstr(".");
    payload->groups = hashmap_str_ptr_init(17);
    payload->files = hashmap_str_ptr_init(17);
    if (!payload->stub || !payload->marker || !payload->command || !payload->package
        || !payload->search || !payload->groups || !payload->files) {
        payload_uninit(payload);
        return NULL;
    }
    return payload;
}

/* The values are freed before each map is cleared, because the maps are the way to reach them. A
   group is a single plain block; files go through file_free. */
static void free_records(payload_t *payload)
{
    for (long i = 0; i < hashmap_count(payload->groups); i++)
        free(hashmap_value_at(payload->groups, i));
    hashmap_clear(payload->groups);
    for (long i = 0; i < hashmap_count(payload->files); i++)
        file_free(hashmap_value_at(payload->files, i));
    hashmap_clear(payload->files);
}

/* Custom data, copy buffer, callback and stored error survive this. The search path becomes empty
   and does not return to the "." of payload_init. */
void payload_clear(payload_t *payload)
{
    if (!payload)
        return;
    free_records(payload);
    str_clear(payload->stub);
    str_clear(payload->command);
    str_clear(payload->package);
    str_clear(payload->search);
    payload->flags &= ~PAYLOAD_LOADED;
    memory_free(payload->info);
    payload->info = NULL;
}

void payload_uninit(payload_t *payload)
{
    if (!payload)
        return;
    /* Has to come before the maps are released, since it walks them to free the records. */
    payload_clear(payload);
    hashmap_str_ptr_uninit(payload->groups);
    hashmap_str_ptr_uninit(payload->files);
    str_uninit(payload->stub);
    str_uninit(payload->marker);
    str_uninit(payload->command);
    str_uninit(payload->package);
    str_uninit(payload->search);
    memory_free(payload->custom);
    memory_free(payload->buffer);
    free(payload);
}

void payload_set_notification_callback(payload_t *payload, payload_notification_fn function,
                                       void *user)
{
    if (!payload)
        return;
    payload->notify = function;
    payload->user = user;
}

int payload_loaded(const payload_t *payload)
{
    return payload && (payload->flags & PAYLOAD_LOADED) != 0;
}

/* Only sets a mark, which makes it cheap to call from inside a notification. */
void payload_cancel(payload_t *payload)
{
    if (payload)
        payload->cancel = 1;
}

int64_t payload_file_count(const payload_t *payload)
{
    return payload && payload->info ? rec_get(payload->info, INFO_FILES) : 0;
}

int64_t payload_group_count(const payload_t *payload)
{
    return payload && payload->info ? rec_get(payload->info, INFO_GROUPS) : 0;
}

int64_t payload_group_file_count(const payload_t *payload, const str_t *group)
{
    if (!payload_loaded(payload))
        return 0;
    payload_group_t *g = payload_group(payload, group);
    return g ? rec_get(g->record, GROUP_FILES) : 0;
}

/* Unlike payload_group_file_count, this does not ask for a loaded payload: a file in the map is
   enough. */
int64_t payload_file_length(const payload_t *payload, const str_t *file)
{
    payload_file_t *f = payload_file(payload, file);
    return f ? file_get(f, FILE_LENGTH) : 0;
}

/* A file is looked up before a group, so it wins when both have the name. The division drops the
   remainder: 10 bytes in units of 4 give 2. */
int64_t payload_size(const payload_t *payload, const str_t *name, int64_t unit)
{
    if (!payload_loaded(payload) || unit == 0)
        return 0;
    int64_t bytes;
    payload_file_t *f;
    payload_group_t *g;
    if (str_empty(name))
        bytes = payload->info ? rec_get(payload->info, INFO_DATA) : 0;
    else if ((f = payload_file(payload, name)))
        bytes = file_get(f, FILE_LENGTH);
    else if ((g = payload_group(payload, name)))
        bytes = rec_get(g->record, GROUP_BYTES);
    else
        return 0;
    /* INT64_MIN / -1 overflows, so -1 is handled apart and that one value answers 0. */
    if (unit == -1)
        return bytes == INT64_MIN ? 0 : -bytes;
    return bytes / unit;
}

/* Takes the path apart from the front. For "a/b/c", both a and b must be groups, while c may be a
   group or a file. Each name is looked up by itself, so parent links play no part. An empty
   component ends the walk with null. */
str_t *payload_symbol_for_path(const payload_t *payload, const str_t *path)
{
    if (!payload)
        return NULL;
    str_t *rest = str_dup(path);
    str_t *component = path_shift(rest);
    str_t *symbol = NULL;
    while (component && !str_empty(component)) {
        if (str_empty(rest)) {
            if (payload_group(payload, component) || payload_file(payload, component))
                symbol = str_dup(component);
            break;
        }
        if (!payload_group(payload, component))
            break;
        /* The old component is released before the next one replaces it; the one left at the end
           is released after the loop. */
        str_uninit(component);
        component = path_shift(rest);
    }
    str_uninit(component);
    str_uninit(rest);
    return symbol;
}

/* Lends the context's own block, not a copy. The pointer ends with the next set or free of the
   custom data, or with payload_uninit. */
int64_t payload_get_custom_data(const payload_t *payload, void **data, int64_t *length)
{
    if (!payload)
        return 0;
    if (data)
        *data = payload->custom;
    if (length)
        *length = payload->custom_length;
    return payload->custom_length;
}

void payload_set_custom_data(payload_t *payload, void *data, int64_t length)
{
    if (!payload) {
        memory_free(data);
        return;
    }
    /* The old block goes first, so data must not be the block that the context already holds. */
    memory_free(payload->custom);
    payload->custom = length > 0 ? data : NULL;
    /* Pointer and length stay consistent: null data with a length of 5 is stored as length 0. */
    payload->custom_length = length > 0 && data ? length : 0;
    /* A block with no usable length is not stored, but it was handed over and must still be freed. */
    if (length <= 0)
        memory_free(data);
}

void payload_free_custom_data(payload_t *payload)
{
    if (!payload)
        return;
    memory_free(payload->custom);
    payload->custom = NULL;
    payload->custom_length = 0;
}

int payload_group_entry(const payload_t *payload, int64_t index, str_t *name,
                        str_t *directory, str_t *parent, int64_t *files, int64_t *bytes)
{
    /* An index past the end finds no value, which is how a caller's loop from 0 upwards stops. */
    payload_group_t *g = payload ? hashmap_value_at(payload->groups, (long)index) : NULL;
    if (!g)
        return PAYLOAD_NOT_FOUND;
    str_t *t;
    /* Record fields may lack a terminator, so each text passes through a temporary string that is
       released here. */
    if (name && (t = rec_text(g->record, GROUP_NAME))) {
        str_cpy(name, t);
        str_uninit(t);
    }
    if (directory && (t = rec_text(g->record, GROUP_DIRECTORY))) {
        str_cpy(directory, t);
        str_uninit(t);
    }
    if (parent && (t = rec_text(g->record, GROUP_PARENT))) {
        str_cpy(parent, t);
        str_uninit(t);
    }
    if (files)
        *files = rec_get(g->record, GROUP_FILES);
    if (bytes)
        *bytes = rec_get(g->record, GROUP_BYTES);
    return PAYLOAD_OK;
}

int payload_file_entry(const payload_t *payload, int64_t index, str_t *name, str_t *group,
                       int64_t *bytes, int64_t *mode)
{
    payload_file_t *f = payload ? hashmap_value_at(payload->files, (long)index) : NULL;
    if (!f)
        return PAYLOAD_NOT_FOUND;
    /* File texts were terminated when their block was built, so they need no temporary string as
       the group texts do. */
    if (name)
        str_utf8_set(name, file_text(f, FILE_NAME));
    if (group)
        str_utf8_set(group, file_text(f, FILE_GROUP));
    if (bytes)
        *bytes = file_get(f, FILE_LENGTH);
    if (mode)
        *mode = file_get(f, FILE_MODE);
    return PAYLOAD_OK;
}
