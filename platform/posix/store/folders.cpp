// The folders of the store: listed whole through the open folder itself,
// and removed with everything in them.
#ifndef _WIN32
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

#include "calls/calls.h"
#include "store/store.h"

bool store_list_folder(int dir_fd, std::vector<store_entry>* entries)
{
    entries->clear();
    std::vector<calls_entry> found;
    bool listed = calls_list_folder(dir_fd, &found);
    int error = errno;
    entries->reserve(found.size());
    for (calls_entry& entry : found) {
        // Some file systems leave the type out of the listing: the entry
        // itself then says whether it is a folder.
        struct stat info;
        bool folder = entry.type == DT_DIR ||
                      (entry.type == DT_UNKNOWN &&
                       calls_fstatat(dir_fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(info.st_mode));
        entries->push_back(store_entry{std::move(entry.name), folder});
    }
    errno = error;
    return listed;
}

bool store_remove_tree(int dir_fd, const char* entry)
{
    if (calls_unlinkat(dir_fd, entry, AT_REMOVEDIR) == 0 || errno == ENOENT)
        return true;
    if (errno != ENOTEMPTY && errno != EEXIST)
        return calls_unlinkat(dir_fd, entry, 0) == 0 || errno == ENOENT;   // a file, or a link
    int inner = calls_openat(dir_fd, entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    std::vector<store_entry> entries;
    bool removed = store_list_folder(inner, &entries);
    for (const store_entry& item : entries)
        removed = store_remove_tree(inner, item.name.c_str()) && removed;
    calls_close(inner);
    return removed && (calls_unlinkat(dir_fd, entry, AT_REMOVEDIR) == 0 || errno == ENOENT);
}
#endif
