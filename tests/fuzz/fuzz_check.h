// A property failure in a fuzz target: print what broke and abort, so that
// libFuzzer keeps the input as a crash.
#ifndef QUILLBAY_FUZZ_CHECK_H
#define QUILLBAY_FUZZ_CHECK_H

#include <stdio.h>
#include <stdlib.h>

#define FUZZ_CHECK(condition)                                                     \
    do {                                                                          \
        if (!(condition)) {                                                       \
            fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, \
                    #condition);                                                  \
            abort();                                                              \
        }                                                                         \
    } while (0)

// The plain re-statements of the rules that a target checks the code under
// test against. Their branches follow the code under test's and are no news
// to the fuzzer, so they carry no coverage; and they compare bytes in loops
// of their own rather than through memcmp or strncmp, whose hooks would
// hand the fuzzer every comparison they make. Nor are their reads checked
// by AddressSanitizer: they read the input and the texts they make of it,
// and a check on each of their byte reads was a fifth of a run; the code
// under test keeps every check.
// Other compilers, which build the unit tests that share the rules, go
// without it.
#if defined(__clang__)
#define FUZZ_REFERENCE __attribute__((no_sanitize("coverage", "address")))
#else
#define FUZZ_REFERENCE
#endif

// The harness's own turning of the input into what the code under test
// takes goes the same way: its branches follow the input's bytes, which
// the code under test then reads under every check.
#define FUZZ_HARNESS FUZZ_REFERENCE

#endif
