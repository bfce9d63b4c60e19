#include "payload_p.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { MARKER_LENGTH = 18 };

/* Shared by the two chunk functions of one packaging run. */
typedef struct patch_s {
    unsigned char marker[MARKER_LENGTH];
    int fallback[MARKER_LENGTH]; /* longest proper border of each prefix */
    int matched;
    enum { PATCH_SEARCHING, PATCH_FOUND, PATCH_PARTLY_WRITTEN, PATCH_DONE } state;
    int64_t position;
    unsigned char replacement[8];
    int remaining;
} patch_t;

static void patch_init(patch_t *patch)
{
    memset(patch, 0, sizeof *patch);
    /* the running program's marker text up to its ':' and the digit an
     * unpatched copy carries after it */
    payload_read_internal_marker(patch->marker, MARKER_LENGTH - 1);
    patch->marker[MARKER_LENGTH - 1] = '0';
    patch->fallback[0] = 0;
    for (int i = 1, k = 0; i < MARKER_LENGTH; i++) {
        while (k > 0 && patch->marker[i] != patch->marker[k])
            k = patch->fallback[k - 1];
        if (patch->marker[i] == patch->marker[k])
            k++;
        patch->fallback[i] = k;
    }
    patch->state = PATCH_SEARCHING;
}

void payload_package_search_callback(void *chunk, int64_t bytes, void *user)
{
    patch_t *patch = user;
    if (!patch || patch->state != PATCH_SEARCHING)
        return;
    const unsigned char *p = chunk;
    for (int64_t i = 0; i < bytes; i++) {
        /* a mismatch falls back to the longest border, so a marker right
         * after a partial match (such as "___iNt...") is still found */
        while (patch->matched > 0 && p[i] != patch->marker[patch->matched])
            patch->matched = patch->fallback[patch->matched - 1];
        if (p[i] == patch->marker[patch->matched])
            patch->matched++;
        if (patch->matched == MARKER_LENGTH) {
            patch->position += i;
            patch->state = PATCH_FOUND;
            /* the place in the file, as the line of the patch says it */
            fprintf(stdout, "Found replacement : %lld\n", (long long)patch->position);
            fflush(stdout);
            return;
        }
    }
    patch->position += bytes;
}

void payload_package_replace_callback(void *chunk, int64_t bytes, void *user)
{
    patch_t *patch = user;
    if (!patch)
        return;
    unsigned char *p = chunk;
    if (patch->state == PATCH_PARTLY_WRITTEN) {
        int n = patch->remaining < bytes ? patch->remaining : (int)bytes;
        memcpy(p, patch->replacement + 8 - patch->remaining, (size_t)n);
        fprintf(stdout, "Replacement at %ld %ld\n", 0L, (long)n);
        fflush(stdout);
        patch->remaining -= n;
        if (patch->remaining == 0)
            patch->state = PATCH_DONE;
        return;
    }
    if (patch->state != PATCH_FOUND)
        return;
    if (patch->position >= bytes) {
        patch->position -= bytes;
        return;
    }
    int64_t fit = bytes - patch->position;
    if (fit >= 8) {
        memcpy(p + patch->position, patch->replacement, 8);
        fprintf(stdout, "Replacement at %ld %ld\n", (long)patch->position, 8L);
        patch->state = PATCH_DONE;
    } else {
        memcpy(p + patch->position, patch->replacement, (size_t)fit);
        fprintf(stdout, "Starting replacement at %lld %lld\n", (long long)patch->position,
                (long long)fit);
        patch->remaining = 8 - (int)fit;
        patch->state = PATCH_PARTLY_WRITTEN;
    }
    fflush(stdout);
}

void payload_set_stub_file(payload_t *payload, const str_t *path)
{
    if (payload)
        str_cpy(payload->stub, path);
}

void payload_set_search_path(payload_t *payload, const str_t *paths)
{
    if (payload)
        str_cpy(payload->search, paths);
}

void payload_set_command(payload_t *payload, const str_t *group, const str_t *command)
{
    if (!payload)
        return;
    if (str_empty(group)) {
        str_cpy(payload->command, command);
        return;
    }
    payload_group_t *g = payload_group(payload, group);
    if (g)
        rec_set_text(g->record, GROUP_COMMAND, command);
}

/* Texts are stored whole or refused: a name or source path cut to its
 * field would load under another name or unpack to another file. */
static int fits_field(payload_t *payload, const str_t *text)
{
    if (str_encoding_requires_bytes(text, STR_ENCODING_UTF8) <= PAYLOAD_TEXT_SIZE)
        return 1;
    payload_error(payload, "Text is longer than a payload record field (255 bytes): %s",
                  str_buffer((str_t *)text, 0));
    return 0;
}

static int add_group(payload_t *payload, const str_t *name, const str_t *directory,
                     const str_t *parent, int mode, long flags)
{
    if (payload_group(payload, name)) {
        payload_error(payload, "A group named %s is in the payload already; group names must be unique",
                      str_buffer((str_t *)name, 0));
        return PAYLOAD_EXISTS;
    }
    if (!fits_field(payload, name) || !fits_field(payload, directory)
        || !fits_field(payload, parent))
        return PAYLOAD_ERROR;
    payload_group_t *g = calloc(1, sizeof *g);
    if (!g) {
        payload_error(payload, "Could not allocate a group record");
        return PAYLOAD_ERROR;
    }
    rec_set(g->record, GROUP_SIZE, PAYLOAD_GROUP_SIZE);
    rec_set(g->record, GROUP_VERSION, 1);
    rec_set(g->record, GROUP_RESERVED, 0);
    rec_set_text(g->record, GROUP_NAME, name);
    rec_set_text(g->record, GROUP_DIRECTORY, directory);
    rec_set_text(g->record, GROUP_PARENT, parent);
    rec_set(g->record, GROUP_MODE, mode ? mode : PAYLOAD_DEFAULT_GROUP_MODE);
    rec_set(g->record, GROUP_FLAGS, flags);
    if (hashmap_insert(payload->groups, name, g) != 0) {
        free(g);
        payload_error(payload, "Could not allocate a group record");
        return PAYLOAD_ERROR;
    }
    return PAYLOAD_OK;
}

int payload_add_group(payload_t *payload, const str_t *name, const str_t *directory,
                      const str_t *parent, int mode, long flags)
{
    if (!payload)
        return PAYLOAD_ERROR;
    payload_enter(payload);
    return payload_leave(payload, add_group(payload, name, directory, parent, mode, flags));
}

int payload_add_file(payload_t *payload, const str_t *name, const str_t *source,
                     const str_t *group, long flags)
{
    if (!payload)
        return PAYLOAD_ERROR;
    payload_enter(payload);
    str_t *default_group = NULL;
    if (str_empty(source))
        source = name;
    if (str_empty(group))
        group = default_group = str_from_cstr("default");
    int result = PAYLOAD_OK;
    if (!payload_group(payload, group))
        result = add_group(payload, group, NULL, NULL, 0, 0);
    const payload_file_t *taken = result == PAYLOAD_OK ? payload_file(payload, name) : NULL;
    if (taken) {
        payload_error(payload,
                      "A file named %s is in the payload already (from %s); file names must be unique "
                      "in a payload, also in different groups",
                      str_buffer((str_t *)name, 0), file_text(taken, FILE_SOURCE));
        result = PAYLOAD_EXISTS;
    }
    if (result == PAYLOAD_OK
        && (!fits_field(payload, name) || !fits_field(payload, source)))
        result = PAYLOAD_ERROR;
    if (result == PAYLOAD_OK) {
        payload_file_t *f = file_new(name, group, source);
        if (f) {
            file_set(f, FILE_SIZE, PAYLOAD_FILE_SIZE);
            file_set(f, FILE_VERSION, 1);
            file_set(f, FILE_RESERVED, 0);
            file_set(f, FILE_FLAGS, flags);
        }
        if (!f || hashmap_insert(payload->files, name, f) != 0) {
            file_free(f);
            payload_error(payload, "Could not allocate a file record");
            result = PAYLOAD_ERROR;
        }
    }
    str_uninit(default_group);
    return payload_leave(payload, result);
}

/* A path built in a buffer that grows as needed and is reused. */
typedef struct path_buffer_s {
    char *text;
    size_t capacity;
} path_buffer_t;

static const char *path_buffer_set(path_buffer_t *b, const char *head, size_t head_length,
                                   const char *tail)
{
    /* tail joins head as path_push joins a component: leading slashes
     * dropped, one slash between */
    while (*tail == '/')
        tail++;
    const size_t tail_length = strlen(tail);
    const int slash = head_length > 0 && head[head_length - 1] != '/';
    const size_t need = head_length + (size_t)slash + tail_length + 1;
    if (need > b->capacity) {
        char *grown = realloc(b->text, need);
        if (!grown)
            return NULL;
        b->text = grown;
        b->capacity = need;
    }
    memmove(b->text, head, head_length);
    if (slash)
        b->text[head_length] = '/';
    memcpy(b->text + head_length + (size_t)slash, tail, tail_length + 1);
    return b->text;
}

/* Tells whether a candidate path exists; may keep what it learned. */
typedef int (*probe_fn)(const char *path, void *user);

/*
 * The search rule of payload_find_file: answers the path found (name
 * itself, or a path in buffer), or null. Elements of the ":"-separated
 * search path are tried in order; after an element that does not hold
 * the name, the name itself (relative to the working directory).
 */
static const char *find_along(const char *name, const char *search, probe_fn probe, void *user,
                              path_buffer_t *buffer)
{
    if (!name[0])
        return NULL;
    if (name[0] == '/' && probe(name, user))
        return name;
    if (!search[0])
        return probe(name, user) ? name : NULL;
    const char *rest = search;
    while (*rest) {
        const char *colon = strchr(rest, ':');
        const size_t length = colon ? (size_t)(colon - rest) : strlen(rest);
        if (length > 0) {
            const char *candidate = path_buffer_set(buffer, rest, length, name);
            if (candidate && probe(candidate, user))
                return candidate;
        }
        if (probe(name, user))
            return name;
        rest += length + (colon ? 1 : 0);
    }
    return NULL;
}

static int stat_probe(const char *path, void *user)
{
    (void)user;
    struct stat st;
    return stat(path, &st) == 0;
}

int payload_find_file(const str_t *name, const str_t *search_path, str_t *found)
{
    const char *n = str_buffer((str_t *)name, 0);
    const char *s = str_buffer((str_t *)search_path, 0);
    path_buffer_t buffer = {NULL, 0};
    const char *path = find_along(n ? n : "", s ? s : "", stat_probe, NULL, &buffer);
    int result = PAYLOAD_NOT_FOUND;
    if (path == n) {
        str_cpy(found, name);
        result = PAYLOAD_OK;
    } else if (path) {
        str_t *text = str_from_utf8(path);
        if (text && str_cpy(found, text))
            result = PAYLOAD_OK;
        str_uninit(text);
    }
    free(buffer.text);
    return result;
}

/*
 * The archive after the stub goes out through the front of the context's
 * copy buffer: the data of small files and the records gather there and
 * leave in one write per window. The window is small enough to stay in
 * the processor's cache between the read and the write: a write from a
 * cold 16 MiB buffer costs several times one from 1 MiB. The data of a
 * larger file is moved in the kernel (copy_file_range), which copies it
 * once where reading and writing copy it twice.
 */
typedef struct staging_s {
    payload_t *payload;
    int fd;
    const str_t *path;
    unsigned char *buffer;
    int64_t size;
    int64_t used;
    int holds_data; /* file data among the bytes gathered */
} staging_t;

#define PAYLOAD_GATHER_SIZE (1024 * 1024)
/* A file larger than this is copied in the kernel: the size from which
 * that is the faster copy on ext4 (on tmpfs it is so from less). */
#define PAYLOAD_KERNEL_COPY_MIN (32 * 1024)

static void staging_use(staging_t *staging, payload_t *payload)
{
    staging->buffer = payload->buffer;
    staging->size = payload->buffer_size < PAYLOAD_GATHER_SIZE ? payload->buffer_size
                                                               : PAYLOAD_GATHER_SIZE;
}

static int write_all(int fd, const unsigned char *p, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return -1;
        }
        done += (size_t)n;
    }
    return 0;
}

static int staging_write(staging_t *staging, const unsigned char *p, size_t size, int data)
{
    if (write_all(staging->fd, p, size) == 0)
        return PAYLOAD_OK;
    if (data)
        payload_error(staging->payload, "error writing to file during copy: 0X%08X\n",
                      (unsigned)errno);
    else
        payload_error(staging->payload, "Could not write temp file: %s\n",
                      str_buffer((str_t *)staging->path, 0));
    return PAYLOAD_ERROR;
}

static int staging_flush(staging_t *staging)
{
    int result = PAYLOAD_OK;
    if (staging->used > 0)
        result = staging_write(staging, staging->buffer, (size_t)staging->used,
                               staging->holds_data);
    staging->used = 0;
    staging->holds_data = 0;
    return result;
}

static int write_record(staging_t *staging, const unsigned char *record, size_t size)
{
    if (!staging->buffer || (int64_t)size > staging->size)
        return staging_flush(staging) == PAYLOAD_OK ? staging_write(staging, record, size, 0)
                                                    : PAYLOAD_ERROR;
    if (staging->used + (int64_t)size > staging->size && staging_flush(staging) != PAYLOAD_OK)
        return PAYLOAD_ERROR;
    memcpy(staging->buffer + staging->used, record, size);
    staging->used += (int64_t)size;
    return PAYLOAD_OK;
}

static int copy_into(payload_t *payload, int input, int output, payload_chunk_fn chunk,
                     void *user, int64_t *copied)
{
    int failed = 0;
    *copied = payload_copy_range(payload, payload_input_fd(input), 0, output, -1, chunk, user,
                                 &failed);
    if (payload->cancel)
        return PAYLOAD_CANCELLED;
    return failed ? PAYLOAD_ERROR : PAYLOAD_OK;
}

/*
 * Appends the whole of input to the archive, a small file through the
 * gathering window. Seen from outside it is the copy between streams: the
 * same notices, one 202 per copy buffer's worth of the file and one for
 * the rest, and the cancel test before every read.
 */
static int append_file(staging_t *staging, int input, const struct stat *st, int64_t *copied)
{
    payload_t *payload = staging->payload;
    *copied = 0;
    if (S_ISREG(st->st_mode) && st->st_size > PAYLOAD_KERNEL_COPY_MIN) {
        if (staging_flush(staging) != PAYLOAD_OK)
            return PAYLOAD_ERROR;
        return copy_into(payload, input, staging->fd, NULL, NULL, copied);
    }
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "copy file");
    int64_t chunk = 0;
    if (!payload_copy_buffer(payload, &chunk))
        return PAYLOAD_ERROR;
    staging_use(staging, payload);
    int64_t pending = 0; /* bytes of the chunk not yet notified */
    int result = PAYLOAD_OK;
    for (;;) {
        if (payload->cancel) {
            result = PAYLOAD_CANCELLED;
            break;
        }
        if (staging->used == staging->size && staging_flush(staging) != PAYLOAD_OK) {
            result = PAYLOAD_ERROR;
            break;
        }
        int64_t room = staging->size - staging->used;
        if (room > chunk - pending)
            room = chunk - pending;
        ssize_t got = read(input, staging->buffer + staging->used, (size_t)room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            payload_error(payload, "error copying file: 0X%08X\n", (unsigned)errno);
            return PAYLOAD_ERROR;
        }
        if (got == 0)
            break;
        staging->used += got;
        staging->holds_data = 1;
        *copied += got;
        pending += got;
        if (pending == chunk) {
            payload_notify(payload, PAYLOAD_NOTIFY_CHUNK, "%ld", (long)pending);
            pending = 0;
        }
        /* a short read of a regular file that has all its stated bytes is
         * its end: no further read to learn that */
        if (got < room && S_ISREG(st->st_mode) && *copied >= (int64_t)st->st_size)
            break;
    }
    if (pending > 0)
        payload_notify(payload, PAYLOAD_NOTIFY_CHUNK, "%ld", (long)pending);
    if (result == PAYLOAD_CANCELLED)
        payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "Cancelling file copy");
    return result;
}

/* Opens what it finds; a path that exists but cannot be opened is found
 * too, with no descriptor, so the search stops there as a stat would. */
typedef struct source_s {
    int fd;
} source_t;

static int open_probe(const char *path, void *user)
{
    source_t *source = user;
    source->fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (source->fd >= 0)
        return 1;
    if (errno == ENOENT || errno == ENOTDIR)
        return 0;
    struct stat st;
    return stat(path, &st) == 0;
}

/* The group of the file walked last, with its search path. */
typedef struct group_cache_s {
    payload_group_t *group;
    char *search;
} group_cache_t;

static payload_group_t *cached_group(payload_t *payload, group_cache_t *cache,
                                     const char *name, const char *search)
{
    if (cache->group && rec_text_is(cache->group->record, GROUP_NAME, name))
        return cache->group;
    free(cache->search);
    cache->search = NULL;
    cache->group = payload_group_named(payload, name);
    if (!cache->group)
        return NULL;
    /* the context's search path, then the group's directory */
    const char *directory = (const char *)cache->group->record + GROUP_DIRECTORY;
    const size_t d = strnlen(directory, PAYLOAD_TEXT_SIZE);
    const size_t n = strlen(search);
    cache->search = malloc(n + d + 2);
    if (!cache->search) {
        cache->group = NULL;
        return NULL;
    }
    memcpy(cache->search, search, n);
    size_t at = n;
    if (d > 0 && n > 0)
        cache->search[at++] = ':';
    memcpy(cache->search + at, directory, d);
    cache->search[at + d] = 0;
    return cache->group;
}

/* Steps 5 to 8 of packaging: file data, records, custom data, info. */
static int write_archive(payload_t *payload, int temp, const str_t *temp_path, int64_t offset,
                         patch_t *patch)
{
    unsigned char *info = payload->info;
    long nfiles = hashmap_count(payload->files);
    long ngroups = hashmap_count(payload->groups);
    int result = PAYLOAD_OK;
    staging_t staging = {payload, temp, temp_path, NULL, 0, 0, 0};
    staging_use(&staging, payload);
    group_cache_t cache = {NULL, NULL};
    path_buffer_t candidate = {NULL, 0};
    const char *search = str_buffer(payload->search, 0);
    if (!search)
        search = "";

    for (long i = 0; i < nfiles && result == PAYLOAD_OK; i++) {
        payload_file_t *f = hashmap_value_at(payload->files, i);
        const char *group_name = file_text(f, FILE_GROUP);
        payload_group_t *g = cached_group(payload, &cache, group_name, search);
        if (!g) {
            if (!payload_group_named(payload, group_name))
                payload_error(payload, "File contains invalid group name: %s\n", group_name);
            else
                payload_error(payload, "Could not allocate a search path");
            result = PAYLOAD_ERROR;
            break;
        }
        const char *source = file_text(f, FILE_SOURCE);
        source_t opened = {-1};
        const char *found = find_along(source, cache.search, open_probe, &opened, &candidate);
        struct stat st;
        if (!found) {
            payload_error(payload, "Could not find payload file: %s\n", source);
            result = PAYLOAD_ERROR;
            break;
        }
        payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "streaming file: %s", found);
        if (opened.fd >= 0 && fstat(opened.fd, &st) != 0) {
            close(opened.fd);
            opened.fd = -1;
        }
        if (opened.fd < 0) {
            payload_error(payload, "Could not open payload file for read :%s\n", found);
            result = PAYLOAD_ERROR;
            break;
        }
        file_set(f, FILE_MODE, (int64_t)st.st_mode);
        file_set(f, FILE_OFFSET, offset);
        rec_set(g->record, GROUP_FILES, rec_get(g->record, GROUP_FILES) + 1);
        int64_t length = 0;
        result = append_file(&staging, opened.fd, &st, &length);
        close(opened.fd);
        file_set(f, FILE_LENGTH, length);
        payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "added file: %s of %lld bytes", found,
                       (long long)length);
        rec_set(g->record, GROUP_BYTES, rec_get(g->record, GROUP_BYTES) + length);
        rec_set(info, INFO_DATA, rec_get(info, INFO_DATA) + length);
        offset += length;
        int64_t position = (int64_t)i * PAYLOAD_FILE_SIZE;
        if (g->latest)
            file_set(g->latest, FILE_NEXT, position);
        else
            rec_set(g->record, GROUP_FIRST_FILE, position);
        g->latest = f;
    }
    free(cache.search);
    free(candidate.text);
    if (result != PAYLOAD_OK)
        return result;

    int64_t file_area = offset;
    for (long i = 0; i < nfiles && result == PAYLOAD_OK; i++) {
        payload_file_t *f = hashmap_value_at(payload->files, i);
        int64_t next = file_get(f, FILE_NEXT);
        if (next != 0)
            file_set(f, FILE_NEXT, file_area + next - offset);
        unsigned char record[PAYLOAD_FILE_SIZE];
        file_to_record(f, record);
        rec_set(record, FILE_FLAGS, rec_get(record, FILE_FLAGS) & ~(int64_t)PAYLOAD_FLAG_CREATED);
        result = write_record(&staging, record, sizeof record);
        offset += PAYLOAD_FILE_SIZE;
    }
    int64_t group_area = offset;
    for (long i = 0; i < ngroups && result == PAYLOAD_OK; i++) {
        payload_group_t *g = hashmap_value_at(payload->groups, i);
        g->latest = NULL;
        rec_set(g->record, GROUP_FIRST_FILE,
                file_area + rec_get(g->record, GROUP_FIRST_FILE) - offset);
        rec_set(g->record, GROUP_NEXT, i + 1 < ngroups ? PAYLOAD_GROUP_SIZE : 0);
        unsigned char record[PAYLOAD_GROUP_SIZE];
        memcpy(record, g->record, sizeof record);
        rec_set(record, GROUP_FLAGS, rec_get(record, GROUP_FLAGS) & ~(int64_t)PAYLOAD_FLAG_CREATED);
        result = write_record(&staging, record, sizeof record);
        offset += PAYLOAD_GROUP_SIZE;
    }
    int64_t custom_area = offset;
    if (result == PAYLOAD_OK && payload->custom_length > 0) {
        result = write_record(&staging, payload->custom, (size_t)payload->custom_length);
        offset += payload->custom_length;
    }
    if (result != PAYLOAD_OK)
        return result;
    rec_set(info, INFO_GROUP_OFFSET, group_area - offset);
    rec_set(info, INFO_DIRECTORY, offset - file_area);
    rec_set(info, INFO_CUSTOM_OFFSET, custom_area - offset);
    result = write_record(&staging, info, PAYLOAD_INFO_SIZE);
    if (result == PAYLOAD_OK)
        result = staging_flush(&staging);
    /* the offset that the stub's marker will carry */
    rec_set(patch->replacement, 0, offset);
    return result;
}

/* Writes the info block's offset over the stub's marker in the file just
 * written, then prints where in the file the 8 bytes went. */
static int patch_in_place(payload_t *payload, int fd, const str_t *temp_path, patch_t *patch)
{
    if (patch->state != PATCH_FOUND)
        return PAYLOAD_OK;
    size_t done = 0;
    while (done < sizeof patch->replacement) {
        ssize_t n = pwrite(fd, patch->replacement + done, sizeof patch->replacement - done,
                           (off_t)(patch->position + (int64_t)done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            payload_error(payload, "Could not write temp file: %s\n", str_buffer((str_t *)temp_path, 0));
            return PAYLOAD_ERROR;
        }
        done += (size_t)n;
    }
    fprintf(stdout, "Replacement at %lld %ld\n", (long long)patch->position, (long)done);
    fflush(stdout);
    patch->state = PATCH_DONE;
    return PAYLOAD_OK;
}

static void prepare_info(payload_t *payload)
{
    unsigned char *info = payload->info;
    memset(info, 0, PAYLOAD_INFO_SIZE);
    char marker[PAYLOAD_MARKER_SIZE + 1];
    str_utf8_cstrn(payload->marker, marker, sizeof marker);
    memcpy(info + INFO_MARKER, marker, strnlen(marker, PAYLOAD_MARKER_SIZE));
    rec_set(info, INFO_SIZE, PAYLOAD_INFO_SIZE);
    rec_set(info, INFO_VERSION, 1);
    rec_set(info, INFO_RESERVED, 0);
    rec_set(info, INFO_FILES, hashmap_count(payload->files));
    rec_set(info, INFO_GROUPS, hashmap_count(payload->groups));
    rec_set(info, INFO_DATA, 0);
    rec_set(info, INFO_CUSTOM_OFFSET, 0);
    rec_set(info, INFO_CUSTOM_LENGTH, payload->custom_length);
    for (long i = 0; i < hashmap_count(payload->groups); i++) {
        payload_group_t *g = hashmap_value_at(payload->groups, i);
        rec_set(g->record, GROUP_FIRST_FILE, 0);
        rec_set(g->record, GROUP_FILES, 0);
        rec_set(g->record, GROUP_BYTES, 0);
        g->latest = NULL;
    }
    /* chains are rebuilt from scratch: a link left from an earlier run
     * would point into the old file-record area */
    for (long i = 0; i < hashmap_count(payload->files); i++) {
        payload_file_t *f = hashmap_value_at(payload->files, i);
        file_set(f, FILE_NEXT, 0);
    }
}

/* The output is replaced by a rename, which would destroy whatever else
 * stands at its name (a device, a pipe, a folder) or lose a link: only a
 * regular file, or no file, is replaced. */
static int output_replaceable(payload_t *payload, const str_t *output)
{
    struct stat info;
    if (lstat(str_buffer((str_t *)output, 0), &info) != 0 || S_ISREG(info.st_mode))
        return 1;
    payload_error(payload, "Output file %s exists and is not a regular file\n", str_buffer((str_t *)output, 0));
    return 0;
}

static int package(payload_t *payload, const str_t *output)
{
    str_t *search = str_dup(payload->search);
    str_t *temp_path = str_dup(output);
    str_t *suffix = str_from_cstr(".tmp");
    str_cat(temp_path, suffix);
    str_uninit(suffix);
    int result = PAYLOAD_OK;
    int temp = -1, stub = -1;
    str_t *stub_path = str_init();
    patch_t patch;
    patch_init(&patch);

    if (!output_replaceable(payload, output)) {
        result = PAYLOAD_ERROR;
        goto done;
    }
    /* the temporary file is made afresh: whatever stands at its name (a
     * link planted there, a hard link of another file) is removed, never
     * written through */
    if (unlink(str_buffer(temp_path, 0)) == 0 || errno == ENOENT)
        temp = open(str_buffer(temp_path, 0),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (temp < 0) {
        payload_error(payload, "Could not open temp file for write: %s\n",
                      str_buffer(temp_path, 0));
        result = PAYLOAD_ERROR;
        goto done;
    }
    if (payload_find_file(payload->stub, search, stub_path) != PAYLOAD_OK) {
        payload_error(payload, "Could not find stub file: %s in path %s \n",
                      str_buffer(payload->stub, 0), str_buffer(search, 0));
        result = PAYLOAD_ERROR;
        goto done;
    }
    stub = open(str_buffer(stub_path, 0), O_RDONLY | O_CLOEXEC);
    if (stub < 0) {
        payload_error(payload, "Could not open stub file for read : %s\n",
                      str_buffer(stub_path, 0));
        result = PAYLOAD_ERROR;
        goto done;
    }
    int64_t offset = 0;
    result = copy_into(payload, stub, temp, payload_package_search_callback, &patch, &offset);
    close(stub);
    stub = -1;
    if (result == PAYLOAD_OK && offset == 0) {
        payload_error(payload, "Could not copy stub file");
        result = PAYLOAD_ERROR;
    }
    if (result != PAYLOAD_OK)
        goto done;

    if (!payload_info(payload)) {
        payload_error(payload, "Could not allocate the payload information");
        result = PAYLOAD_ERROR;
        goto done;
    }
    prepare_info(payload);
    result = write_archive(payload, temp, temp_path, offset, &patch);
    if (result == PAYLOAD_OK)
        result = patch_in_place(payload, temp, temp_path, &patch);
    if (close(temp) != 0 && result == PAYLOAD_OK) {
        payload_error(payload, "Could not write temp file: %s\n", str_buffer(temp_path, 0));
        result = PAYLOAD_ERROR;
    }
    temp = -1;
    if (result != PAYLOAD_OK)
        goto done;

    /* once more: packing takes a while */
    if (!output_replaceable(payload, output))
        result = PAYLOAD_ERROR;
    else if (rename(str_buffer(temp_path, 0), str_buffer((str_t *)output, 0)) != 0) {
        payload_error(payload, "Could not open output file for write: %s\n",
                      str_buffer((str_t *)output, 0));
        result = PAYLOAD_ERROR;
    }

done:
    if (temp >= 0)
        close(temp);
    str_uninit(stub_path);
    str_uninit(temp_path);
    str_uninit(search);
    return result;
}

int payload_package(payload_t *payload, const str_t *output)
{
    if (!payload)
        return PAYLOAD_ERROR;
    payload_enter(payload);
    int result = package(payload, output);
    if (result == PAYLOAD_CANCELLED)
        payload->cancel = 0;
    return payload_leave(payload, result);
}

static int valid_trailing_info(const payload_t *payload, const unsigned char *info,
                               int64_t info_offset)
{
    char marker[PAYLOAD_MARKER_SIZE + 1];
    str_utf8_cstrn(payload->marker, marker, sizeof marker);
    size_t n = strnlen((const char *)info, PAYLOAD_MARKER_SIZE);
    int64_t directory = rec_get(info, INFO_DIRECTORY);
    int64_t custom = rec_get(info, INFO_CUSTOM_LENGTH);
    return n == strlen(marker) && memcmp(info, marker, n) == 0
        && rec_get(info, INFO_SIZE) == PAYLOAD_INFO_SIZE && rec_get(info, INFO_VERSION) == 1
        && directory >= 0 && directory <= info_offset && custom >= 0 && custom <= directory;
}

static int update_custom_data(payload_t *payload, FILE *stream)
{
    unsigned char info[PAYLOAD_INFO_SIZE];
    if (!stream || fseeko(stream, -(off_t)PAYLOAD_INFO_SIZE, SEEK_END) != 0)
        return PAYLOAD_NO_PAYLOAD;
    int64_t info_offset = ftello(stream);
    if (info_offset < 0 || fread(info, 1, sizeof info, stream) != sizeof info)
        return PAYLOAD_NO_PAYLOAD;
    if (!valid_trailing_info(payload, info, info_offset)) {
        payload_error(payload, "File does not end with a payload information block");
        return PAYLOAD_NO_PAYLOAD;
    }
    int64_t stored = rec_get(info, INFO_CUSTOM_LENGTH);
    if (stored < payload->custom_length) {
        payload_error(payload, "File custom data area is too small");
        return PAYLOAD_ERROR;
    }
    if (fseeko(stream, -(off_t)(PAYLOAD_INFO_SIZE + stored), SEEK_END) != 0)
        return PAYLOAD_NO_PAYLOAD;
    if (payload->custom_length > 0
        && (fwrite(payload->custom, 1, (size_t)payload->custom_length, stream)
                != (size_t)payload->custom_length
            || fflush(stream) != 0)) {
        payload_error(payload, "Could not write custom data");
        return PAYLOAD_ERROR;
    }
    return PAYLOAD_OK;
}

int payload_update_custom_data_handle(payload_t *payload, FILE *stream)
{
    if (!payload)
        return PAYLOAD_NO_PAYLOAD;
    payload_enter(payload);
    return payload_leave(payload, update_custom_data(payload, stream));
}

int payload_update_custom_data(payload_t *payload, const str_t *path)
{
    if (!payload)
        return PAYLOAD_NO_PAYLOAD;
    payload_enter(payload);
    FILE *stream = path_fopen(path, "r+");
    if (!stream) {
        payload_error(payload, "Could not open file");
        return payload_leave(payload, PAYLOAD_ERROR);
    }
    int result = update_custom_data(payload, stream);
    if (fclose(stream) != 0 && result == PAYLOAD_OK) {
        payload_error(payload, "Could not write custom data");
        result = PAYLOAD_ERROR;
    }
    return payload_leave(payload, result);
}
