/*
 * Sets glibc's mmap threshold to 16 MiB and its trim threshold to 64 MiB through mallopt.
 */
#include "platform/os/memory_policy.h"

#include <malloc.h>

namespace os {

void keepFreedMemoryForReuse()
{
    constexpr int DirectBlock = 16 << 20;
    constexpr int KeptFree = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, DirectBlock);
    mallopt(M_TRIM_THRESHOLD, KeptFree);
}

}  // namespace os
