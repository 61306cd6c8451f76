// Internal to the posix backend: names from the Unix file system as a
// Windows program sees them, and the characters no Windows name holds.
//
// A Unix name may hold characters that Windows forbids in names: control
// characters (CR, LF, ...) and " * : < > ? \ |. Such a character stands in
// the name as U+F000 plus its code, a private-use character; like any
// character the code page lacks, it reaches the program as '?'. So a
// program never meets a name that breaks a line of its INI files or
// splits into two components, and it can still reach the entry through
// its short name.
#ifndef QUILLBAY_POSIX_UNIX_NAMES_H
#define QUILLBAY_POSIX_UNIX_NAMES_H
#ifndef _WIN32

#include <stddef.h>

// A Unix name or path (UTF-8, '/' kept as it is) in the code page, each
// character that Windows forbids in a name, that the code page lacks or
// that is no valid UTF-8 given as '?'. *substituted tells whether any was.
// PLAT_OK, or PLAT_MORE_DATA when it does not fit (out then empty).
int posix_name_from_unix(const char* utf8, char* out, size_t out_size, bool* substituted);

// Whether one component of a Windows name (code page text, no separators)
// holds a character that no Windows name holds: a control character or
// one of " * : < > ? |. The walk is by character, so the second byte of a
// double-byte character ('|' is one) does not count.
bool posix_forbidden_in_name(const char* component, size_t length);

#endif
#endif
