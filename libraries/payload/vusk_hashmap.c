#include "vuskutil.h"

#include <stdlib.h>
#include <string.h>

/*
 * Entries live in one array in insertion order (the walk order); buckets
 * chain entry indices. Nothing is ever removed except by hashmap_clear.
 */
typedef struct entry_s {
    void *key;
    void *value;
    uint64_t hash;
    long next; /* next entry index in the bucket, -1 at the end */
} entry_t;

struct hashmap_s {
    const hashmap_info_t *info;
    entry_t *entries;
    long count;
    long capacity;
    long *buckets;
    long bucketCount;
};

struct hashmapiter_s {
    const hashmap_t *map;
    long index;
};

static long *new_buckets(long n)
{
    long *b = malloc((size_t)n * sizeof(long));
    if (b)
        for (long i = 0; i < n; i++)
            b[i] = -1;
    return b;
}

hashmap_t *hashmap_init(long size, const hashmap_info_t *info)
{
    if (!info || !info->equal || !info->hash || !info->copy_key)
        return NULL;
    hashmap_t *map = calloc(1, sizeof(hashmap_t));
    if (!map)
        return NULL;
    map->info = info;
    map->bucketCount = size > 0 && size < (1L << 30) ? size : 17;
    map->buckets = new_buckets(map->bucketCount);
    if (!map->buckets) {
        free(map);
        return NULL;
    }
    return map;
}

void hashmap_clear(hashmap_t *map)
{
    if (!map)
        return;
    for (long i = 0; i < map->count; i++)
        if (map->info->uninit_key)
            map->info->uninit_key(map->entries[i].key);
    map->count = 0;
    for (long i = 0; i < map->bucketCount; i++)
        map->buckets[i] = -1;
}

void hashmap_uninit(hashmap_t *map, const hashmap_info_t *info)
{
    if (!map)
        return;
    if (info)
        map->info = info;
    hashmap_clear(map);
    free(map->entries);
    free(map->buckets);
    free(map);
}

const hashmap_info_t *hashmap_info(const hashmap_t *map)
{
    return map ? map->info : NULL;
}

long hashmap_count(const hashmap_t *map)
{
    return map ? map->count : 0;
}

static long find_index(const hashmap_t *map, const void *key, uint64_t hash)
{
    for (long i = map->buckets[hash % (uint64_t)map->bucketCount]; i >= 0; i = map->entries[i].next)
        if (map->entries[i].hash == hash && map->info->equal(map->entries[i].key, key))
            return i;
    return -1;
}

static void grow(hashmap_t *map)
{
    long load = map->info->load > 0 && map->info->load <= 1024 ? map->info->load : 16;
    long growth = map->info->growth > 0 && map->info->growth < 8 ? map->info->growth : 1;
    if (map->count * 16 <= map->bucketCount * load)
        return;
    if (map->bucketCount > (1L << 40))
        return;
    long n = map->bucketCount << growth;
    long *b = new_buckets(n);
    if (!b)
        return; /* keep the longer chains */
    free(map->buckets);
    map->buckets = b;
    map->bucketCount = n;
    for (long i = 0; i < map->count; i++) {
        long slot = (long)(map->entries[i].hash % (uint64_t)n);
        map->entries[i].next = b[slot];
        b[slot] = i;
    }
}

int hashmap_insert(hashmap_t *map, const void *key, void *value)
{
    return hashmap_replace(map, key, value, NULL);
}

/* Stores value under key; with adopt, key itself is stored (or released
 * when it is not needed) instead of a copy of it. */
static int put(hashmap_t *map, void *key, void *value, void **previous, int adopt)
{
    if (previous)
        *previous = NULL;
    if (!map)
        return -1;
    uint64_t hash = map->info->hash(key);
    long i = find_index(map, key, hash);
    if (i >= 0) {
        if (previous)
            *previous = map->entries[i].value;
        map->entries[i].value = value;
        if (adopt && map->info->uninit_key)
            map->info->uninit_key(key);
        return 0;
    }
    if (map->count == map->capacity) {
        long capacity = map->capacity ? map->capacity * 2 : 16;
        entry_t *e = realloc(map->entries, (size_t)capacity * sizeof(entry_t));
        if (!e) {
            if (adopt && map->info->uninit_key)
                map->info->uninit_key(key);
            return -1;
        }
        map->entries = e;
        map->capacity = capacity;
    }
    void *stored = adopt ? key : map->info->copy_key(key);
    if (!stored)
        return -1;
    if (map->info->init_key && map->info->init_key(stored) != 0) {
        if (map->info->uninit_key)
            map->info->uninit_key(stored);
        return -1;
    }
    entry_t *e = &map->entries[map->count];
    e->key = stored;
    e->value = value;
    e->hash = hash;
    long slot = (long)(hash % (uint64_t)map->bucketCount);
    e->next = map->buckets[slot];
    map->buckets[slot] = map->count;
    map->count++;
    grow(map);
    return 0;
}

int hashmap_replace(hashmap_t *map, const void *key, void *value, void **previous)
{
    return put(map, (void *)key, value, previous, 0);
}

int hashmap_replace_taking(hashmap_t *map, void *key, void *value, void **previous)
{
    return put(map, key, value, previous, 1);
}

int hashmap_copy(hashmap_t *map, const hashmap_t *from, void *(*copy_value)(const void *value),
                 void (*release_value)(void *value))
{
    if (!map || !from || !copy_value || map->info != from->info || map->count != 0)
        return -1;
    /* the same buckets and chains: nothing is hashed again */
    long *buckets = malloc((size_t)from->bucketCount * sizeof(long));
    entry_t *entries = from->count ? malloc((size_t)from->count * sizeof(entry_t)) : NULL;
    if (!buckets || (from->count && !entries)) {
        free(buckets);
        free(entries);
        return -1;
    }
    memcpy(buckets, from->buckets, (size_t)from->bucketCount * sizeof(long));
    long done = 0;
    for (; done < from->count; done++) {
        const entry_t *e = &from->entries[done];
        void *key = map->info->copy_key(e->key);
        if (key && map->info->init_key && map->info->init_key(key) != 0) {
            if (map->info->uninit_key)
                map->info->uninit_key(key);
            key = NULL;
        }
        void *value = key ? copy_value(e->value) : NULL;
        if (!value) {
            if (key && map->info->uninit_key)
                map->info->uninit_key(key);
            break;
        }
        entries[done] = *e;
        entries[done].key = key;
        entries[done].value = value;
    }
    if (done < from->count) {
        for (long i = 0; i < done; i++) {
            if (map->info->uninit_key)
                map->info->uninit_key(entries[i].key);
            if (release_value)
                release_value(entries[i].value);
        }
        free(buckets);
        free(entries);
        return -1;
    }
    free(map->buckets);
    free(map->entries);
    map->buckets = buckets;
    map->bucketCount = from->bucketCount;
    map->entries = entries;
    map->count = map->capacity = from->count;
    return 0;
}

static hashmapiter_t *new_iter(const hashmap_t *map, long index)
{
    hashmapiter_t *it = malloc(sizeof(hashmapiter_t));
    if (it) {
        it->map = map;
        it->index = index;
    }
    return it;
}

hashmapiter_t *hashmap_find(hashmap_t *map, const void *key)
{
    if (!map)
        return NULL;
    long i = find_index(map, key, map->info->hash(key));
    return new_iter(map, i >= 0 ? i : map->count);
}

int hashmap_has(const hashmap_t *map, const void *key)
{
    return map && find_index(map, key, map->info->hash(key)) >= 0;
}

void *hashmap_get(const hashmap_t *map, const void *key)
{
    if (!map)
        return NULL;
    long i = find_index(map, key, map->info->hash(key));
    return i >= 0 ? map->entries[i].value : NULL;
}

void *hashmap_value_at(const hashmap_t *map, long index)
{
    if (!map || index < 0 || index >= map->count)
        return NULL;
    return map->entries[index].value;
}

hashmapiter_t *hashmap_begin(hashmap_t *map)
{
    return map ? new_iter(map, 0) : NULL;
}

hashmapiter_t *hashmap_end(hashmap_t *map)
{
    return map ? new_iter(map, map->count) : NULL;
}

int hashmapiter_is_end(const hashmapiter_t *it)
{
    return !it || !it->map || it->index >= it->map->count;
}

void *hashmapiter_dereference(const hashmapiter_t *it)
{
    return hashmapiter_is_end(it) ? NULL : it->map->entries[it->index].value;
}

hashmapiter_t *hashmapiter_next(hashmapiter_t *it)
{
    if (!hashmapiter_is_end(it))
        it->index++;
    return it;
}

int hashmapiter_equal(const hashmapiter_t *a, const hashmapiter_t *b)
{
    if (hashmapiter_is_end(a) || hashmapiter_is_end(b))
        return hashmapiter_is_end(a) && hashmapiter_is_end(b);
    return a->map == b->map && a->index == b->index;
}

int hashmapiter_not_equal(const hashmapiter_t *a, const hashmapiter_t *b)
{
    return !hashmapiter_equal(a, b);
}

void hashmapiter_uninit(hashmapiter_t *it)
{
    free(it);
}
