// The folders a name is looked for in beside the one it gives: the current
// directory and the folders of PATH.
#ifndef _WIN32
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "calls/calls.h"
#include "names/names.h"
#include "platform.h"
#include "posix_status.h"

// Both lookups ask the system afresh on each call and keep no state: the current directory comes
// back as a Windows path, the PATH folders as unconverted strings in search order.
int posix_current_dir(char* out, size_t out_size)
{
    if (out_size > 0)
        out[0] = '\0';
    char native[POSIX_PATH_SIZE];
    if (calls_getcwd(native, sizeof native) == NULL)
        return posix_status_from_errno(errno);
    return posix_windows_path(native, out, out_size);
}

std::vector<std::string> posix_path_dirs()
{
    std::vector<std::string> dirs;
    const char* path = getenv("PATH");
    if (path == NULL)
        return dirs;
    // A single ';' anywhere makes ';' the only separator, so "Z:\a;Z:\b" gives two folders with
    // their drive colons intact.
    char sep = strchr(path, ';') != NULL ? ';' : ':';
    for (const char* p = path; *p != '\0';) {
        const char* end = strchr(p, sep);
        if (end == NULL)
            end = p + strlen(p);
        std::string dir;
        for (const char* q = p; q < end; ++q)
            if (*q != '"')
                dir += *q;
        p = *end != '\0' ? end + 1 : end;
        // Empty pieces, as in "/bin::/usr", are dropped, so no returned folder is an empty string.
        if (!dir.empty())
            dirs.push_back(dir);
    }
    return dirs;
}
#endif
