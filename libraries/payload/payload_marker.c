#include "payload_p.h"

/*
 * The program's one copy of the internal-offset marker. Packaging finds
 * it in the stub and writes the info block's offset into the 8 bytes
 * after the ':' of the copy, so a packaged program finds its payload
 * through its own read-only data. Those bytes are only ever read through
 * a volatile access: the compiler must not fold them to the '0' here.
 */
__attribute__((used)) const char gPayloadInternalOffset[32] = "__iNtErNaLoFfSeT:0";

const char *const pszInternalOffset = gPayloadInternalOffset;

void payload_read_internal_marker(unsigned char *out, int n)
{
    const volatile unsigned char *marker = (const volatile unsigned char *)pszInternalOffset;
    if (n > (int)sizeof gPayloadInternalOffset)
        n = (int)sizeof gPayloadInternalOffset;
    for (int i = 0; i < n; i++)
        out[i] = marker[i];
}
