#include "kivheap.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define KIV_HEAP_TUNING 1
#endif

namespace {

#ifdef KIV_HEAP_TUNING
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
constexpr std::size_t kReserve = std::size_t(16) << 20;
constexpr std::size_t kHeapBlockLimit = std::size_t(4) << 20;

// The stretch from the heap's top up to the first huge-page boundary:
// allocated once and never written, so that the next blocks start at the
// boundary. Held here, so that leak checkers see it reachable.
void *sBoundaryFiller = nullptr;
#endif

} // namespace

void kivReserveHeap()
{
#ifdef KIV_HEAP_TUNING
    // Both settings also stop glibc's own raising of the mmap threshold.
    mallopt(M_TOP_PAD, int(kReserve));
    mallopt(M_MMAP_THRESHOLD, int(kHeapBlockLimit));

    // A block larger than the top chunk makes the heap grow by the reserve
    // (held through a volatile, or the compiler drops the pair).
    const std::size_t topSize = mallinfo2().keepcost;
    if (topSize + 64 * 1024 < kHeapBlockLimit) {
        void *volatile grow = std::malloc(topSize + 64 * 1024);
        std::free(grow);
    }
    char *const end = static_cast<char *>(sbrk(0));
    if (end == reinterpret_cast<char *>(-1))
        return;
    // The main heap's top chunk ends at the break.
    const std::uintptr_t top = std::uintptr_t(end) - mallinfo2().keepcost;
    const std::uintptr_t first = (top + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = std::uintptr_t(end) & ~(kHugePage - 1);
    if (last <= first)
        return;
    if (madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE) != 0)
        return;
    // A block of n bytes takes n plus its size field, in 16-byte steps.
    const std::size_t gap = first - top;
    if (gap >= 4 * sizeof(std::size_t) && !sBoundaryFiller)
        sBoundaryFiller = std::malloc(gap - sizeof(std::size_t));
#endif
}
