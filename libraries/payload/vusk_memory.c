#include "vuskutil.h"

#include <stdlib.h>

void *memory_allocate(size_t bytes)
{
    return calloc(1, bytes ? bytes : 1);
}

void memory_free(void *block)
{
    free(block);
}
