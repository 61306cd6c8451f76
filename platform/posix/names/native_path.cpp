// Native paths for Windows path names, and back, as Wine presents the Unix
// file system: drive Z: is the root, a name is matched against its
// directory as stored, then without regard to case, then by its generated
// 8.3 short name.
#ifndef _WIN32
#include <dirent.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "calls/calls.h"
#include "names/names.h"
#include "platform.h"
#include "text/text.h"

namespace {

bool copy_name(char* out, const char* name)
{
    size_t n = strlen(name);
    if (n >= POSIX_PATH_SIZE)
        return false;
    memcpy(out, name, n + 1);
    return true;
}

// Finds the entry of native_dir that the ANSI component names: as stored,
// else without regard to case, else by short name. The native name goes to
// out (POSIX_PATH_SIZE bytes).
bool resolve_component(const char* native_dir, const char* ansi, const char* utf8,
                       char* out)
{
    std::string exact = std::string(native_dir) + (native_dir[1] != '\0' ? "/" : "") + utf8;
    struct stat st;
    if (calls_fstatat(AT_FDCWD, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return copy_name(out, utf8);
    std::vector<names_entry> entries;
    if (!names_list_directory(native_dir, &entries))
        return false;
    // Only a name the code page gives exactly can be the one asked for: a
    // '?' in a listed name stands for a character the program never spelt.
    for (const names_entry& e : entries)
        if (!e.substituted && names_fold_equal(e.ansi.c_str(), ansi))
            return copy_name(out, e.native.c_str());
    if (!names_contains_tilde(ansi))
        return false;
    names_assign_short_names(&entries);
    for (const names_entry& e : entries)
        if (!e.short_name.empty() && names_fold_equal(e.short_name.c_str(), ansi))
            return copy_name(out, e.native.c_str());
    return false;
}

// The native name of the component [start, start + n) of a Windows path,
// in the folder native, into name (POSIX_PATH_SIZE bytes): the entry it
// names there, or its UTF-8 as written once a component is missing (and
// every one after it then is).
int native_component(const char* native, const char* start, size_t n, bool* missing, char* name)
{
    char ansi[POSIX_PATH_SIZE];
    if (n >= sizeof ansi)
        return PLAT_TOO_LONG;
    // Windows opens no name with such a character, whatever the Unix side
    // holds: "a?b" there is never the program's a?b.
    if (posix_forbidden_in_name(start, n))
        return PLAT_BAD_NAME;
    memcpy(ansi, start, n);
    ansi[n] = '\0';
    char utf8[POSIX_PATH_SIZE];
    int status = posix_to_utf8(ansi, utf8, sizeof utf8);
    if (status != PLAT_OK)
        return status == PLAT_MORE_DATA ? PLAT_TOO_LONG : status;
    if (!*missing && resolve_component(native, ansi, utf8, name))
        return PLAT_OK;
    *missing = true;   // the rest stays as written
    memcpy(name, utf8, strlen(utf8) + 1);
    return PLAT_OK;
}

// The native path of the components in rest (a full path past its "Z:\"),
// into native (POSIX_PATH_SIZE bytes, *len used): each component the entry
// it names, or, once one is missing or as_written is set, its UTF-8 as
// written.
int native_walk(const char* rest, bool as_written, char* native, size_t* len)
{
    native[0] = '/';
    native[1] = '\0';
    *len = 1;
    bool missing = as_written;
    const char* p = rest;
    while (*p != '\0') {
        const char* start = p;
        while (*p != '\0' && *p != '\\')
            p += text_char_len(p);
        char name[POSIX_PATH_SIZE];
        int status = native_component(native, start, (size_t)(p - start), &missing, name);
        if (status != PLAT_OK)
            return status;
        if ((*len > 1 && !names_append(native, POSIX_PATH_SIZE, len, "/", 1)) ||
            !names_append(native, POSIX_PATH_SIZE, len, name, strlen(name)))
            return PLAT_TOO_LONG;
        if (*p == '\\') {
            ++p;
            if (*p == '\0' && !names_append(native, POSIX_PATH_SIZE, len, "/", 1))
                return PLAT_TOO_LONG;
        }
    }
    return PLAT_OK;
}

}   // namespace

int posix_windows_path(const char* native_path, char* out, size_t out_size)
{
    if (out_size > 0)
        out[0] = '\0';
    if (native_path == NULL || native_path[0] != '/')
        return PLAT_BAD_NAME;
    if (out_size < 3)
        return PLAT_MORE_DATA;
    bool substituted;
    int status = posix_name_from_unix(native_path, out + 2, out_size - 2, &substituted);
    if (status != PLAT_OK) {
        out[0] = '\0';
        return status;
    }
    out[0] = 'Z';
    out[1] = ':';
    // '/' is never the second byte of a double-byte character.
    for (char* p = out; *p != '\0'; ++p)
        if (*p == '/')
            *p = '\\';
    return PLAT_OK;
}

int posix_native_path(const char* windows_path, char* out, size_t out_size)
{
    if (out_size > 0)
        out[0] = '\0';
    static char full[2 * POSIX_PATH_SIZE];   // static as in posix_full_path
    int status = posix_full_path(windows_path, full, sizeof full, NULL);
    if (status != PLAT_OK)
        return status == PLAT_MORE_DATA ? PLAT_TOO_LONG : status;
    if (full[0] != 'Z' && full[0] != 'z')
        return PLAT_NOT_FOUND;   // no drive but Z:, and no network names

    // Most names lead to an entry just as they are written: then every
    // component is stored as written, which the walk would find one look-up
    // at a time, and one look-up of the whole path shows it. Anything else
    // (a name in another case, a short name, a missing entry, a name that
    // cannot be converted) takes the walk.
    char native[POSIX_PATH_SIZE];
    size_t len = 0;
    struct stat st;
    status = native_walk(full + 3, true, native, &len);
    if (status != PLAT_OK || calls_fstatat(AT_FDCWD, native, &st, AT_SYMLINK_NOFOLLOW) != 0)
        status = native_walk(full + 3, false, native, &len);
    if (status != PLAT_OK)
        return status;
    if (len + 1 > out_size)
        return PLAT_MORE_DATA;
    memcpy(out, native, len + 1);
    return PLAT_OK;
}
#endif
