// The file system calls of the posix backend, on the real file system:
// each forwards to the Unix call it is named after.
#ifndef _WIN32
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include "calls/calls.h"

int calls_openat(int dir_fd, const char* path, int flags, mode_t mode) { return openat(dir_fd, path, flags, mode); }
int calls_close(int fd) { return close(fd); }

int calls_reopen(int fd, int flags)
{
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return open(self, flags);
}

ssize_t calls_read(int fd, void* data, size_t size) { return read(fd, data, size); }
ssize_t calls_write(int fd, const void* data, size_t size) { return write(fd, data, size); }
off_t calls_lseek(int fd, off_t offset, int whence) { return lseek(fd, offset, whence); }
int calls_ftruncate(int fd, off_t size) { return ftruncate(fd, size); }
int calls_fsync(int fd) { return fsync(fd); }
int calls_fchmod(int fd, mode_t mode) { return fchmod(fd, mode); }

int calls_set_blocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    return flags < 0 ? -1 : fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int calls_flock(int fd, int operation) { return flock(fd, operation); }

int calls_fstat(int fd, struct stat* info) { return fstat(fd, info); }
int calls_fstatat(int dir_fd, const char* path, struct stat* info, int flags) { return fstatat(dir_fd, path, info, flags); }
int calls_faccessat(int dir_fd, const char* path, int mode, int flags) { return faccessat(dir_fd, path, mode, flags); }
char* calls_realpath(const char* path) { return realpath(path, NULL); }

int calls_mkdirat(int dir_fd, const char* path, mode_t mode) { return mkdirat(dir_fd, path, mode); }
int calls_unlinkat(int dir_fd, const char* path, int flags) { return unlinkat(dir_fd, path, flags); }

int calls_renameat2(int from_fd, const char* from, int to_fd, const char* to, unsigned flags)
{
    return renameat2(from_fd, from, to_fd, to, flags);
}

// Through /proc first, which needs no privilege; AT_EMPTY_PATH where /proc
// is not mounted (it needs CAP_DAC_READ_SEARCH on older kernels).
int calls_link_open_file(int fd, int dir_fd, const char* name)
{
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, dir_fd, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == EEXIST)
        return -1;
    return linkat(fd, "", dir_fd, name, AT_EMPTY_PATH);
}

// Straight from getdents64, through dir_fd itself: a listing of its own (a
// second open file and a DIR) costs five system calls more, and a purge
// lists every key it removes.
bool calls_list_folder(int dir_fd, std::vector<calls_entry>* entries)
{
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
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                entries->push_back(calls_entry{entry->d_name, entry->d_type});
        }
    }
}

mode_t calls_creation_mask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

char* calls_getcwd(char* buffer, size_t size) { return getcwd(buffer, size); }
int calls_chdir(const char* path) { return chdir(path); }

void calls_fault_point(const char*) {}
#endif
