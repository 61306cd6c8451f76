// AddressSanitizer's memmove, made to copy as the C library does.
//
// Instrumented code calls __asan_memmove for every memmove. It checks both
// ranges, as it should, and then copies a byte at a time. The text window
// moves the bytes it keeps, some 500, on every read, and the targets read
// their texts in small blocks: in the log_verdict target that copy was a
// ninth of a run. The link sends those calls here (--wrap). Both ranges are
// looked at first, and a range with any poisoned byte goes to the
// sanitizer's own memmove, which reports it as it always has; clean ranges
// are copied by the C library's memmove.
#include <dlfcn.h>
#include <sanitizer/asan_interface.h>
#include <stddef.h>

typedef void* (*memmove_function)(void*, const void*, size_t);

extern "C" void* __real___asan_memmove(void* to, const void* from, size_t size);

extern "C" void* __wrap___asan_memmove(void* to, const void* from, size_t size)
{
    // The program's own memmove is the sanitizer's interceptor; the next
    // one is the C library's.
    static const memmove_function library_memmove = (memmove_function)dlsym(RTLD_NEXT, "memmove");
    if (library_memmove == NULL || __asan_region_is_poisoned(const_cast<void*>(from), size) != NULL ||
        __asan_region_is_poisoned(to, size) != NULL)
        return __real___asan_memmove(to, from, size);
    return library_memmove(to, from, size);
}
