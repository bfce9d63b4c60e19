#ifndef KIVHEAP_H
#define KIVHEAP_H

// Asks for the heap's next megabytes to come in transparent huge pages
// (2 MiB), where the system gives them on request: start-up writes a few
// megabytes of fresh heap, and on 4 KiB pages each page is a fault of its
// own. The heap then grows by 16 MiB at a time and keeps that much when it
// shrinks; blocks up to 4 MiB come from the heap. Call once, first thing
// in main(). Does nothing outside glibc or under AddressSanitizer.
void kivReserveHeap();

#endif // KIVHEAP_H
