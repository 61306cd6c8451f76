// The trash folder of a hive, where deleted key folders are taken apart.
#ifndef _WIN32
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "calls/calls.h"
#include "keys/keys.h"
#include "posix_status.h"
#include "store/store.h"

static const char TRASH_DIR[] = ".trash";

int reg_trash_open(int hive_fd, int* trash_fd)
{
    *trash_fd = calls_openat(hive_fd, TRASH_DIR, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (*trash_fd < 0 && errno == ENOENT) {
        if (calls_mkdirat(hive_fd, TRASH_DIR, 0700) != 0 && errno != EEXIST)
            return posix_status_from_errno(errno);
        *trash_fd = calls_openat(hive_fd, TRASH_DIR, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    return *trash_fd < 0 ? posix_status_from_errno(errno) : PLAT_OK;
}

// The sweep rule: a trash holds what a killed delete left when it holds
// any folder. An empty trash has two links, its own and "..", and each
// folder in it adds one. A folder kept there (REG_TRASH_KEPT) keeps the
// count up, so each delete then looks in, and leaves it.
static bool holds_leftovers(const struct stat& trash)
{
    return S_ISDIR(trash.st_mode) && trash.st_nlink > 2;
}

void reg_trash_empty(int trash_fd)
{
    std::vector<store_entry> entries;
    if (!store_list_folder(trash_fd, &entries))
        return;
    for (const store_entry& item : entries)
        if (item.name.compare(0, sizeof REG_TRASH_KEPT - 1, REG_TRASH_KEPT) != 0)
            store_remove_tree(trash_fd, item.name.c_str());
    if (!entries.empty())
        store_sync_at_exit(trash_fd);
}

void reg_trash_empty_leftovers(int trash_fd)
{
    struct stat trash;
    if (calls_fstat(trash_fd, &trash) == 0 && holds_leftovers(trash))
        reg_trash_empty(trash_fd);
}

void reg_trash_sweep(int hive_fd)
{
    // Looked at by name first: a trash with nothing left is not opened.
    struct stat trash;
    int trash_fd;
    if (calls_fstatat(hive_fd, TRASH_DIR, &trash, AT_SYMLINK_NOFOLLOW) != 0 || !holds_leftovers(trash) ||
        reg_trash_open(hive_fd, &trash_fd) != PLAT_OK)
        return;
    if (store_lock(trash_fd)) {
        reg_trash_empty_leftovers(trash_fd);
        calls_flock(trash_fd, LOCK_UN);
    }
    calls_close(trash_fd);
}

std::string reg_trash_name()
{
    static unsigned counter;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char name[64];
    snprintf(name, sizeof name, "%ld.%lx.%u", (long)getpid(), (unsigned long)now.tv_nsec, ++counter);
    return name;
}
#endif
