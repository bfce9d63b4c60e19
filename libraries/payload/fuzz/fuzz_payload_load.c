/*
 * Loads arbitrary bytes as a payload, and when they load, asks every
 * question a caller may ask, unpacks everything below a private folder
 * and cleans it again. The folder must be empty afterwards: cleaning
 * removes exactly what the unpack created, and nothing is ever written
 * outside it.
 */
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "payload.h"

static int is_empty(const char *dir)
{
    DIR *d = opendir(dir);
    if (!d)
        return 0;
    int empty = 1;
    struct dirent *e;
    while ((e = readdir(d)))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            empty = 0;
    closedir(d);
    return empty;
}

static void ask(payload_t *payload)
{
    str_t *name = str_init(), *other = str_init(), *path = str_init();
    int64_t n = 0;
    for (int64_t i = 0; payload_group_entry(payload, i, name, other, NULL, &n, NULL) == 0; i++) {
        payload_group_file_count(payload, name);
        payload_size(payload, name, 3);
        str_cpy(path, name);
        str_push(path, other, "/");
        str_uninit(payload_symbol_for_path(payload, path));
    }
    for (int64_t i = 0; payload_file_entry(payload, i, name, other, &n, NULL) == 0; i++) {
        payload_file_length(payload, name);
        str_cpy(path, other);
        str_push(path, name, "/");
        str_uninit(payload_symbol_for_path(payload, path));
    }
    void *custom = NULL;
    int64_t length = 0;
    payload_get_custom_data(payload, &custom, &length);
    if (length > 0 && custom)
        (void)((volatile const char *)custom)[length - 1];
    str_uninit(name);
    str_uninit(other);
    str_uninit(path);
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    /* one context for the run, as a caller loading again and again keeps
     * it: every load starts by clearing it, and the copy buffer stays */
    static payload_t *payload;
    if (!payload) {
        str_t *marker = str_from_cstr(PAYLOAD_MARKER);
        payload = payload_init(marker);
        str_uninit(marker);
    }
    const char *folder = getenv("PAYLOAD_FUZZ_TARGET");
    FILE *stream = size ? fmemopen((void *)data, size, "r") : NULL;
    if (payload_load_handle(payload, stream) == 0) {
        ask(payload);
        if (folder && is_empty(folder)) {
            str_t *target = str_from_cstr(folder);
            payload_unpack_handle(payload, NULL, target, stream);
            payload_clean(payload, NULL, target);
            str_uninit(target);
            if (!is_empty(folder)) {
                fprintf(stderr, "clean left files in %s\n", folder);
                abort();
            }
        }
    }
    if (stream)
        fclose(stream);
    return 0;
}
