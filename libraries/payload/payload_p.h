#ifndef PAYLOAD_P_H
#define PAYLOAD_P_H

/* Internals of the payload archive shared by its sources. */

#include "payload.h"

#include <stdint.h>
#include <string.h>

/* Info block fields */
enum {
    INFO_MARKER = 0,
    INFO_SIZE = 8,
    INFO_VERSION = 16,
    INFO_RESERVED = 24,
    INFO_FILES = 32,
    INFO_GROUPS = 40,
    INFO_DIRECTORY = 48,
    INFO_DATA = 56,
    INFO_GROUP_OFFSET = 64,
    INFO_CUSTOM_OFFSET = 72,
    INFO_CUSTOM_LENGTH = 80
};

/* Group record fields */
enum {
    GROUP_SIZE = 0,
    GROUP_VERSION = 8,
    GROUP_RESERVED = 16,
    GROUP_NAME = 24,
    GROUP_COMMAND = 536,
    GROUP_FIRST_FILE = 792,
    GROUP_NEXT = 800,
    GROUP_FILES = 808,
    GROUP_FLAGS = 816,
    GROUP_BYTES = 824,
    GROUP_DIRECTORY = 840,
    GROUP_PARENT = 1096,
    GROUP_MODE = 1352
};

/* File record fields */
enum {
    FILE_SIZE = 0,
    FILE_VERSION = 8,
    FILE_RESERVED = 16,
    FILE_NAME = 24,
    FILE_GROUP = 280,
    FILE_OFFSET = 536,
    FILE_LENGTH = 544,
    FILE_FLAGS = 552,
    FILE_NEXT = 560,
    FILE_MODE = 576,
    FILE_SOURCE = 584
};

enum { PAYLOAD_TEXT_SIZE = 256, PAYLOAD_MARKER_SIZE = 8 };

/* Default mode of a group directory: regular-file type bit and 0755. */
#define PAYLOAD_DEFAULT_GROUP_MODE 0x81ED

#define PAYLOAD_COPY_BUFFER_SIZE (16 * 1024 * 1024)
#define PAYLOAD_ERROR_SIZE 1024

typedef struct payload_group_s {
    unsigned char record[PAYLOAD_GROUP_SIZE];
    /* trailing components of this group's directory that an unpack
     * created (in memory only) */
    int created;
    /* the group's file chained last while packaging */
    struct payload_file_s *latest;
} payload_group_t;

/*
 * A file record held compactly: its number fields and its three texts.
 * An archive of many small files keeps its directory small this way;
 * file_to_record gives back the 840 bytes of the format.
 */
typedef struct payload_file_s {
    int64_t number[9]; /* fields 0, 8, 16, 536, 544, 552, 560, 568, 576 */
    char *text;        /* name, group and source, each NUL-terminated, in the
                        * same block after the record */
    unsigned short group_at, source_at;
} payload_file_t;

int64_t file_get(const payload_file_t *file, int field);
void file_set(payload_file_t *file, int field, int64_t value);
/* The text of FILE_NAME, FILE_GROUP or FILE_SOURCE. */
const char *file_text(const payload_file_t *file, int field);
/* New string of that text. */
str_t *file_str(const payload_file_t *file, int field);
/* From the 840 bytes of a record, texts read no further than their field. */
payload_file_t *file_from_record(const unsigned char *record);
payload_file_t *file_new(const str_t *name, const str_t *group, const str_t *source);
payload_file_t *file_copy(const payload_file_t *file);
void file_to_record(const payload_file_t *file, unsigned char *record);
void file_free(payload_file_t *file);

struct payload_s {
    str_t *stub;
    str_t *marker;
    str_t *command;
    str_t *package;
    str_t *search;
    unsigned char *info; /* PAYLOAD_INFO_SIZE bytes once needed */
    hashmap_t *groups;   /* name -> payload_group_t */
    hashmap_t *files;    /* name -> payload_file_t */
    int flags;           /* PAYLOAD_LOADED */
    payload_notification_fn notify;
    void *user;
    int64_t custom_length;
    void *custom;
    void *buffer;
    int64_t buffer_size;
    int cancel;
    int depth;
    char error[PAYLOAD_ERROR_SIZE];
};

#define PAYLOAD_LOADED 0x1

/* Little-endian 8-byte fields */
static inline int64_t rec_get(const unsigned char *record, int offset)
{
    uint64_t v = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(&v, record + offset, sizeof v); /* one load */
#else
    for (int i = 7; i >= 0; i--)
        v = (v << 8) | record[offset + i];
#endif
    return (int64_t)v;
}

static inline void rec_set(unsigned char *record, int offset, int64_t value)
{
    uint64_t v = (uint64_t)value;
    for (int i = 0; i < 8; i++) {
        record[offset + i] = (unsigned char)(v & 0xFF);
        v >>= 8;
    }
}

/* New string of a 256-byte text field, read no further than the field. */
str_t *rec_text(const unsigned char *record, int offset);
/* Fills a 256-byte text field: UTF-8, cut to 255 bytes, NUL-padded. */
void rec_set_text(unsigned char *record, int offset, const str_t *text);
/* Whether a text field holds exactly the given C text. */
int rec_text_is(const unsigned char *record, int offset, const char *text);

/* Notifications. Errors are formatted into PAYLOAD_ERROR_SIZE bytes and
 * handed on as "%s"; the first one of a call is kept for
 * payload_last_error. */
void payload_notify(payload_t *payload, unsigned long code, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void payload_error(payload_t *payload, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void payload_message(payload_t *payload, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

/* Brackets of a call that answers a result code: the outermost one
 * resets the kept error. */
void payload_enter(payload_t *payload);
int payload_leave(payload_t *payload, int result);

/* Ensures the info block exists; null when memory runs out. */
unsigned char *payload_info(payload_t *payload);

payload_group_t *payload_group(const payload_t *payload, const str_t *name);
payload_file_t *payload_file(const payload_t *payload, const str_t *name);
/* Same with a C-string name. */
payload_group_t *payload_group_named(const payload_t *payload, const char *name);

/* Bytes of the input held in the front of the copy buffer from one read,
 * for the small files that follow each other there. */
typedef struct payload_window_s {
    int64_t start;
    int64_t length;
} payload_window_t;

/* A copy of at most this many bytes is served from the window. */
#define PAYLOAD_WINDOW_FILE (64 * 1024)
/* The window's size: small enough to stay in the processor's cache. */
#define PAYLOAD_WINDOW_SIZE (256 * 1024)

/* Where a copy reads: a descriptor, or a stream that has none; with a
 * window, the small copies of one run read through it. */
typedef struct payload_input_s {
    int fd;
    FILE *stream;
    payload_window_t *window;
} payload_input_t;

/* Reads up to n bytes of input at offset; answers the bytes read (fewer
 * only at the end), -1 on error. */
int64_t payload_read_at(payload_input_t input, void *buffer, int64_t n, int64_t offset);

/* The context's copy buffer, allocated on first use (16 MiB, halved after
 * each failure); with a null payload a buffer of one copy, which the
 * caller frees. Notifies which one it is; null after an error. */
void *payload_copy_buffer(payload_t *payload, int64_t *size);

/*
 * Copies length bytes (-1: to the end) from input at input_offset to the
 * current position of output, chunk by chunk through the copy buffer of
 * payload (or a buffer of this copy when payload is null). With a chunk
 * function or a stream every chunk passes through memory; a copy of at
 * most PAYLOAD_WINDOW_FILE bytes with a window comes from the window;
 * otherwise a chunk may be moved in the kernel. Checks the cancel flag before each
 * chunk and notifies 202 after it. Answers the bytes copied; *failed is
 * set when an error was reported.
 */
int64_t payload_copy_range(payload_t *payload, payload_input_t input, int64_t input_offset,
                           int output, int64_t length, payload_chunk_fn chunk, void *user,
                           int *failed);

static inline payload_input_t payload_input_fd(int fd)
{
    payload_input_t input = {fd, NULL, NULL};
    return input;
}

/* The running program's marker bytes, read so the compiler cannot fold
 * them: up to n bytes into out. */
void payload_read_internal_marker(unsigned char *out, int n);

#endif /* PAYLOAD_P_H */
