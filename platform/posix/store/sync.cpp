// What the process changed in the store, synced once when it ends.
#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/store.h"

// The folders (and files) changed by this process, synced once when it
// ends: a program reports its work done only then, and one sync per change
// would cost a journal commit each. Kept open, one per file, so that the
// sync reaches the very folder changed even if it has been renamed since.
namespace {
const int SYNC_SLOTS = 64;
int sync_fds[SYNC_SLOTS];
struct stat sync_ids[SYNC_SLOTS];
int sync_count;

void sync_all()
{
    for (int i = 0; i < sync_count; ++i) {
        fsync(sync_fds[i]);
        close(sync_fds[i]);
    }
    sync_count = 0;
}
}   // namespace

void store_sync_at_exit(int fd)
{
    static bool registered = atexit(sync_all) == 0;
    struct stat info;
    if (fstat(fd, &info) != 0)
        return;
    for (int i = 0; i < sync_count; ++i)
        if (sync_ids[i].st_dev == info.st_dev && sync_ids[i].st_ino == info.st_ino)
            return;
    if (!registered) {
        fsync(fd);
        return;
    }
    if (sync_count == SYNC_SLOTS)
        sync_all();   // the table full: what it holds is synced now
    // Opened afresh, never a dup: a dup would share the caller's open file
    // and with it any lock on it, held then until the process ends.
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    int held = open(self, O_RDONLY | O_CLOEXEC);
    if (held < 0) {
        fsync(fd);
        return;
    }
    sync_fds[sync_count] = held;
    sync_ids[sync_count++] = info;
}
#endif
