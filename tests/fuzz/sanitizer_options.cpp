// AddressSanitizer's settings for every fuzz target. Freed memory is held
// back for a while, so that a use after the free is caught; by default
// 256 MB of it, which puts every new block on fresh pages and costs each
// run page faults. A run frees a few hundred small blocks: 16 MB still holds
// back what thousands of runs free, far more than a run could use after
// freeing it. ASAN_OPTIONS set by hand still take precedence.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}
