#ifndef PAYLOAD_H
#define PAYLOAD_H

/*
 * The payload archive: files appended to an executable (the stub), read,
 * unpacked, cleaned and packaged through an opaque context. C linkage,
 * no Qt. Strings are str_t handles of vuskutil.h; a null handle reads as
 * an empty string.
 *
 * Layout of a packaged file: stub, file data, file records (840 bytes
 * each), group records (1368 bytes each), custom data, info block (344
 * bytes). Integers are 8-byte little-endian, texts 256 bytes of UTF-8.
 */

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

#include "vuskutil.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The marker this system writes into and expects in the info block. */
#define PAYLOAD_MARKER "pAyLodE"

/* Result codes */
enum {
    PAYLOAD_OK = 0,
    PAYLOAD_NOT_FOUND = 1001,   /* no file or group of that name */
    PAYLOAD_NO_PAYLOAD = 1004,  /* info block missing, unreadable or damaged */
    PAYLOAD_EXISTS = 1005,      /* a group or file of that name exists */
    PAYLOAD_ERROR = 1006,       /* open, read, seek, allocate or write failed */
    PAYLOAD_NOT_LOADED = 1007,  /* no payload loaded */
    PAYLOAD_CANCELLED = 1009
};

/* Notification codes */
enum {
    PAYLOAD_NOTIFY_TEXT = 0,      /* diagnostic line or error text */
    PAYLOAD_NOTIFY_MESSAGE = 101, /* message of the unpacker */
    PAYLOAD_NOTIFY_BEGIN = 201,   /* an unpack starts: total bytes */
    PAYLOAD_NOTIFY_CHUNK = 202,   /* a chunk was written: its bytes */
    PAYLOAD_NOTIFY_FILE = 203,    /* one file starts: its name */
    PAYLOAD_NOTIFY_END = 204      /* an unpack ends: the same total */
};

/* Record sizes */
enum { PAYLOAD_INFO_SIZE = 344, PAYLOAD_GROUP_SIZE = 1368, PAYLOAD_FILE_SIZE = 840 };

/* Flag of a file or group whose file or directory an unpack created; set
 * in memory only, never written or read. */
#define PAYLOAD_FLAG_CREATED 0x2

typedef struct payload_s payload_t;

/*
 * Called with the user pointer, a notification code and a printf format
 * with its arguments. Texts taken from an archive always come as "%s"
 * arguments. The function may call payload_cancel on the context.
 */
typedef void (*payload_notification_fn)(void *user, unsigned long code, const char *format,
                                        va_list args);

/* Chunk function of a copy: the bytes read, before they are written. */
typedef void (*payload_chunk_fn)(void *buffer, int64_t bytes, void *user);

/* Context */

/* New context with a copy of marker (at most 8 bytes are used). */
payload_t *payload_init(const str_t *marker);
void payload_uninit(payload_t *payload);
/* Frees every record, empties every string except the marker, clears
 * the loaded state and frees the info block. */
void payload_clear(payload_t *payload);
void payload_set_notification_callback(payload_t *payload, payload_notification_fn function,
                                       void *user);
int payload_loaded(const payload_t *payload);
void payload_cancel(payload_t *payload);
/*
 * The first error text reported by the last call that answers a result
 * code; empty when it reported none. Valid until the next such call.
 */
const char *payload_last_error(const payload_t *payload);

/* Reading */

int payload_load(payload_t *payload, const str_t *path);
int payload_load_handle(payload_t *payload, FILE *stream);
/*
 * The result of payload_load(payload, path) where from holds the
 * directory loaded from that same, unchanged file, taken from from's
 * memory instead of the file. A context with a notification function
 * is loaded from the file, so that it is told what a load tells.
 */
int payload_load_copy(payload_t *payload, const payload_t *from, const str_t *path);
int64_t payload_file_count(const payload_t *payload);
int64_t payload_group_count(const payload_t *payload);
int64_t payload_group_file_count(const payload_t *payload, const str_t *group);
int64_t payload_file_length(const payload_t *payload, const str_t *file);
/* Bytes / unit: empty name = all file data, else a file, else a group;
 * 0 when not loaded, unknown or unit is 0. */
int64_t payload_size(const payload_t *payload, const str_t *name, int64_t unit);
/* New string with the symbol (last component) of a "group/.../name"
 * path, or null when the path names nothing. */
str_t *payload_symbol_for_path(const payload_t *payload, const str_t *path);
int64_t payload_get_custom_data(const payload_t *payload, void **data, int64_t *length);
/* Takes ownership of data (from memory_allocate), also on failure. */
void payload_set_custom_data(payload_t *payload, void *data, int64_t length);
void payload_free_custom_data(payload_t *payload);
/* A null buffer answers the file's length; else the bytes read (at most
 * size); 0 for an unknown name or a read failure. */
int64_t payload_file_data(payload_t *payload, const str_t *file, void *buffer, int64_t size);

/*
 * Walk the groups or files in map order. Answer 0 and fill the outputs
 * that are not null, or 1001 past the end. The strings must exist.
 */
int payload_group_entry(const payload_t *payload, int64_t index, str_t *name,
                        str_t *directory, str_t *parent, int64_t *files, int64_t *bytes);
int payload_file_entry(const payload_t *payload, int64_t index, str_t *name, str_t *group,
                       int64_t *bytes, int64_t *mode);

/* Unpacking and cleaning. The _handle forms read the file data from the
 * stream given; the others (and a null stream) open the package path. */

int payload_unpack(payload_t *payload, const str_t *name, const str_t *target);
int payload_unpack_handle(payload_t *payload, const str_t *name, const str_t *target,
                          FILE *stream);
int payload_unpack_group(payload_t *payload, const str_t *group, const str_t *target);
int payload_unpack_group_handle(payload_t *payload, const str_t *group, const str_t *target,
                                FILE *stream);
int payload_unpack_file(payload_t *payload, const str_t *file, const str_t *target);
int payload_unpack_file_handle(payload_t *payload, const str_t *file, const str_t *target,
                               FILE *stream);
/* The path unpacking writes a file to below target, built from the
 * directory alone: 0 with the path, 1001 for an unknown file name, 1006
 * for a group or name the unpacker refuses, 1007 when nothing is loaded. */
int payload_output_path(payload_t *payload, const str_t *file, const str_t *target, str_t *path);
/* Cleaning removes what an unpack with this context created: 0, or 1006
 * when a removal failed (a folder that still holds anything stays, and
 * one that is gone already is no failure). */
int payload_clean(payload_t *payload, const str_t *name, const str_t *target);
int payload_clean_group(payload_t *payload, const str_t *group, const str_t *target);

/* Copies length bytes (0: to the end of input); answers the bytes copied,
 * 0 after an error. */
int64_t payload_copy_file(FILE *input, FILE *output, int64_t length);
int64_t payload_fread_huge(void *buffer, int64_t size, int64_t count, FILE *stream);
int64_t payload_fwrite_huge(const void *buffer, int64_t size, int64_t count, FILE *stream);

/* Packaging */

void payload_set_stub_file(payload_t *payload, const str_t *path);
/* ':'-separated directories; "." at creation. */
void payload_set_search_path(payload_t *payload, const str_t *paths);
void payload_set_command(payload_t *payload, const str_t *group, const str_t *command);
int payload_add_group(payload_t *payload, const str_t *name, const str_t *directory,
                      const str_t *parent, int mode, long flags);
int payload_add_file(payload_t *payload, const str_t *name, const str_t *source,
                     const str_t *group, long flags);
/* 0 with the found path in found, 1001 when not found. */
int payload_find_file(const str_t *name, const str_t *search_path, str_t *found);
int payload_package(payload_t *payload, const str_t *output);
int payload_update_custom_data(payload_t *payload, const str_t *path);
int payload_update_custom_data_handle(payload_t *payload, FILE *stream);
/* The chunk functions of the two copies of payload_package; patch is the
 * run's patch record. */
void payload_package_search_callback(void *chunk, int64_t bytes, void *patch);
void payload_package_replace_callback(void *chunk, int64_t bytes, void *patch);

/* The running program's internal-offset marker: "__iNtErNaLoFfSeT:" then
 * 8 offset bytes, which packaging patches with the info block's offset. */
extern const char *const pszInternalOffset;

#ifdef __cplusplus
}
#endif

#endif /* PAYLOAD_H */
