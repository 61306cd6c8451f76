// The few text operations regpurge needs, kept here because the program
// takes nothing from the shared library.
#ifndef QUILLBAY_PURGE_TEXT_H
#define QUILLBAY_PURGE_TEXT_H

#include <stddef.h>

// Whether text begins with prefix, ASCII letters compared without regard
// to case and every other byte exactly.
bool starts_with_ascii_nocase(const char* text, const char* prefix);

// Appends src behind dst within size bytes (terminator included) and
// returns true, or leaves dst as it was and returns false.
bool bounded_append(char* dst, size_t size, const char* src);

// Whether an enumerated sub-key name can be put behind a path as one more
// component: it is not empty and holds no backslash, counted by character
// so that the second byte of a double-byte character (0x95 0x5C) is none.
// Such a name arises when the registry holds a character the code page
// gives as a backslash (U+00A5 in code page 932).
bool usable_sub_key_name(const char* name);

#endif
