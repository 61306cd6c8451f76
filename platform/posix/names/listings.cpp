// The listings the names are matched against: a folder's entries with both
// forms of their names, and names compared as the file system compares them.
#ifndef _WIN32
#include <fcntl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calls/calls.h"
#include "names/names.h"
#include "platform.h"
#include "text/text.h"

// Case folding of ANSI text as the file system compares names: single
// bytes by the code page's table, a double-byte character by the locale.
bool names_fold_equal(const char* a, const char* b)
{
    const plat_code_page_info& info = text_code_page_info();
    while (*a != '\0' && *b != '\0') {
        size_t na = text_char_len(a), nb = text_char_len(b);
        if (na != nb)
            return false;
        if (na == 2) {
            unsigned char pa[2] = {(unsigned char)a[0], (unsigned char)a[1]};
            unsigned char pb[2] = {(unsigned char)b[0], (unsigned char)b[1]};
            text_lower_double_byte(pa);
            text_lower_double_byte(pb);
            if (pa[0] != pb[0] || pa[1] != pb[1])
                return false;
        } else if (info.lower[(unsigned char)*a] != info.lower[(unsigned char)*b]) {
            return false;
        }
        a += na;
        b += nb;
    }
    return *a == *b;
}

bool names_contains_tilde(const char* s)
{
    for (; *s != '\0'; s += text_char_len(s))
        if (*s == '~')
            return true;
    return false;
}

static bool by_native_name(const names_entry& a, const names_entry& b) { return a.native < b.native; }

// The entries of a directory, in byte order of their native names. False
// when it cannot be read.
bool names_list_directory(const char* native_dir, std::vector<names_entry>* entries)
{
    int dir_fd = calls_openat(AT_FDCWD, native_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0)
        return false;
    std::vector<calls_entry> found;
    calls_list_folder(dir_fd, &found);   // a listing cut short still lists what it read
    calls_close(dir_fd);
    for (const calls_entry& entry : found) {
        char ansi[POSIX_PATH_SIZE];
        bool substituted;
        if (posix_name_from_unix(entry.name.c_str(), ansi, sizeof ansi, &substituted) != PLAT_OK)
            continue;
        entries->push_back(names_entry{entry.name, ansi, std::string(), substituted});
    }
    std::sort(entries->begin(), entries->end(), by_native_name);
    return true;
}
#endif
