// Where in a log a verdict text may begin. Each text is known by its first
// byte and, for the longer ones, the byte PAIR_DISTANCE after it: pairs that
// are rare in real logs, where the first two bytes alone ("Re", "Ci",
// "ha") stand in every few lines. A candidate is a place where some text
// may begin, or a Ctrl-Z, which ends the text; the search looks closely
// only there.
#ifndef QUILLBAY_LOG_CANDIDATES_H
#define QUILLBAY_LOG_CANDIDATES_H

enum {
    // The distance of the second byte of each pair from the first; the
    // searches read that many bytes past the end they are given.
    PAIR_DISTANCE = 6
};

// The ways to search: a byte at a time, or 16 or 32 bytes at once with
// vector instructions, which only some processors have.
enum candidate_search { CANDIDATE_BYTES, CANDIDATE_SSSE3, CANDIDATE_AVX2 };

// The fastest way this processor can run.
candidate_search candidate_search_best();

// The first candidate in [p, end), or NULL; every way finds the same one.
// Reads up to PAIR_DISTANCE bytes past end.
const char* next_log_candidate(candidate_search how, const char* p, const char* end);

#endif
