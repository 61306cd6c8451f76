// AddressSanitizer's memmove, made to copy as the C library does.
//
// Instrumented code calls __asan_memmove for every memmove. It checks both
// ranges, as it should, and then copies a byte at a time. The text window
// moves the bytes it keeps, some 500, on every read, and the targets read
// their texts in small blocks: in log_verdict and directive_scan that copy
// was 4 to 12 % of a run. The link sends those calls here (--wrap). The
// ranges are looked at first: two that overlap, as the window's do, at
// once, from the lower one's start to the higher one's end, which is both
// and no more. When any byte of them is poisoned the move goes to the
// sanitizer's own memmove, which reports it as it always has; otherwise
// the C library's memmove copies.
#include <dlfcn.h>
#include <sanitizer/asan_interface.h>
#include <stddef.h>
#include <stdint.h>

typedef void* (*memmove_function)(void*, const void*, size_t);

extern "C" void* __real___asan_memmove(void* to, const void* from, size_t size);

static bool poisoned(uintptr_t start, size_t size)
{
    return __asan_region_is_poisoned((void*)start, size) != NULL;
}

extern "C" void* __wrap___asan_memmove(void* to, const void* from, size_t size)
{
    // The program's own memmove is the sanitizer's interceptor; the next
    // one is the C library's.
    static const memmove_function library_memmove = (memmove_function)dlsym(RTLD_NEXT, "memmove");
    if (size == 0)
        return to;
    const uintptr_t a = (uintptr_t)to;
    const uintptr_t b = (uintptr_t)from;
    const uintptr_t low = a < b ? a : b;
    const uintptr_t apart = (a < b ? b : a) - low;
    const bool clean = apart <= size ? !poisoned(low, apart + size) : !poisoned(a, size) && !poisoned(b, size);
    if (library_memmove == NULL || !clean)
        return __real___asan_memmove(to, from, size);
    return library_memmove(to, from, size);
}
