#pragma once
// For benchmarks that compare one operation at two sizes.
#include <malloc.h>

namespace zx::perf {

// The allocator keeps what is freed and maps no block of its own, so that each size is
// measured with its memory already mapped, as in a program that has run a while:
// otherwise the larger size alone pays the first touch of fresh pages after every round
// gave its memory back (costly under a virtual machine), and the growth measures the
// kernel's page mapping rather than the operation.
inline void keepMemoryMapped()
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

} // namespace zx::perf
