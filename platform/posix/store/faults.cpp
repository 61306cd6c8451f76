// Fault points of the store, asked for through QUILLBAY_STORE_FAULT.
#ifndef _WIN32
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include "calls/calls.h"
#include "store/store.h"

// Whether the list in QUILLBAY_STORE_FAULT holds word exactly.
static bool fault_asked(const char* word)
{
    const char* list = getenv("QUILLBAY_STORE_FAULT");
    if (list == NULL || *list == '\0')
        return false;
    size_t length = strlen(word);
    for (const char* at = list; *at;) {
        const char* end = strchr(at, ',');
        size_t size = end != NULL ? (size_t)(end - at) : strlen(at);
        // The sizes must agree first, since strncmp over length bytes alone would also accept a
        // longer item that merely begins with word.
        if (size == length && strncmp(at, word, length) == 0)
            return true;
        // The comma is skipped only where there is one, so the last item leaves at on the
        // terminating zero and ends the loop.
        at += size + (end != NULL ? 1 : 0);
    }
    return false;
}

static bool fault_at(const char* kind, const char* point)
{
    char word[96];
    size_t kind_length = strlen(kind), point_length = strlen(point);
    // With "kill:" a point of up to 89 characters fits; a longer one never matches.
    if (kind_length + point_length + 1 >= sizeof word)
        return false;
    memcpy(word, kind, kind_length);
    memcpy(word + kind_length, point, point_length + 1);
    return fault_asked(word);
}

void store_fault_point(const char* point)
{
    calls_fault_point(point);
    if (getenv("QUILLBAY_STORE_FAULT") == NULL)
        return;
    // SIGKILL cannot be caught, so neither cleanup nor exit handlers run.
    if (fault_at("kill:", point))
        raise(SIGKILL);
    if (fault_at("stop:", point))
        raise(SIGSTOP);
}

ssize_t store_write(int fd, const void* data, size_t size)
{
    // Half the data really lands before the failure: of 10 bytes, 5 are written. A single byte
    // goes through whole, as its half is nothing.
    if (size > 1 && fault_asked("short-write")) {
        ssize_t put = calls_write(fd, data, size / 2);
        if (put < 0)
            return put;
        errno = ENOSPC;
        return -1;
    }
    return calls_write(fd, data, size);
}

int store_fsync(int fd)
{
    if (fault_asked("sync-fails")) {
        errno = EIO;
        return -1;
    }
    return calls_fsync(fd);
}

bool store_lock(int fd)
{
    if (fault_asked("lock-fails")) {
        errno = ENOLCK;
        return false;
    }
    // Tried without blocking first, so the process stops only when another holder has the lock;
    // once continued, it waits below like any other.
    if (fault_asked("stop-on-wait")) {
        if (calls_flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EWOULDBLOCK)
            raise(SIGSTOP);
    }
    // A signal may interrupt the wait, which then starts again.
    while (calls_flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}
#endif
