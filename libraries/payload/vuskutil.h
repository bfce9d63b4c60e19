#ifndef VUSKUTIL_H
#define VUSKUTIL_H

/*
 * Strings, paths, string-keyed maps and memory: the plain utility layer
 * under the payload archive and the file copy. C linkage, no Qt.
 *
 * Strings are handles (str_t *). Every string is held as UTF-8 whatever
 * encoding it was built from, so equal texts compare, hash and look up
 * alike. A null handle reads as an empty string; functions that change a
 * string fail on it. C strings (str_from_cstr, str_cstrn, ...) are UTF-8.
 *
 * Conventions: predicates answer 1 or 0; path actions answer 0 on success
 * and -1 with errno set; string setters answer 1 when the input was well
 * formed (malformed sequences are stored as U+FFFD and answer 0).
 */

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Memory */

/* Zero-filled block of bytes, or null. */
void *memory_allocate(size_t bytes);
/* Accepts null. */
void memory_free(void *block);

/* Strings */

typedef struct str_s str_t;

enum {
    STR_ENCODING_ASCII = 0,
    STR_ENCODING_UTF8 = 1,
    STR_ENCODING_UTF16 = 2, /* machine byte order */
    STR_ENCODING_UTF16BE = 3,
    STR_ENCODING_UTF16LE = 4,
    STR_ENCODING_UTF32 = 5 /* machine byte order */
};

/* New strings; release with str_uninit. Null only when memory runs out. */
str_t *str_init(void);
str_t *str_from_cstr(const char *text);
str_t *str_from_utf8(const char *text);
/* count is in bytes; a NUL inside the bytes is kept as a character. */
str_t *str_from(const void *bytes, long count, long encoding);
str_t *str_dup(const str_t *s);
void str_uninit(str_t *s);

int str_set(str_t *s, const void *bytes, long count, long encoding);
int str_ascii_set(str_t *s, const char *text);
int str_utf8_set(str_t *s, const char *text);

void str_clear(str_t *s);
int str_empty(const str_t *s);
/* Number of characters (code points). */
long str_len(const str_t *s);
/* 0 when equal; otherwise the sign of the first differing code point. */
int str_cmp(const str_t *a, const str_t *b);
/* Copies the text of src into dst; answers dst. */
str_t *str_cpy(str_t *dst, const str_t *src);
/* Appends t to s; answers s. */
str_t *str_cat(str_t *s, const str_t *t);
/* Appends separator and t (only t when s is empty); answers s. */
str_t *str_push(str_t *s, const str_t *t, const char *separator);
/* Puts t and separator in front (only t when s is empty); answers s. */
str_t *str_unshift(str_t *s, const str_t *t, const char *separator);
/*
 * Remove and answer the first (shift) or last (pop) element as a new
 * string, null when s is empty. str_shift and str_pop split at any one
 * of the characters in separators; the _str forms at the whole text.
 */
str_t *str_shift(str_t *s, const char *separators);
str_t *str_shift_str(str_t *s, const char *separator);
str_t *str_pop(str_t *s, const char *separators);
str_t *str_pop_str(str_t *s, const char *separator);
/* The character at index as Latin-1 (0 above U+00FF or past the end). */
signed char str_at(const str_t *s, long index);

/*
 * Bytes the text needs in an encoding, with its terminator (one unit of
 * the encoding); -1 when the encoding cannot hold the text.
 */
long str_encoding_requires_bytes(const str_t *s, long encoding);
/* The text in an encoding, terminated; fails (0) when it does not fit. */
int str_get(const str_t *s, void *buffer, long size, long encoding);
/*
 * The NUL-terminated UTF-8 bytes, kept by the string (valid until it
 * changes), with room for at least size bytes; null for a null handle.
 */
const char *str_buffer(str_t *s, long size);
/*
 * Copy the UTF-8 form into buffer, at most size bytes with the NUL,
 * never cutting a character; answer the bytes copied without the NUL.
 */
long str_cstrn(const str_t *s, char *buffer, long size);
long str_utf8_cstrn(const str_t *s, char *buffer, long size);
/* As str_cstrn with *size the buffer size; *size then holds the bytes
 * the whole text needs with its NUL. */
long str_cstr(const str_t *s, char *buffer, long *size);
/* New terminated buffers, freed with memory_free; null on failure. */
char *str_cstr_alloc(const str_t *s);
char *str_utf8_alloc(const str_t *s);
uint16_t *str_utf16_alloc(const str_t *s);
uint16_t *str_utf16be_alloc(const str_t *s);
uint16_t *str_utf16le_alloc(const str_t *s);

/* Paths (strings of '/'-separated components) */

FILE *path_fopen(const str_t *path, const char *mode);
/* 1 when the path could be examined (stat), record filled. */
int path_stat(const str_t *path, struct stat *record);
int path_exists(const str_t *path);
int path_is_absolute(const str_t *path);
/* Appends a component with one '/' between; answers path. */
str_t *path_push(str_t *path, const str_t *component);
/* Remove and answer the last or first component; null when empty. */
str_t *path_pop(str_t *path);
str_t *path_shift(str_t *path);
/* Turns foreign separators ('\\') into '/'; answers path. */
str_t *path_localise(str_t *path);
int path_mkdir(const str_t *path, int mode);
int path_rmdir(const str_t *path);
int path_unlink(const str_t *path);
int path_chmod(const str_t *path, int mode);

/* Maps: keys through the operations of a hashmap_info_t, values are the
 * caller's and never freed by the map. Walks follow insertion order. */

typedef struct hashmap_s hashmap_t;
typedef struct hashmapiter_s hashmapiter_t;

typedef struct hashmap_info_s {
    int (*equal)(const void *a, const void *b);
    uint64_t (*hash)(const void *key);
    /* A stored copy of key, null on failure. */
    void *(*copy_key)(const void *key);
    /* Called on a stored copy; non-zero refuses the insertion. */
    int (*init_key)(void *key);
    void (*uninit_key)(void *key);
    /* The map grows when its entries exceed buckets * load / 16 ... */
    long load;
    /* ... by a factor of 2 to the power growth. */
    long growth;
} hashmap_info_t;

/* size: initial number of buckets. info must outlive the map. */
hashmap_t *hashmap_init(long size, const hashmap_info_t *info);
void hashmap_uninit(hashmap_t *map, const hashmap_info_t *info);
const hashmap_info_t *hashmap_info(const hashmap_t *map);
/* Copies the key; replaces the value of an existing key. 0 on success. */
int hashmap_insert(hashmap_t *map, const void *key, void *value);
/* The same, storing the replaced value (null for a new key) in previous. */
int hashmap_replace(hashmap_t *map, const void *key, void *value, void **previous);
/* The same, taking key (made for the map's key operations) instead of
 * copying it: stored, or released when the map holds an equal key or the
 * insertion fails; without a map nothing is taken. */
int hashmap_replace_taking(hashmap_t *map, void *key, void *value, void **previous);
/* Iterators below are new and released with hashmapiter_uninit. */
hashmapiter_t *hashmap_find(hashmap_t *map, const void *key);
int hashmap_has(const hashmap_t *map, const void *key);
long hashmap_count(const hashmap_t *map);
void hashmap_clear(hashmap_t *map);
hashmapiter_t *hashmap_begin(hashmap_t *map);
hashmapiter_t *hashmap_end(hashmap_t *map);
/* The value stored under key, null when absent (no iterator). */
void *hashmap_get(const hashmap_t *map, const void *key);
/* The value of the entry at index in walk order, null past the end. */
void *hashmap_value_at(const hashmap_t *map, long index);
/*
 * Fills an empty map with the entries of from (same info), in from's
 * order, each key copied and each value by copy_value; on failure the
 * copies made are released and map stays empty. 0 on success.
 */
int hashmap_copy(hashmap_t *map, const hashmap_t *from, void *(*copy_value)(const void *value),
                 void (*release_value)(void *value));

/* A null iterator reads as the end. */
int hashmapiter_is_end(const hashmapiter_t *it);
void *hashmapiter_dereference(const hashmapiter_t *it);
hashmapiter_t *hashmapiter_next(hashmapiter_t *it);
int hashmapiter_equal(const hashmapiter_t *a, const hashmapiter_t *b);
int hashmapiter_not_equal(const hashmapiter_t *a, const hashmapiter_t *b);
void hashmapiter_uninit(hashmapiter_t *it);

/* String-keyed maps: keys are str_t handles. */

hashmap_t *hashmap_str_ptr_init(long size);
void hashmap_str_ptr_uninit(hashmap_t *map);
int str_equal(const void *a, const void *b);
uint64_t str_hash(const void *key);
void *str_copy_key(const void *key);
int str_init_key(void *key);
void str_uninit_key(void *key);
/* Bytes of a stored key: str_len + 1. */
long str_length(const void *key);

#ifdef __cplusplus
}
#endif

#endif /* VUSKUTIL_H */
