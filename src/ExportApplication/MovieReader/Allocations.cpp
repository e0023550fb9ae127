// The allocation functions of this program, in front of glibc's own (a program may define them, and
// the libraries it loads then call these): each notes a failure and leaves the rest to glibc, whose
// heap every allocation and free of the process shares.
#include "ExportApplication/MovieReader/Allocations.h"

#include <cerrno>
#include <cstddef>
#include <limits>

extern "C" {
#include <libavutil/mem.h>
}

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {

bool failed = false;

void *noted(void *block, bool asked)
{
    if (!block && asked)
        failed = true;
    return block;
}

} // namespace

bool MovieReader::allocationFailed()
{
    return failed;
}

void MovieReader::noteEveryLibavutilAllocation()
{
    av_max_alloc(std::numeric_limits<size_t>::max());
}

extern "C" {

void *malloc(size_t size)
{
    return noted(__libc_malloc(size), size != 0);
}

void *calloc(size_t count, size_t size)
{
    return noted(__libc_calloc(count, size), count != 0 && size != 0);
}

void *realloc(void *block, size_t size)
{
    return noted(__libc_realloc(block, size), size != 0);
}

void *memalign(size_t alignment, size_t size)
{
    return noted(__libc_memalign(alignment, size), size != 0);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

// libavutil allocates through this one.
int posix_memalign(void **block, size_t alignment, size_t size)
{
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *allocated = memalign(alignment, size);
    if (!allocated && size != 0)
        return ENOMEM;
    *block = allocated;
    return 0;
}

} // extern "C"
