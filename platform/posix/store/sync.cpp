// What the process changed in the store, synced once when it ends.
#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "calls/calls.h"
#include "store/store.h"

// The folders (and files) changed by this process, synced once when it
// ends: a program reports its work done only then, and one sync per change
// would cost a journal commit each. Kept open, one per file, so that the
// sync reaches the very folder changed even if it has been renamed since.
// A sync that fails means that changes the program took as made may not be
// on disk: the process then says so and ends with SYNC_FAILED_EXIT, never
// with the code of a success.
namespace {
const int SYNC_SLOTS = 64;
const int SYNC_FAILED_EXIT = 74;   // an input/output error, as sysexits.h names it
int sync_fds[SYNC_SLOTS];
struct stat sync_ids[SYNC_SLOTS];
int sync_count;
int sync_error;   // errno of the first sync that failed, 0 while none has

void sync_one(int fd)
{
    if (store_fsync(fd) != 0 && sync_error == 0)
        sync_error = errno != 0 ? errno : EIO;
}

void sync_all()
{
    for (int i = 0; i < sync_count; ++i) {
        sync_one(sync_fds[i]);
        calls_close(sync_fds[i]);
    }
    sync_count = 0;
}

void sync_all_at_exit()
{
    sync_all();
    if (sync_error == 0)
        return;
    fflush(NULL);
    char line[160];
    int length = snprintf(line, sizeof line, "registry store: changes may not be on disk: sync failed: %s\n",
                          strerror(sync_error));
    // Straight to the standard error, past the calls wing: a message, not
    // a file of the store.
    if (length > 0 && write(STDERR_FILENO, line, (size_t)length) < 0) {
        // Nothing more can be said; the exit code still tells.
    }
    _exit(SYNC_FAILED_EXIT);
}
}   // namespace

void store_sync_at_exit(int fd)
{
    static bool registered = atexit(sync_all_at_exit) == 0;
    struct stat info;
    if (calls_fstat(fd, &info) != 0)
        return;
    for (int i = 0; i < sync_count; ++i)
        if (sync_ids[i].st_dev == info.st_dev && sync_ids[i].st_ino == info.st_ino)
            return;
    if (!registered) {
        sync_one(fd);
        return;
    }
    if (sync_count == SYNC_SLOTS)
        sync_all();   // the table full: what it holds is synced now
    // Opened afresh, never a dup: a dup would share the caller's open file
    // and with it any lock on it, held then until the process ends.
    int held = calls_reopen(fd, O_RDONLY | O_CLOEXEC);
    if (held < 0) {
        sync_one(fd);
        return;
    }
    sync_fds[sync_count] = held;
    sync_ids[sync_count++] = info;
}
#endif
