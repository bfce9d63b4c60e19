#include "payload_p.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Copying */

void *payload_copy_buffer(payload_t *payload, int64_t *size)
{
    if (payload && payload->buffer) {
        payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "Using preallocated buffer of %ld",
                       (long)payload->buffer_size);
        *size = payload->buffer_size;
        return payload->buffer;
    }
    int64_t want = PAYLOAD_COPY_BUFFER_SIZE;
    for (int attempt = 0; attempt < 14; attempt++, want /= 2) {
        void *buffer = memory_allocate((size_t)want);
        if (!buffer)
            continue;
        payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "Allocated a copy buffer of %ld bytes",
                       (long)want);
        if (payload) {
            payload->buffer = buffer;
            payload->buffer_size = want;
        }
        *size = want;
        return buffer;
    }
    payload_error(payload, "Could not allocate a buffer for file copy.");
    return NULL;
}

int64_t payload_read_at(payload_input_t input, void *buffer, int64_t n, int64_t offset)
{
    if (input.stream) {
        if (fseeko(input.stream, (off_t)offset, SEEK_SET) != 0)
            return -1;
        size_t got = fread(buffer, 1, (size_t)n, input.stream);
        return got < (size_t)n && ferror(input.stream) ? -1 : (int64_t)got;
    }
    int fd = input.fd;
    int64_t done = 0;
    while (done < n) {
        ssize_t got = pread(fd, (char *)buffer + done, (size_t)(n - done), (off_t)(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

static int write_full(int fd, const void *buffer, int64_t n)
{
    int64_t done = 0;
    while (done < n) {
        ssize_t put = write(fd, (const char *)buffer + done, (size_t)(n - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return -1;
        }
        done += put;
    }
    return 0;
}

/* Moves up to n bytes in the kernel; answers the bytes moved, and clears
 * *kernel when the rest must go through memory. */
static int64_t move_in_kernel(int input, int64_t offset, int output, int64_t n, int *kernel)
{
    int64_t done = 0;
    while (done < n) {
        loff_t from = (loff_t)(offset + done);
        ssize_t moved = copy_file_range(input, &from, output, NULL, (size_t)(n - done), 0);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0) {
            /* not supported here, or the end: read and write settle it */
            *kernel = 0;
            break;
        }
        done += moved;
    }
    return done;
}

/* Where the n bytes at offset are in the window, read first when they are
 * not: answers a pointer into buffer, with *got the bytes there (fewer at
 * the input's end); null with *got -1 after a read error. */
static unsigned char *window_bytes(payload_input_t input, unsigned char *buffer, int64_t size,
                                   int64_t offset, int64_t n, int64_t *got)
{
    payload_window_t *window = input.window;
    if (offset < window->start || offset + n > window->start + window->length) {
        int64_t read = payload_read_at(input, buffer,
                                       size < PAYLOAD_WINDOW_SIZE ? size : PAYLOAD_WINDOW_SIZE,
                                       offset);
        window->start = offset;
        window->length = read < 0 ? 0 : read;
        if (read < 0) {
            *got = -1;
            return NULL;
        }
    }
    int64_t at = offset - window->start;
    *got = window->length - at < n ? window->length - at : n;
    return buffer + at;
}

int64_t payload_copy_range(payload_t *payload, payload_input_t input, int64_t input_offset,
                           int output, int64_t length, payload_chunk_fn chunk, void *user,
                           int *failed)
{
    *failed = 0;
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "copy file");
    int64_t size = 0;
    unsigned char *buffer = payload_copy_buffer(payload, &size);
    if (!buffer) {
        *failed = 1;
        return 0;
    }
    int kernel = chunk == NULL && input.stream == NULL;
    int64_t done = 0;
    while (length < 0 || done < length) {
        if (payload && payload->cancel) {
            payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "Cancelling file copy");
            break;
        }
        int64_t want = size;
        if (length >= 0 && length - done < want)
            want = length - done;
        int64_t moved = 0;
        unsigned char *bytes = buffer;
        int64_t got = 0;
        if (input.window && !chunk && length >= 0 && want <= PAYLOAD_WINDOW_FILE) {
            bytes = window_bytes(input, buffer, size, input_offset + done, want, &got);
        } else {
            if (kernel)
                moved = move_in_kernel(input.fd, input_offset + done, output, want, &kernel);
            if (moved < want && !kernel) {
                if (input.window)
                    input.window->length = 0; /* the buffer is overwritten */
                got = payload_read_at(input, buffer, want - moved, input_offset + done + moved);
            }
        }
        if (got < 0) {
            payload_error(payload, "error copying file: 0X%08X\n", (unsigned)errno);
            *failed = 1;
            break;
        }
        if (got > 0) {
            if (chunk)
                chunk(bytes, got, user);
            if (write_full(output, bytes, got) != 0) {
                payload_error(payload, "error writing to file during copy: 0X%08X\n",
                              (unsigned)errno);
                *failed = 1;
                break;
            }
        }
        moved += got;
        if (moved == 0)
            break;
        done += moved;
        payload_notify(payload, PAYLOAD_NOTIFY_CHUNK, "%ld", (long)moved);
        if (moved < want)
            break;
    }
    if (!payload)
        memory_free(buffer);
    return *failed ? 0 : done;
}

int64_t payload_copy_file(FILE *input, FILE *output, int64_t length)
{
    if (!input || !output || length < 0)
        return 0;
    int failed = 0;
    off_t from = ftello(input);
    if (fflush(output) != 0)
        return 0;
    if (from >= 0 && fileno(input) >= 0 && fileno(output) >= 0) {
        int64_t copied = payload_copy_range(NULL, payload_input_fd(fileno(input)), from,
                                            fileno(output), length ? length : -1, NULL, NULL,
                                            &failed);
        fseeko(input, from + (off_t)copied, SEEK_SET);
        off_t to = lseek(fileno(output), 0, SEEK_CUR);
        if (to >= 0)
            fseeko(output, to, SEEK_SET);
        return failed ? 0 : copied;
    }
    /* a stream that cannot seek or has no descriptor: through stdio */
    int64_t size = 0;
    unsigned char *buffer = payload_copy_buffer(NULL, &size);
    if (!buffer)
        return 0;
    int64_t done = 0;
    while (length == 0 || done < length) {
        size_t want = (size_t)(length && length - done < size ? length - done : size);
        size_t got = fread(buffer, 1, want, input);
        if (got == 0 || fwrite(buffer, 1, got, output) != got) {
            failed = ferror(input) || ferror(output);
            break;
        }
        done += (int64_t)got;
    }
    memory_free(buffer);
    return failed ? 0 : done;
}

int64_t payload_fread_huge(void *buffer, int64_t size, int64_t count, FILE *stream)
{
    if (!buffer || !stream || size <= 0 || count <= 0)
        return 0;
    if (size == INT64_MAX) {
        /* one element cannot be handed to fread in one call */
        int64_t half = size / 2;
        uintptr_t at = (uintptr_t)buffer;
        for (int64_t i = 0; i < count; i++) {
            if (fread((void *)at, 1, (size_t)half, stream) != (size_t)half
                || fread((void *)(at + (uintptr_t)half), 1, (size_t)half, stream) != (size_t)half
                || fread((void *)(at + 2 * (uintptr_t)half), 1, 1, stream) != 1)
                return i;
            at += (uintptr_t)size;
        }
        return count;
    }
    return (int64_t)fread(buffer, (size_t)size, (size_t)count, stream) * size;
}

int64_t payload_fwrite_huge(const void *buffer, int64_t size, int64_t count, FILE *stream)
{
    if (!buffer || !stream || size <= 0 || count <= 0)
        return 0;
    if (size == INT64_MAX) {
        int64_t half = size / 2;
        uintptr_t at = (uintptr_t)buffer;
        for (int64_t i = 0; i < count; i++) {
            if (fwrite((const void *)at, 1, (size_t)half, stream) != (size_t)half
                || fwrite((const void *)(at + (uintptr_t)half), 1, (size_t)half, stream)
                       != (size_t)half
                || fwrite((const void *)(at + 2 * (uintptr_t)half), 1, 1, stream) != 1)
                return i;
            at += (uintptr_t)size;
        }
        return count;
    }
    return (int64_t)fwrite(buffer, (size_t)size, (size_t)count, stream) * size;
}

/* Where a group's files go: the directory components below the target,
 * from the top group down, each with the group that owns it. */

typedef struct component_s {
    char name[PAYLOAD_TEXT_SIZE];
    payload_group_t *owner;
    int own_index; /* index among its owner's components */
    int own_count;
} component_t;

typedef struct location_s {
    component_t *components;
    int count;
} location_t;

static void location_free(location_t *location)
{
    free(location->components);
    location->components = NULL;
    location->count = 0;
}

static int is_dot_name(const char *name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

/* Splits one group's directory into components appended to location. */
static int add_components(payload_t *payload, location_t *location, payload_group_t *group)
{
    /* the field, bounded: one copy to split, one for messages */
    char directory[PAYLOAD_TEXT_SIZE + 1], text[PAYLOAD_TEXT_SIZE + 1];
    memcpy(text, group->record + GROUP_DIRECTORY, PAYLOAD_TEXT_SIZE);
    text[PAYLOAD_TEXT_SIZE] = 0;
    memcpy(directory, text, sizeof directory);
    if (directory[0] == '/') {
        payload_error(payload, "Refusing absolute payload group directory: %s", text);
        return PAYLOAD_ERROR;
    }
    int first = location->count;
    char *save = NULL;
    for (char *part = strtok_r(directory, "/", &save); part; part = strtok_r(NULL, "/", &save)) {
        if (is_dot_name(part)) {
            payload_error(payload, "Refusing payload group directory outside the target: %s",
                          text);
            return PAYLOAD_ERROR;
        }
        component_t *grown = realloc(location->components,
                                     (size_t)(location->count + 1) * sizeof(component_t));
        if (!grown) {
            payload_error(payload, "Could not allocate a payload path");
            return PAYLOAD_ERROR;
        }
        location->components = grown;
        component_t *c = &location->components[location->count++];
        snprintf(c->name, sizeof c->name, "%s", part);
        c->owner = group;
        c->own_index = location->count - 1 - first;
    }
    for (int i = first; i < location->count; i++)
        location->components[i].own_count = location->count - first;
    return PAYLOAD_OK;
}

/* Resolves the chain of parent groups ending with group. */
static int resolve_location(payload_t *payload, payload_group_t *group, location_t *location)
{
    location->components = NULL;
    location->count = 0;
    long limit = hashmap_count(payload->groups);
    payload_group_t **chain = calloc((size_t)limit + 1, sizeof *chain);
    if (!chain) {
        payload_error(payload, "Could not allocate a payload path");
        return PAYLOAD_ERROR;
    }
    int n = 0;
    for (payload_group_t *g = group; g;) {
        if (n >= limit) {
            str_t *name = rec_text(group->record, GROUP_NAME);
            payload_error(payload, "Payload group chain loops: %s", str_buffer(name, 0));
            str_uninit(name);
            free(chain);
            return PAYLOAD_ERROR;
        }
        chain[n++] = g;
        str_t *parent = rec_text(g->record, GROUP_PARENT);
        if (str_empty(parent)) {
            str_uninit(parent);
            break;
        }
        g = payload_group(payload, parent);
        if (!g) {
            payload_error(payload, "Payload group does not exist :%s\n", str_buffer(parent, 0));
            str_uninit(parent);
            free(chain);
            return PAYLOAD_ERROR;
        }
        str_uninit(parent);
    }
    int result = PAYLOAD_OK;
    for (int i = n - 1; i >= 0 && result == PAYLOAD_OK; i--)
        result = add_components(payload, location, chain[i]);
    free(chain);
    if (result != PAYLOAD_OK)
        location_free(location);
    return result;
}

/* The path text of the first count components below target. */
static str_t *location_path(const str_t *target, const location_t *location, int count)
{
    str_t *path = str_dup(target);
    for (int i = 0; i < count && path; i++) {
        str_t *c = str_from_utf8(location->components[i].name);
        path_push(path, c);
        str_uninit(c);
    }
    return path;
}

/*
 * Opens the directory of the first count components below target without
 * following symbolic links; with create, missing ones are made with their
 * group's mode and marked as created. Answers a descriptor or -1.
 */
static int open_location(payload_t *payload, const str_t *target, location_t *location,
                         int count, int create)
{
    int fd = open(str_buffer((str_t *)target, 0), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (create)
            payload_error(payload, "Could not open target directory: %s",
                          str_buffer((str_t *)target, 0));
        return -1;
    }
    for (int i = 0; i < count; i++) {
        component_t *c = &location->components[i];
        int next = openat(fd, c->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            int mode = (int)rec_get(c->owner->record, GROUP_MODE);
            if (mkdirat(fd, c->name, (mode_t)mode & 07777) == 0) {
                int64_t flags = rec_get(c->owner->record, GROUP_FLAGS);
                rec_set(c->owner->record, GROUP_FLAGS, flags | PAYLOAD_FLAG_CREATED);
                if (c->owner->created < c->own_count - c->own_index)
                    c->owner->created = c->own_count - c->own_index;
            }
            next = openat(fd, c->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        close(fd);
        if (next < 0) {
            if (create) {
                str_t *path = location_path(target, location, i + 1);
                payload_error(payload, "Could not create payload directory: %s",
                              str_buffer(path, 0));
                str_uninit(path);
            }
            return -1;
        }
        fd = next;
    }
    return fd;
}

/* The name a file unpacks to: the last component of its source path. */
static int file_tail(payload_t *payload, const payload_file_t *file, char *tail)
{
    str_t *source = file_str(file, FILE_SOURCE);
    path_localise(source);
    const char *text = str_buffer(source, 0);
    const char *slash = text ? strrchr(text, '/') : NULL;
    snprintf(tail, PAYLOAD_TEXT_SIZE, "%s", slash ? slash + 1 : text ? text : "");
    int result = PAYLOAD_OK;
    if (!tail[0] || is_dot_name(tail)) {
        payload_error(payload, "Refusing payload file name outside the target: %s",
                      text ? text : "");
        result = PAYLOAD_ERROR;
    }
    str_uninit(source);
    return result;
}

/* One unpack or clean run: the package descriptor and the directory of
 * the group handled last, kept open between its files. */
typedef struct run_s {
    payload_t *payload;
    const str_t *target;
    payload_input_t input;
    payload_window_t window;
    int own_input;
    payload_group_t *group;
    location_t location;
    int directory;
    int create;
    int umask_bits; /* -2 until read */
} run_t;

static void run_forget_directory(run_t *run)
{
    if (run->directory >= 0)
        close(run->directory);
    run->directory = -1;
    run->group = NULL;
    location_free(&run->location);
}

static int run_open_input(run_t *run, FILE *stream)
{
    if (stream) {
        run->input.fd = fileno(stream);
        if (run->input.fd < 0)
            run->input.stream = stream; /* a memory stream: read through stdio */
        return PAYLOAD_OK;
    }
    payload_t *payload = run->payload;
    payload_message(payload, "opening payload file %s", str_buffer(payload->package, 0));
    run->input.fd = open(str_buffer(payload->package, 0), O_RDONLY | O_CLOEXEC);
    if (run->input.fd < 0) {
        payload_error(payload, "Could not open package file for read:%s",
                      str_buffer(payload->package, 0));
        return PAYLOAD_ERROR;
    }
    run->own_input = 1;
    return PAYLOAD_OK;
}

static void run_init(run_t *run, payload_t *payload, const str_t *target, int create)
{
    memset(run, 0, sizeof *run);
    run->payload = payload;
    run->target = target;
    run->input.fd = -1;
    run->input.stream = NULL;
    run->input.window = &run->window;
    run->directory = -1;
    run->create = create;
    run->umask_bits = -2;
}

static void run_finish(run_t *run)
{
    run_forget_directory(run);
    if (run->own_input)
        close(run->input.fd);
    run->input.fd = -1;
    run->input.stream = NULL;
    run->own_input = 0;
}

/* Opens (with create, makes) the directory of a group for this run. */
static int run_directory(run_t *run, payload_group_t *group)
{
    if (run->group == group && run->directory >= 0)
        return run->directory;
    run_forget_directory(run);
    if (resolve_location(run->payload, group, &run->location) != PAYLOAD_OK)
        return -1;
    run->directory = open_location(run->payload, run->target, &run->location,
                                   run->location.count, run->create);
    if (run->directory >= 0)
        run->group = group;
    else
        location_free(&run->location);
    return run->directory;
}

static payload_group_t *group_of_file(payload_t *payload, const payload_file_t *file,
                                      int report)
{
    str_t *name = file_str(file, FILE_GROUP);
    payload_group_t *group = payload_group(payload, name);
    if (!group && report)
        payload_error(payload, "Payload group does not exist :%s\n", str_buffer(name, 0));
    str_uninit(name);
    return group;
}

/*
 * Opens an output file below dir without following links. A new file is
 * created with the permission bits of mode; *exact tells whether they
 * came out as mode (no umask bit cleared them, no special bits). A file
 * that already exists must be a regular file and is emptied.
 */
static int open_output(int dir, const char *tail, int mode, int umask_bits, int *created,
                       int *exact)
{
    /* O_NONBLOCK: opening a planted pipe must fail, not wait; it has no
     * effect on the regular file written afterwards */
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    *created = 0;
    *exact = 0;
    int fd = openat(dir, tail, flags | O_CREAT | O_EXCL, (mode_t)(mode & 0777));
    if (fd >= 0) {
        *created = 1;
        *exact = umask_bits >= 0 && (mode & 07000) == 0 && (mode & 0777 & umask_bits) == 0;
        return fd;
    }
    if (errno != EEXIST)
        return -1;
    fd = openat(dir, tail, flags);
    if (fd < 0)
        return -1;
    struct stat st;
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL; /* a device, pipe or socket is never written */
    else if (ftruncate(fd, 0) != 0)
        error = errno;
    if (error) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

/* The process's umask, read without changing it; -1 when unknown. */
static int current_umask(void)
{
    FILE *status = fopen("/proc/self/status", "re");
    if (!status)
        return -1;
    char line[256];
    int value = -1;
    while (fgets(line, sizeof line, status)) {
        unsigned bits;
        if (sscanf(line, "Umask: %o", &bits) == 1) {
            value = (int)(bits & 0777);
            break;
        }
    }
    fclose(status);
    return value;
}

static str_t *output_path(const run_t *run, const char *tail)
{
    str_t *output = location_path(run->target, &run->location, run->location.count);
    str_t *t = str_from_utf8(tail);
    path_push(output, t);
    str_uninit(t);
    return output;
}

static int unpack_one(run_t *run, payload_file_t *file)
{
    payload_t *payload = run->payload;
    payload_notify(payload, PAYLOAD_NOTIFY_FILE, "%s", file_text(file, FILE_NAME));

    char tail[PAYLOAD_TEXT_SIZE];
    /* the files of a group follow each other: the group of the file
     * before is the one the map holds under a name of the same bytes */
    payload_group_t *group = run->group
            && rec_text_is(run->group->record, GROUP_NAME, file_text(file, FILE_GROUP))
        ? run->group
        : group_of_file(payload, file, 1);
    if (!group || file_tail(payload, file, tail) != PAYLOAD_OK)
        return PAYLOAD_ERROR;
    int dir = run_directory(run, group);
    if (dir < 0)
        return PAYLOAD_ERROR;
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "filename tail:%s", tail);

    /* texts for messages, only built when someone reads them */
    str_t *source = payload->notify ? file_str(file, FILE_SOURCE) : NULL;
    str_t *output = payload->notify ? output_path(run, tail) : NULL;
    payload_notify(payload, PAYLOAD_NOTIFY_TEXT, "payload unpacking file: %s to %s",
                   str_buffer(source, 0), str_buffer(output, 0));

    if (run->umask_bits == -2)
        run->umask_bits = current_umask();
    const int mode = (int)(file_get(file, FILE_MODE) & 07777);
    int result = PAYLOAD_OK;
    int created = 0, exact = 0;
    int out = open_output(dir, tail, mode, run->umask_bits, &created, &exact);
    int failed = 0;
    if (out < 0) {
        if (!output)
            output = output_path(run, tail);
        payload_error(payload, "Could not open output file for write: %s", str_buffer(output, 0));
        result = PAYLOAD_ERROR;
    } else {
        if (created)
            file_set(file, FILE_FLAGS, file_get(file, FILE_FLAGS) | PAYLOAD_FLAG_CREATED);
        int64_t offset = file_get(file, FILE_OFFSET);
        int64_t length = file_get(file, FILE_LENGTH);
        payload_message(payload, "Seeking to %lld for file %s", (long long)offset,
                        str_buffer(source, 0));
        int64_t copied = length > 0 ? payload_copy_range(payload, run->input, offset, out, length,
                                                         NULL, NULL, &failed)
                                    : 0;
        const char *what = NULL;
        /* the mode on the open descriptor, never through the path */
        if (!exact && fchmod(out, (mode_t)mode) != 0 && !failed)
            what = "Could not set the mode of ";
        if (close(out) != 0 && !failed && !what)
            what = "Could not write output file: ";
        if (payload->cancel) {
            result = PAYLOAD_CANCELLED;
        } else if (failed || what || copied != length) {
            if (!output)
                output = output_path(run, tail);
            if (what)
                payload_error(payload, "%s%s", what, str_buffer(output, 0));
            else if (!failed)
                payload_error(payload, "Short copy of %s: %lld of %lld bytes",
                              str_buffer(output, 0), (long long)copied, (long long)length);
            result = PAYLOAD_ERROR;
        }
    }
    str_uninit(source);
    str_uninit(output);
    return result;
}

/* Whether a file belongs to a group, by the same lookup that places it. */
static int in_group(payload_t *payload, const payload_file_t *file, const payload_group_t *group)
{
    return group_of_file(payload, file, 0) == group;
}

/* Unpacks one group, or every file when group is null; answers the
 * first error. */
static int unpack_walk(payload_t *payload, payload_group_t *group, const str_t *target,
                       FILE *stream)
{
    run_t run;
    run_init(&run, payload, target, 1);
    if (run_open_input(&run, stream) != PAYLOAD_OK)
        return PAYLOAD_ERROR;
    int64_t total = group ? rec_get(group->record, GROUP_BYTES)
                          : payload->info ? rec_get(payload->info, INFO_DATA)
                                          : 0;
    payload_notify(payload, PAYLOAD_NOTIFY_BEGIN, "%lld", (long long)total);
    int first = PAYLOAD_OK;
    for (long i = 0; i < hashmap_count(payload->files) && !payload->cancel; i++) {
        payload_file_t *file = hashmap_value_at(payload->files, i);
        if (group && !in_group(payload, file, group))
            continue;
        int result = unpack_one(&run, file);
        if (result != PAYLOAD_OK && first == PAYLOAD_OK)
            first = result;
    }
    run_finish(&run);
    payload_notify(payload, PAYLOAD_NOTIFY_END, "%lld", (long long)total);
    return first;
}

static int unpack_single(payload_t *payload, payload_file_t *file, const str_t *target,
                         FILE *stream)
{
    int64_t length = file_get(file, FILE_LENGTH);
    payload_notify(payload, PAYLOAD_NOTIFY_BEGIN, "%lld", (long long)length);
    run_t run;
    run_init(&run, payload, target, 1);
    int result = run_open_input(&run, stream);
    if (result == PAYLOAD_OK)
        result = unpack_one(&run, file);
    run_finish(&run);
    payload_notify(payload, PAYLOAD_NOTIFY_END, "%lld", (long long)length);
    return result;
}

/* A pending cancel answers 1009 and is cleared. */
static int cancel_rule(payload_t *payload, int result)
{
    if (payload->cancel) {
        payload->cancel = 0;
        return PAYLOAD_CANCELLED;
    }
    return result;
}

static const str_t *target_or_tmp(const str_t *target, str_t **fallback)
{
    *fallback = NULL;
    if (!str_empty(target))
        return target;
    *fallback = str_from_cstr("/tmp");
    return *fallback;
}

static const str_t *target_or_current(const str_t *target, str_t **fallback)
{
    *fallback = NULL;
    if (!str_empty(target))
        return target;
    *fallback = str_from_cstr(".");
    return *fallback;
}

int payload_unpack_handle(payload_t *payload, const str_t *name, const str_t *target,
                          FILE *stream)
{
    if (!payload)
        return PAYLOAD_NOT_LOADED;
    payload_enter(payload);
    payload_message(payload, "@@@ unpack1");
    if (!payload_loaded(payload)) {
        payload_error(payload, "No payload loaded");
        return payload_leave(payload, PAYLOAD_NOT_LOADED);
    }
    str_t *fallback;
    target = target_or_tmp(target, &fallback);
    int result;
    payload_file_t *file = str_empty(name) ? NULL : payload_file(payload, name);
    payload_group_t *group = str_empty(name) ? NULL : payload_group(payload, name);
    if (str_empty(name)) {
        result = unpack_walk(payload, NULL, target, stream);
    } else if (file && !payload->cancel) {
        result = unpack_single(payload, file, target, stream);
        /* a file that failed is tried as a group of that name, if any */
        if (result != PAYLOAD_OK && result != PAYLOAD_CANCELLED && group)
            result = unpack_walk(payload, group, target, stream);
    } else if (group) {
        result = unpack_walk(payload, group, target, stream);
    } else {
        result = PAYLOAD_NOT_FOUND;
    }
    str_uninit(fallback);
    return payload_leave(payload, cancel_rule(payload, result));
}

int payload_unpack(payload_t *payload, const str_t *name, const str_t *target)
{
    return payload_unpack_handle(payload, name, target, NULL);
}

int payload_unpack_group_handle(payload_t *payload, const str_t *group, const str_t *target,
                                FILE *stream)
{
    if (!payload)
        return PAYLOAD_NOT_LOADED;
    payload_enter(payload);
    if (!payload_loaded(payload)) {
        payload_error(payload, "No payload loaded");
        return payload_leave(payload, PAYLOAD_NOT_LOADED);
    }
    str_t *fallback;
    target = target_or_current(target, &fallback);
    int result;
    if (str_empty(group)) {
        result = unpack_walk(payload, NULL, target, stream);
    } else {
        payload_group_t *g = payload_group(payload, group);
        result = g ? unpack_walk(payload, g, target, stream) : PAYLOAD_NOT_FOUND;
    }
    str_uninit(fallback);
    return payload_leave(payload, cancel_rule(payload, result));
}

int payload_unpack_group(payload_t *payload, const str_t *group, const str_t *target)
{
    return payload_unpack_group_handle(payload, group, target, NULL);
}

int payload_unpack_file_handle(payload_t *payload, const str_t *file, const str_t *target,
                               FILE *stream)
{
    if (!payload)
        return PAYLOAD_NOT_FOUND;
    payload_enter(payload);
    str_t *fallback;
    target = target_or_current(target, &fallback);
    payload_file_t *f = payload_file(payload, file);
    int result = PAYLOAD_NOT_FOUND;
    if (f && !payload->cancel)
        result = unpack_single(payload, f, target, stream);
    str_uninit(fallback);
    return payload_leave(payload, cancel_rule(payload, result));
}

int payload_unpack_file(payload_t *payload, const str_t *file, const str_t *target)
{
    return payload_unpack_file_handle(payload, file, target, NULL);
}

int payload_output_path(payload_t *payload, const str_t *file, const str_t *target, str_t *path)
{
    if (!payload)
        return PAYLOAD_NOT_LOADED;
    payload_enter(payload);
    if (!payload_loaded(payload)) {
        payload_error(payload, "No payload loaded");
        return payload_leave(payload, PAYLOAD_NOT_LOADED);
    }
    payload_file_t *f = payload_file(payload, file);
    if (!f)
        return payload_leave(payload, PAYLOAD_NOT_FOUND);
    char tail[PAYLOAD_TEXT_SIZE];
    payload_group_t *group = group_of_file(payload, f, 1);
    if (!group || file_tail(payload, f, tail) != PAYLOAD_OK)
        return payload_leave(payload, PAYLOAD_ERROR);
    str_t *fallback;
    run_t run;
    run_init(&run, payload, target_or_tmp(target, &fallback), 0);
    int result = resolve_location(payload, group, &run.location);
    if (result == PAYLOAD_OK) {
        str_t *output = output_path(&run, tail);
        if (output && path)
            str_cpy(path, output);
        else if (!output)
            result = PAYLOAD_ERROR;
        str_uninit(output);
    }
    run_finish(&run);
    str_uninit(fallback);
    return payload_leave(payload, result);
}

/* Cleaning */

/* Removes a file the unpack created; one that is gone already is no
 * failure. */
static int clean_file(run_t *run, payload_file_t *file)
{
    if (!(file_get(file, FILE_FLAGS) & PAYLOAD_FLAG_CREATED))
        return PAYLOAD_OK;
    char tail[PAYLOAD_TEXT_SIZE];
    payload_group_t *group = group_of_file(run->payload, file, 0);
    if (!group || file_tail(run->payload, file, tail) != PAYLOAD_OK)
        return PAYLOAD_ERROR;
    errno = 0;
    int dir = run_directory(run, group);
    if (dir < 0 && errno == ENOENT)
        return PAYLOAD_OK;
    if (dir < 0) {
        payload_error(run->payload, "Could not open the payload directory of file %s to clean it",
                      file_text(file, FILE_NAME));
        return PAYLOAD_ERROR;
    }
    if (unlinkat(dir, tail, 0) != 0 && errno != ENOENT) {
        const int error = errno;
        str_t *path = output_path(run, tail);
        payload_error(run->payload, "Could not remove payload file: %s (%s)", str_buffer(path, 0),
                      strerror(error));
        str_uninit(path);
        return PAYLOAD_ERROR;
    }
    return PAYLOAD_OK;
}

typedef struct created_dir_s {
    payload_group_t *group;
    int depth; /* components from the target down to this directory */
    long order;
} created_dir_t;

static int deeper_first(const void *a, const void *b)
{
    const created_dir_t *x = a, *y = b;
    if (x->depth != y->depth)
        return x->depth > y->depth ? -1 : 1;
    return x->order < y->order ? -1 : x->order > y->order;
}

/* Removes the directories an unpack created for the given groups,
 * deepest first, so a created parent goes after its children. One that
 * still holds anything stays, one that is gone already is no failure. */
static int clean_directories(payload_t *payload, const str_t *target, payload_group_t **groups,
                              long count)
{
    created_dir_t *dirs = NULL;
    long n = 0;
    for (long i = 0; i < count; i++) {
        payload_group_t *g = groups[i];
        if (!(rec_get(g->record, GROUP_FLAGS) & PAYLOAD_FLAG_CREATED) || g->created <= 0)
            continue;
        location_t location;
        if (resolve_location(payload, g, &location) != PAYLOAD_OK)
            continue;
        int own = location.count > 0 ? location.components[location.count - 1].own_count : 0;
        int created = g->created < own ? g->created : own;
        created_dir_t *grown = realloc(dirs, (size_t)(n + created) * sizeof *dirs);
        if (grown) {
            dirs = grown;
            for (int k = 0; k < created; k++) {
                dirs[n].group = g;
                dirs[n].depth = location.count - k;
                dirs[n].order = n;
                n++;
            }
        }
        location_free(&location);
    }
    if (n > 0)
        qsort(dirs, (size_t)n, sizeof *dirs, deeper_first);
    int result = PAYLOAD_OK;
    for (long i = 0; i < n; i++) {
        location_t location;
        if (resolve_location(payload, dirs[i].group, &location) != PAYLOAD_OK)
            continue;
        int depth = dirs[i].depth;
        errno = 0;
        int parent = open_location(payload, target, &location, depth - 1, 0);
        int failed = parent < 0 && errno != ENOENT;
        if (parent >= 0) {
            failed = unlinkat(parent, location.components[depth - 1].name, AT_REMOVEDIR) != 0
                && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST;
            close(parent);
        }
        if (failed) {
            const int error = errno;
            str_t *path = location_path(target, &location, depth);
            payload_error(payload, "Could not remove payload directory: %s (%s)",
                          str_buffer(path, 0), strerror(error));
            str_uninit(path);
            result = PAYLOAD_ERROR;
        }
        location_free(&location);
    }
    free(dirs);
    return result;
}

static int clean_groups(payload_t *payload, const str_t *name, const str_t *target)
{
    long count = 0;
    payload_group_t **groups = NULL;
    payload_group_t *named = NULL;
    if (str_empty(name)) {
        count = hashmap_count(payload->groups);
        groups = calloc((size_t)count + 1, sizeof *groups);
        for (long i = 0; groups && i < count; i++)
            groups[i] = hashmap_value_at(payload->groups, i);
    } else if ((named = payload_group(payload, name))) {
        count = 1;
        groups = calloc(1, sizeof *groups);
        if (groups)
            groups[0] = named;
    }
    if (!groups)
        return count > 0 ? PAYLOAD_ERROR : PAYLOAD_OK;

    int result = PAYLOAD_OK;
    run_t run;
    run_init(&run, payload, target, 0);
    for (long i = 0; i < hashmap_count(payload->files); i++) {
        payload_file_t *file = hashmap_value_at(payload->files, i);
        payload_group_t *group = group_of_file(payload, file, 0);
        if (group && (!named || group == named) && clean_file(&run, file) != PAYLOAD_OK)
            result = PAYLOAD_ERROR;
    }
    run_finish(&run);
    if (clean_directories(payload, target, groups, count) != PAYLOAD_OK)
        result = PAYLOAD_ERROR;
    free(groups);
    return result;
}

int payload_clean(payload_t *payload, const str_t *name, const str_t *target)
{
    if (!payload_loaded(payload))
        return PAYLOAD_OK;
    payload_enter(payload);
    str_t *fallback;
    target = target_or_tmp(target, &fallback);
    payload_file_t *file = str_empty(name) ? NULL : payload_file(payload, name);
    int result;
    if (file) {
        run_t run;
        run_init(&run, payload, target, 0);
        result = clean_file(&run, file);
        run_finish(&run);
    } else {
        result = clean_groups(payload, name, target);
    }
    str_uninit(fallback);
    return payload_leave(payload, result);
}

int payload_clean_group(payload_t *payload, const str_t *group, const str_t *target)
{
    if (!payload_loaded(payload))
        return PAYLOAD_OK;
    payload_enter(payload);
    str_t *fallback;
    target = target_or_tmp(target, &fallback);
    int result = clean_groups(payload, group, target);
    str_uninit(fallback);
    return payload_leave(payload, result);
}
