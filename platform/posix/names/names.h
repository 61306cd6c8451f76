// Internal to the posix backend, the names wing: Windows path names over
// the Unix file system as Wine presents it, and Unix names as a Windows
// program sees them. Stands on the text wing. Files: full_path.cpp,
// native_path.cpp, short_names.cpp (8.3 names), listings.cpp (a folder's
// entries and how names compare), unix_names.cpp, working_dirs.cpp (the
// current directory and PATH).
#ifndef QUILLBAY_POSIX_NAMES_H
#define QUILLBAY_POSIX_NAMES_H
#ifndef _WIN32

#include <stddef.h>

#include <string>
#include <vector>

#include "platform.h"

// Windows path names on a Unix file system, the way Wine presents it. Drive
// Z: is the Unix root; a path that begins with '\' or '/' without a drive is
// on Z:; no other drive exists. '\' and '/' both separate components.

// Room for a native path: UTF-8 may take up to three bytes for each byte of
// a 260-character ANSI path, and the current directory may be deep.
enum { POSIX_PATH_SIZE = 4096 };

// A Windows path (ANSI code page; absolute, drive-relative or relative to
// the current directory) as the native UTF-8 path it names. Each component
// that exists is matched against its directory as stored, else without
// regard to case, else by its generated 8.3 short name; from the first
// component that does not exist on, the rest is kept as written (converted
// to UTF-8, '\' turned into '/'), so a file about to be created resolves
// too. Results: PLAT_OK; PLAT_NOT_FOUND for a drive other than Z: (or an
// empty name); PLAT_BAD_NAME for text that is no valid ANSI text or a
// component holding a character no Windows name holds (below);
// PLAT_MORE_DATA when out_size is too small (out then empty).
int posix_native_path(const char* windows_path, char* out, size_t out_size);

// A native absolute path as the Windows program sees it: "Z:" followed by
// the path with '/' turned into '\' and converted to the code page ("/"
// itself is "Z:\"), each character the code page cannot give or Windows
// forbids in a name given as '?' (below). PLAT_MORE_DATA when
// it does not fit.
int posix_windows_path(const char* native_path, char* out, size_t out_size);

// GetFullPathNameA without its 260-character limit: completes a relative
// name with the current directory and a drive-relative one with the current
// directory of its drive (the root for a drive other than the current one),
// resolves "." and "..", turns '/' into '\', drops trailing dots and blanks
// of the last component, keeps the case as written. *last_component is the
// offset of the last component, or (size_t)-1 when the result ends in a
// separator. PLAT_MORE_DATA when it does not fit in out_size (out empty),
// PLAT_BAD_NAME for an empty name.
int posix_full_path(const char* name, char* out, size_t out_size,
                    size_t* last_component);

// The 8.3 alternate name that the entry native_name of the directory
// native_dir has, upper case, or an empty text for a name that is already a
// valid 8.3 name. A short name comes from the long name alone, so that it
// keeps naming the same entry when others come and go: up to four usable
// characters of the name, '~' and three characters of a hash of the whole
// name (folded as names compare), and up to three of the extension. In the
// rare case that two names ask for the same short name, the one later in
// byte order of native names hashes again. PLAT_NOT_FOUND when the entry does
// not exist.
int posix_short_name(const char* native_dir, const char* native_name,
                     char out[14]);

// Names from the Unix file system as a Windows program sees them, and the
// characters no Windows name holds.  A Unix name may hold characters that
// Windows forbids in names: control characters (CR, LF, ...) and " * : < > ?
// \ |. Such a character stands in the name as U+F000 plus its code, a
// private-use character; like any character the code page lacks, it reaches
// the program as '?'. So a program never meets a name that breaks a line of
// its INI files or splits into two components, and it can still reach the
// entry through its short name.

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

// The current directory as the program sees it, Z:\...; out is empty on
// a failure, which is the errno of a current directory that cannot be
// read (removed, say) or the failure of posix_windows_path.
int posix_current_dir(char* out, size_t out_size);

// The folders of PATH as the Unix side sets it: ':' between them, unless
// it was written the Windows way with ';'. Double quotes are dropped and
// empty entries skipped; each folder is as PATH gives it (UTF-8, a Unix
// folder or a Windows one).
std::vector<std::string> posix_path_dirs();

// Within the wing: the listings names are matched against, and the one
// bounded append the paths are built with.

// Appends n bytes of src to dst (size bytes, *len used) and terminates
// it; false, dst unchanged, when they do not fit.
bool names_append(char* dst, size_t size, size_t* len, const char* src, size_t n);

// One directory entry with both forms of its name. substituted: the code
// page form stands '?' for characters it cannot give, so it may be the
// same for two entries.
struct names_entry {
    std::string native;
    std::string ansi;
    std::string short_name;
    bool substituted;
};

// The entries of a directory, in byte order of their native names. False
// when it cannot be read.
bool names_list_directory(const char* native_dir, std::vector<names_entry>* entries);

// Gives every entry that needs one its short name (short_names.cpp).
void names_assign_short_names(std::vector<names_entry>* entries);

// Whether two ANSI names are the same name as the file system compares
// names: single bytes by the code page's table, a double-byte character by
// its lower case.
bool names_fold_equal(const char* a, const char* b);

// Whether a name holds a '~', looked for by character.
bool names_contains_tilde(const char* s);

#endif
#endif
