# The plain layer: no Qt, C linkage. Shared with the standalone fuzz
# project, which builds from these sources alone.
set(KIVPAYLOAD_PLAIN_SOURCES
    vuskutil.h
    vusk_memory.c
    vusk_str.c
    vusk_path.c
    vusk_hashmap.c
    vusk_strmap.c
    payload.h
    payload_p.h
    payload_marker.c
    payload_context.c
    payload_read.c
    payload_unpack.c
    payload_package.c
)
list(TRANSFORM KIVPAYLOAD_PLAIN_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(KIVPAYLOAD_PLAIN_DEFINITIONS _GNU_SOURCE _FILE_OFFSET_BITS=64)
