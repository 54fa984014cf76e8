/*
 * Asks the Linux kernel to back a large buffer with huge pages; on other platforms the call does
 * nothing.
 */
#include "brenox/util/memory_advice.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace brenox::util {

void adviseHugePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kMin = std::size_t{4} << 20;  // smaller buffers gain nothing
    if (data == nullptr || bytes < kMin) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start. Rounding the start up and the end down keeps the advice
    // to whole pages inside the buffer: with 4096-byte pages a start of 0x1001 becomes 0x2000.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace brenox::util
