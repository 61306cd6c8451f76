// AddressSanitizer's settings for every fuzz target.
//
// Freed memory is held back for a while, so that a use after the free is
// caught; by default 256 MB of it, which puts every new block on fresh
// pages and costs each run page faults. A run frees a few hundred small
// blocks: 16 MB still holds back what thousands of runs free, far more than
// a run could use after freeing it.
//
// No call stack is recorded where a block is made or freed: taking one on
// every malloc and free is a fifth of a file-reading target's time. A
// finding still stops the run with the stack of the bad access; to see
// where the block came from, run the saved input again with
// ASAN_OPTIONS=malloc_context_size=30. ASAN_OPTIONS set by hand always
// take precedence over these.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16:malloc_context_size=0";
}
