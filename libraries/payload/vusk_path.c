#include "vuskutil.h"

#include <string.h>
#include <unistd.h>

static const char *text_of(const str_t *path)
{
    /* str_buffer keeps the string unchanged; it only makes the NUL sure */
    const char *text = str_buffer((str_t *)path, 0);
    return text ? text : "";
}

FILE *path_fopen(const str_t *path, const char *mode)
{
    return fopen(text_of(path), mode);
}

int path_stat(const str_t *path, struct stat *record)
{
    struct stat ignored;
    return stat(text_of(path), record ? record : &ignored) == 0;
}

int path_exists(const str_t *path)
{
    return path_stat(path, NULL);
}

int path_is_absolute(const str_t *path)
{
    return text_of(path)[0] == '/';
}

str_t *path_push(str_t *path, const str_t *component)
{
    if (!path)
        return NULL;
    const char *c = text_of(component);
    while (*c == '/')
        c++;
    str_t *tail = str_from_utf8(c);
    if (!tail)
        return NULL;
    const char *p = text_of(path);
    size_t n = strlen(p);
    str_t *result = path;
    if (n > 0 && p[n - 1] != '/') {
        str_t *slash = str_from_cstr("/");
        result = slash && str_cat(path, slash) ? path : NULL;
        str_uninit(slash);
    }
    if (result)
        result = str_cat(path, tail);
    str_uninit(tail);
    return result;
}

str_t *path_pop(str_t *path)
{
    if (str_empty(path))
        return NULL;
    const char *p = text_of(path);
    size_t n = strlen(p);
    while (n > 1 && p[n - 1] == '/')
        n--;
    size_t start = n;
    while (start > 0 && p[start - 1] != '/')
        start--;
    if (start == n)
        return NULL; /* only the root is left */
    str_t *component = str_from(p + start, (long)(n - start), STR_ENCODING_UTF8);
    size_t keep = start;
    while (keep > 1 && p[keep - 1] == '/')
        keep--;
    str_t *rest = str_from(p, (long)keep, STR_ENCODING_UTF8);
    if (!component || !rest) {
        str_uninit(component);
        str_uninit(rest);
        return NULL;
    }
    str_cpy(path, rest);
    str_uninit(rest);
    return component;
}

str_t *path_shift(str_t *path)
{
    return str_shift(path, "/");
}

str_t *path_localise(str_t *path)
{
    if (!path)
        return NULL;
    const char *p = text_of(path);
    if (!strchr(p, '\\'))
        return path;
    str_t *copy = str_from_utf8(p);
    if (!copy)
        return NULL;
    char *q = (char *)str_buffer(copy, 0);
    for (; *q; q++)
        if (*q == '\\')
            *q = '/';
    str_cpy(path, copy);
    str_uninit(copy);
    return path;
}

int path_mkdir(const str_t *path, int mode)
{
    return mkdir(text_of(path), (mode_t)mode & 07777);
}

int path_rmdir(const str_t *path)
{
    return rmdir(text_of(path));
}

int path_unlink(const str_t *path)
{
    return unlink(text_of(path));
}

int path_chmod(const str_t *path, int mode)
{
    return chmod(text_of(path), (mode_t)mode & 07777);
}
