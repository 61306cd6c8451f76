// The folders of the store: listed whole through the open folder itself,
// and removed with everything in them.
#ifndef _WIN32
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/store.h"

DIR* store_open_listing(int dir_fd)
{
    int list_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = list_fd < 0 ? NULL : fdopendir(list_fd);
    if (listing == NULL && list_fd >= 0) {
        int error = errno;
        close(list_fd);
        errno = error;
    }
    return listing;
}

bool store_list_folder(int dir_fd, std::vector<store_entry>* entries)
{
    entries->clear();
    if (lseek(dir_fd, 0, SEEK_SET) != 0)
        return false;
    alignas(struct dirent64) char buffer[32768];
    for (;;) {
        ssize_t got = getdents64(dir_fd, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t at = 0; at < got;) {
            const struct dirent64* entry = (const struct dirent64*)(buffer + at);
            at += entry->d_reclen;
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
                continue;
            struct stat info;
            bool folder = entry->d_type == DT_DIR ||
                          (entry->d_type == DT_UNKNOWN &&
                           fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(info.st_mode));
            entries->push_back(store_entry{entry->d_name, folder});
        }
    }
}
bool store_remove_tree(int dir_fd, const char* entry)
{
    if (unlinkat(dir_fd, entry, AT_REMOVEDIR) == 0 || errno == ENOENT)
        return true;
    if (errno != ENOTEMPTY && errno != EEXIST)
        return unlinkat(dir_fd, entry, 0) == 0 || errno == ENOENT;   // a file, or a link
    int inner = openat(dir_fd, entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    std::vector<store_entry> entries;
    bool removed = store_list_folder(inner, &entries);
    for (const store_entry& item : entries)
        removed = store_remove_tree(inner, item.name.c_str()) && removed;
    close(inner);
    return removed && (unlinkat(dir_fd, entry, AT_REMOVEDIR) == 0 || errno == ENOENT);
}
#endif
