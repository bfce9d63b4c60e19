#include "payload_p.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Whether the first 8 bytes of an info block carry the context's marker. */
static int marker_matches(const payload_t *payload, const unsigned char *block)
{
    char marker[PAYLOAD_MARKER_SIZE + 1];
    str_utf8_cstrn(payload->marker, marker, sizeof marker);
    size_t n = strnlen((const char *)block, PAYLOAD_MARKER_SIZE);
    return n == strlen(marker) && memcmp(block, marker, n) == 0;
}

/* Finds the info block and reads it into the context; stores its offset. */
static int find_info(payload_t *payload, FILE *stream, int64_t *info_offset)
{
    unsigned char *info = payload->info;
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "trying to find payload info in stream %p\n",
                   (void *)stream);
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "reading payload from end... ");
    if (fseeko(stream, -(off_t)PAYLOAD_INFO_SIZE, SEEK_END) != 0) {
        payload_error(payload, "File is not big enough to contain a payload");
        return PAYLOAD_NO_PAYLOAD;
    }
    int64_t end_offset = ftello(stream);
    if (end_offset < 0 || fread(info, 1, PAYLOAD_INFO_SIZE, stream) != PAYLOAD_INFO_SIZE) {
        payload_error(payload, "Could not read payload information.");
        return PAYLOAD_NO_PAYLOAD;
    }
    if (marker_matches(payload, info)) {
        *info_offset = end_offset;
        return PAYLOAD_OK;
    }

    payload_notify(payload, PAYLOAD_NOTIFY_TEXT,
                   "Could not read payload from end. Checking for internal offset marker");
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "looking for payload marker... ");
    unsigned char marker[21 + 8];
    payload_read_internal_marker(marker, (int)sizeof marker);
    int colon = -1;
    for (int i = 0; i < 21; i++) {
        if (marker[i] == ':') {
            colon = i;
            break;
        }
    }
    if (colon < 0) {
        payload_error(payload, "Could not find payload marker delimiter.");
        return PAYLOAD_NO_PAYLOAD;
    }
    int64_t offset = rec_get(marker, colon + 1);
    if (offset <= 0)
        return PAYLOAD_NO_PAYLOAD;
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "Found an offset %lld", (long long)offset);
    if (fseeko(stream, (off_t)offset, SEEK_SET) != 0
        || fread(info, 1, PAYLOAD_INFO_SIZE, stream) != PAYLOAD_INFO_SIZE
        || !marker_matches(payload, info))
        return PAYLOAD_NO_PAYLOAD;
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "Found payload with marker at offset %lld",
                   (long long)offset);
    *info_offset = offset;
    return PAYLOAD_OK;
}

/* Checks the info block against itself and the bytes before it. */
static int check_info(payload_t *payload, int64_t info_offset)
{
    const unsigned char *info = payload->info;
    int64_t size = rec_get(info, INFO_SIZE);
    int64_t version = rec_get(info, INFO_VERSION);
    int64_t directory = rec_get(info, INFO_DIRECTORY);
    int64_t files = rec_get(info, INFO_FILES);
    int64_t groups = rec_get(info, INFO_GROUPS);
    int64_t custom = rec_get(info, INFO_CUSTOM_LENGTH);
    int64_t data = rec_get(info, INFO_DATA);
    int64_t first_group = rec_get(info, INFO_GROUP_OFFSET);

    if (size != PAYLOAD_INFO_SIZE || version != 1) {
        payload_error(payload, "Payload information has size %lld and version %lld",
                      (long long)size, (long long)version);
        return PAYLOAD_NO_PAYLOAD;
    }
    if (directory < 0 || directory > info_offset) {
        payload_error(payload, "Payload directory size %lld does not fit the file",
                      (long long)directory);
        return PAYLOAD_NO_PAYLOAD;
    }
    if (files < 0 || groups < 0 || custom < 0 || files > directory / PAYLOAD_FILE_SIZE
        || groups > directory / PAYLOAD_GROUP_SIZE || custom > directory
        || files * PAYLOAD_FILE_SIZE + groups * PAYLOAD_GROUP_SIZE + custom != directory) {
        payload_error(payload,
                      "Payload counts do not match its directory: %lld files, %lld groups, "
                      "%lld bytes of custom data in %lld bytes",
                      (long long)files, (long long)groups, (long long)custom,
                      (long long)directory);
        return PAYLOAD_NO_PAYLOAD;
    }
    if (data < 0 || data > info_offset - directory) {
        payload_error(payload, "Payload data size %lld does not fit the file", (long long)data);
        return PAYLOAD_NO_PAYLOAD;
    }
    if (groups > 0 && first_group != 0
        && (first_group < -directory || first_group > -PAYLOAD_GROUP_SIZE)) {
        payload_error(payload, "Payload group records start outside the directory: %lld",
                      (long long)first_group);
        return PAYLOAD_NO_PAYLOAD;
    }
    return PAYLOAD_OK;
}

/* Position of a record at base + relative inside a directory of size
 * bytes, or -1 when the record would not lie wholly inside it. */
static int64_t record_at(int64_t base, int64_t relative, int64_t record, int64_t size)
{
    if (relative < -size || relative > size)
        return -1;
    int64_t at = base + relative;
    return at >= 0 && at <= size - record ? at : -1;
}

/* A stream and where it stands, so records that follow each other are
 * read without a seek (each one costs a system call). */
typedef struct reader_s {
    FILE *stream;
    int64_t position; /* -1: unknown */
} reader_t;

/* Reads n bytes at an absolute offset of the stream. */
static int read_at(reader_t *reader, int64_t at, void *buffer, size_t n)
{
    if (reader->position != at && fseeko(reader->stream, (off_t)at, SEEK_SET) != 0) {
        reader->position = -1;
        return 0;
    }
    size_t got = fread(buffer, 1, n, reader->stream);
    reader->position = got == n ? at + (int64_t)n : -1;
    return got == n;
}

/* Reads a group record at an absolute offset. With a descriptor it is
 * read beside the stream, whose buffer then stays on the file records:
 * a seek to each group and back would read both buffers again. */
static int read_group_at(reader_t *reader, int64_t at, void *buffer, size_t n)
{
    int fd = fileno(reader->stream);
    if (fd < 0)
        return read_at(reader, at, buffer, n);
    return payload_read_at(payload_input_fd(fd), buffer, (int64_t)n, at) == (int64_t)n;
}

/* Stores value under its name; a later record of a name takes its place. */
static int insert_value(hashmap_t *map, const char *name, void *value, void (*release)(void *))
{
    str_t *key = str_from_utf8(name);
    void *old = NULL;
    int ok = key && hashmap_replace_taking(map, key, value, &old) == 0;
    if (!ok) {
        release(value);
        return PAYLOAD_ERROR;
    }
    if (old && old != value)
        release(old);
    return PAYLOAD_OK;
}

static void release_group(void *group)
{
    free(group);
}

static void release_file(void *file)
{
    file_free(file);
}

/* Walks the group chain and each group's file chain, reading one record
 * at a time; positions are relative to the directory's first byte. */
static int read_records(payload_t *payload, reader_t *stream, int64_t start, int64_t size,
                        int64_t info_offset)
{
    const unsigned char *info = payload->info;
    int64_t groups = (int64_t)(uint32_t)rec_get(info, INFO_GROUPS);
    int64_t files_left = rec_get(info, INFO_FILES);
    int64_t first_group = rec_get(info, INFO_GROUP_OFFSET);
    int64_t data_end = info_offset - size;
    if (first_group == 0)
        groups = 0;

    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "reading the group list");
    unsigned char group[PAYLOAD_GROUP_SIZE];
    unsigned char file[PAYLOAD_FILE_SIZE];
    int64_t gpos = record_at(size, first_group, PAYLOAD_GROUP_SIZE, size);
    for (int64_t g = 0; g < groups; g++) {
        if (g > 0)
            gpos = record_at(gpos, rec_get(group, GROUP_NEXT), PAYLOAD_GROUP_SIZE, size);
        if (gpos >= 0 && !read_group_at(stream, start + gpos, group, sizeof group)) {
            payload_error(payload, "Could not read directory");
            return PAYLOAD_ERROR;
        }
        if (gpos < 0 || rec_get(group, GROUP_SIZE) != PAYLOAD_GROUP_SIZE) {
            payload_error(payload, "Invalid group record %lld in the payload directory",
                          (long long)g);
            return PAYLOAD_NO_PAYLOAD;
        }
        rec_set(group, GROUP_FLAGS, rec_get(group, GROUP_FLAGS) & ~(int64_t)PAYLOAD_FLAG_CREATED);
        int64_t count = (int64_t)(uint32_t)rec_get(group, GROUP_FILES);
        if (rec_get(group, GROUP_FILES) < 0 || count > files_left
            || rec_get(group, GROUP_BYTES) < 0) {
            payload_error(payload, "Group record %lld counts more files than the payload holds",
                          (long long)g);
            return PAYLOAD_NO_PAYLOAD;
        }
        files_left -= count;
        payload_group_t *copy = calloc(1, sizeof *copy);
        if (!copy) {
            payload_error(payload, "Could not allocate a group record");
            return PAYLOAD_ERROR;
        }
        memcpy(copy->record, group, sizeof group);
        str_t *gname = rec_text(group, GROUP_NAME);
        int result = insert_value(payload->groups, str_buffer(gname, 0), copy, release_group);
        payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "reading file records for group:%s",
                       str_buffer(gname, 0));
        str_uninit(gname);
        if (result != PAYLOAD_OK) {
            payload_error(payload, "Could not allocate a group record");
            return result;
        }

        int64_t fpos = gpos;
        int64_t relative = rec_get(group, GROUP_FIRST_FILE);
        for (int64_t f = 0; f < count; f++) {
            fpos = record_at(fpos, relative, PAYLOAD_FILE_SIZE, size);
            if (fpos >= 0 && !read_at(stream, start + fpos, file, sizeof file)) {
                payload_error(payload, "Could not read directory");
                return PAYLOAD_ERROR;
            }
            if (fpos < 0 || rec_get(file, FILE_SIZE) != PAYLOAD_FILE_SIZE) {
                payload_error(payload, "Invalid file record %lld of group record %lld",
                              (long long)f, (long long)g);
                return PAYLOAD_NO_PAYLOAD;
            }
            int64_t offset = rec_get(file, FILE_OFFSET);
            int64_t length = rec_get(file, FILE_LENGTH);
            if (offset < 0 || length < 0 || offset > data_end - length) {
                payload_error(payload, "File record %lld of group record %lld points outside "
                              "the file data",
                              (long long)f, (long long)g);
                return PAYLOAD_NO_PAYLOAD;
            }
            rec_set(file, FILE_FLAGS, rec_get(file, FILE_FLAGS) & ~(int64_t)PAYLOAD_FLAG_CREATED);
            payload_file_t *record = file_from_record(file);
            if (!record || insert_value(payload->files, file_text(record, FILE_NAME), record,
                                        release_file)
                               != PAYLOAD_OK) {
                payload_error(payload, "Could not allocate a file record");
                return PAYLOAD_ERROR;
            }
            if (payload->notify) {
                str_t *fname = rec_text(file, FILE_NAME);
                payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "read file record for file:%s",
                               str_buffer(fname, 0));
                str_uninit(fname);
            }
            relative = rec_get(file, FILE_NEXT);
        }
    }
    return PAYLOAD_OK;
}

static int read_directory(payload_t *payload, FILE *stream)
{
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "trying to load payload directory");
    int64_t info_offset = 0;
    int result = find_info(payload, stream, &info_offset);
    if (result != PAYLOAD_OK) {
        payload_error(payload, "Could not find payload info");
        return result;
    }
    result = check_info(payload, info_offset);
    if (result != PAYLOAD_OK)
        return result;
    /* the records are read one by one, so even a directory of many files
     * never sits in memory whole */
    int64_t size = rec_get(payload->info, INFO_DIRECTORY);
    int64_t start = info_offset - size;
    reader_t reader = {stream, -1};
    if (fseeko(stream, (off_t)start, SEEK_SET) != 0) {
        payload_error(payload, "Could not seek to start of directory:");
        return PAYLOAD_ERROR;
    }
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "Loaded directory.");

    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "extracting custom data");
    int64_t custom = rec_get(payload->info, INFO_CUSTOM_LENGTH);
    if (custom > 0) {
        void *copy = memory_allocate((size_t)custom);
        if (!copy) {
            payload_error(payload, "Could not allocate %lld bytes of custom data",
                          (long long)custom);
            return PAYLOAD_ERROR;
        }
        if (!read_at(&reader, start + size - custom, copy, (size_t)custom)) {
            memory_free(copy);
            payload_error(payload, "Could not read directory");
            return PAYLOAD_ERROR;
        }
        payload_set_custom_data(payload, copy, custom);
    }

    return read_records(payload, &reader, start, size, info_offset);
}

int payload_load_handle(payload_t *payload, FILE *stream)
{
    if (!payload)
        return PAYLOAD_NO_PAYLOAD;
    payload_enter(payload);
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "trying to load payload from stream %p\n",
                   (void *)stream);
    payload_clear(payload);
    payload_free_custom_data(payload);
    if (!stream) {
        payload_error(payload, "Payload file stream is null");
        return payload_leave(payload, PAYLOAD_NO_PAYLOAD);
    }
    if (!payload_info(payload)) {
        payload_error(payload, "Could not allocate the payload information");
        return payload_leave(payload, PAYLOAD_ERROR);
    }
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "trying to read directory");
    int result = read_directory(payload, stream);
    if (result != PAYLOAD_OK) {
        payload_error(payload, "Could not load directory.");
        payload_clear(payload);
        payload_free_custom_data(payload);
        return payload_leave(payload, result);
    }
    str_clear(payload->stub);
    payload->flags |= PAYLOAD_LOADED;
    return payload_leave(payload, PAYLOAD_OK);
}

/* Record copies for payload_load_copy, with the unpack marks cleared as
 * a load clears them. */
static void *copy_group(const void *value)
{
    payload_group_t *copy = calloc(1, sizeof *copy);
    if (copy) {
        memcpy(copy->record, ((const payload_group_t *)value)->record, sizeof copy->record);
        rec_set(copy->record, GROUP_FLAGS,
                rec_get(copy->record, GROUP_FLAGS) & ~(int64_t)PAYLOAD_FLAG_CREATED);
    }
    return copy;
}

static void *copy_file(const void *value)
{
    payload_file_t *copy = file_copy(value);
    if (copy)
        file_set(copy, FILE_FLAGS, file_get(copy, FILE_FLAGS) & ~(int64_t)PAYLOAD_FLAG_CREATED);
    return copy;
}

static int copy_records(payload_t *payload, const payload_t *from)
{
    if (hashmap_copy(payload->groups, from->groups, copy_group, release_group) != 0)
        return PAYLOAD_ERROR;
    if (hashmap_copy(payload->files, from->files, copy_file, release_file) != 0)
        return PAYLOAD_ERROR;
    return PAYLOAD_OK;
}

int payload_load_copy(payload_t *payload, const payload_t *from, const str_t *path)
{
    if (!payload)
        return PAYLOAD_NO_PAYLOAD;
    /* what a load would tell, it tells by loading */
    if (payload->notify || !from || !payload_loaded(from) || !from->info
        || str_cmp(payload->marker, from->marker) != 0)
        return payload_load(payload, path);
    payload_enter(payload);
    str_t *remembered = str_dup(path);
    payload_clear(payload);
    payload_free_custom_data(payload);
    int result = payload_info(payload) ? PAYLOAD_OK : PAYLOAD_ERROR;
    if (result == PAYLOAD_OK) {
        memcpy(payload->info, from->info, PAYLOAD_INFO_SIZE);
        if (from->custom_length > 0) {
            void *custom = memory_allocate((size_t)from->custom_length);
            if (custom) {
                memcpy(custom, from->custom, (size_t)from->custom_length);
                payload_set_custom_data(payload, custom, from->custom_length);
            } else {
                result = PAYLOAD_ERROR;
            }
        }
    }
    if (result == PAYLOAD_OK)
        result = copy_records(payload, from);
    if (result != PAYLOAD_OK) {
        payload_error(payload, "Could not allocate the payload directory");
        payload_clear(payload);
        payload_free_custom_data(payload);
    } else {
        payload->flags |= PAYLOAD_LOADED;
    }
    str_cpy(payload->package, remembered);
    str_uninit(remembered);
    return payload_leave(payload, result);
}

/* Opens a regular file for reading, or reports why not. O_NONBLOCK: a named
 * pipe would block open() until somebody writes; it changes nothing for
 * reading a regular file. */
static FILE *open_payload_file(payload_t *payload, const str_t *path)
{
    const char *name = str_buffer((str_t *)path, 0);
    if (!name)
        name = "";
    const char *reason = NULL;
    FILE *stream = NULL;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0)
        reason = strerror(errno);
    else if (S_ISDIR(info.st_mode))
        reason = strerror(EISDIR);
    else if (!S_ISREG(info.st_mode))
        reason = "Not a regular file";
    else if (!(stream = fdopen(fd, "r")))
        reason = strerror(errno);
    if (stream)
        return stream;
    if (fd >= 0)
        close(fd);
    payload_error(payload, "Could not open payload file %s: %s", name, reason);
    return NULL;
}

int payload_load(payload_t *payload, const str_t *path)
{
    if (!payload)
        return PAYLOAD_NO_PAYLOAD;
    payload_enter(payload);
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "trying to load payload from %s\n",
                   str_buffer((str_t *)path, 0) ? str_buffer((str_t *)path, 0) : "");
    /* copied first: path may be the package path that the load clears */
    str_t *remembered = str_dup(path);
    FILE *stream = open_payload_file(payload, path);
    int result;
    if (!stream) {
        result = PAYLOAD_ERROR;
    } else {
        /* records are read in order: a larger buffer saves reads */
        char *buffer = malloc(64 * 1024);
        if (buffer)
            setvbuf(stream, buffer, _IOFBF, 64 * 1024);
        result = payload_load_handle(payload, stream);
        fclose(stream);
        free(buffer);
    }
    str_cpy(payload->package, remembered);
    str_uninit(remembered);
    return payload_leave(payload, result);
}

int64_t payload_file_data(payload_t *payload, const str_t *file, void *buffer, int64_t size)
{
    payload_file_t *f = payload_file(payload, file);
    if (!f)
        return 0;
    int64_t length = file_get(f, FILE_LENGTH);
    if (!buffer)
        return length;
    if (size <= 0)
        return 0;
    payload_enter(payload);
    int fd = open(str_buffer(payload->package, 0), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        payload_error(payload, "Could not open package file for read:%s",
                      str_buffer(payload->package, 0));
        payload_leave(payload, PAYLOAD_ERROR);
        return 0;
    }
    int64_t want = length < size ? length : size;
    int64_t offset = file_get(f, FILE_OFFSET);
    int64_t done = 0;
    while (done < want) {
        ssize_t n = pread(fd, (char *)buffer + done, (size_t)(want - done), (off_t)(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    close(fd);
    payload_leave(payload, PAYLOAD_OK);
    return done;
}
