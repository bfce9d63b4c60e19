/*
 * Gives a generic hashmap its str_t key handling through one static record: insertion stores a
 * copy of the key, lookup pairs the hash with the equality test, and teardown reads the record
 * back from the map.
 */
#include "vuskutil.h"

#include <string.h>

/* One information record for every string-keyed map of the process. */
static const hashmap_info_t gStrPtrInfo = {
    str_equal, str_hash, str_copy_key, str_init_key, str_uninit_key, 16, 1,
};

hashmap_t *hashmap_str_ptr_init(long size)
{
    return hashmap_init(size, &gStrPtrInfo);
}

void hashmap_str_ptr_uninit(hashmap_t *map)
{
    hashmap_uninit(map, hashmap_info(map));
}

int str_equal(const void *a, const void *b)
{
    return str_cmp(a, b) == 0;
}

uint64_t str_hash(const void *key)
{
    /* At most eight leading bytes count: "ab" gives 0x6162, and longer keys with the same first
       eight bytes collide, leaving str_equal to tell them apart. */
    const char *bytes = str_buffer((str_t *)key, 0);
    if (!bytes)
        return 0;
    size_t n = strlen(bytes);
    const unsigned char *p = (const unsigned char *)bytes;
    uint64_t h = 0;
    if (n > 8) {
        for (int i = 7; i >= 0; i--)
            h = (h << 8) | p[i];
        return h;
    }
    for (size_t i = 0; i < n; i++)
        h = (h << 8) | (uint64_t)(int64_t)(signed char)p[i];
    return h;
}

void *str_copy_key(const void *key)
{
    str_t *copy = str_init();
    /* A copy that could not be filled is released here, since the caller only sees null. */
    if (copy && !str_cpy(copy, key)) {
        str_uninit(copy);
        return NULL;
    }
    return copy;
}

int str_init_key(void *key)
{
    (void)key;
    return 0;
}

void str_uninit_key(void *key)
{
    str_uninit(key);
}

long str_length(const void *key)
{
    return str_len(key) + 1;
}
