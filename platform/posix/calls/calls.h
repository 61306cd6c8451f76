// Internal to the posix backend, the calls wing: every call the backend
// makes on the file system, and nothing else. The first wing, standing on
// none: the others reach files and folders only through these functions.
// calls.cpp forwards each to the Unix call of the same name; a fuzz build
// links a file system held in memory in its place, so that the code the
// programs run is fuzzed without touching a disk.
//
// Each function behaves as the Unix call it is named after: the same
// arguments and flags, the same result, errno set on failure.
#ifndef QUILLBAY_POSIX_CALLS_H
#define QUILLBAY_POSIX_CALLS_H
#ifndef _WIN32

#include <fcntl.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Opening and closing. A path relative to AT_FDCWD starts at the current
// directory.
int calls_openat(int dir_fd, const char* path, int flags, mode_t mode = 0);
int calls_close(int fd);
// The file or folder fd is open on, opened afresh with flags: an open file
// of its own, sharing no offset and no lock with fd.
int calls_reopen(int fd, int flags);

// Bytes of an open file.
ssize_t calls_read(int fd, void* data, size_t size);
ssize_t calls_write(int fd, const void* data, size_t size);
off_t calls_lseek(int fd, off_t offset, int whence);
int calls_ftruncate(int fd, off_t size);
int calls_fsync(int fd);
int calls_fchmod(int fd, mode_t mode);
// Clears O_NONBLOCK, which an open of a file that may be a FIFO sets.
int calls_set_blocking(int fd);
// flock(2).
int calls_flock(int fd, int operation);

// What a file or folder is.
int calls_fstat(int fd, struct stat* info);
int calls_fstatat(int dir_fd, const char* path, struct stat* info, int flags);
int calls_faccessat(int dir_fd, const char* path, int mode, int flags);
// realpath(3): the path with every link, "." and ".." resolved, in memory
// the caller frees; NULL with errno set.
char* calls_realpath(const char* path);

// Names.
int calls_mkdirat(int dir_fd, const char* path, mode_t mode);
int calls_unlinkat(int dir_fd, const char* path, int flags);
// renameat2(2); flags 0 or RENAME_NOREPLACE.
int calls_renameat2(int from_fd, const char* from, int to_fd, const char* to, unsigned flags);
// Gives the file open as fd, which may have no name (O_TMPFILE), the name
// name in dir_fd; fails with EEXIST when the name is taken.
int calls_link_open_file(int fd, int dir_fd, const char* name);

// One entry of a folder: its name and its type as readdir gives it (DT_DIR,
// DT_REG, DT_LNK, ... or DT_UNKNOWN).
struct calls_entry {
    std::string name;
    unsigned char type;
};
// Every entry of the folder open for reading as dir_fd, "." and ".." left
// out, read from its start. Moves dir_fd's offset. False with errno set
// when it cannot be read; what was read before stays in *entries.
bool calls_list_folder(int dir_fd, std::vector<calls_entry>* entries);

// The permission bits a new file or folder does not get (the umask), read
// without changing it.
mode_t calls_creation_mask();

// The current directory.
char* calls_getcwd(char* buffer, size_t size);
int calls_chdir(const char* path);

// A point in the store's writes where a test may end the process (the
// store's fault points). Nothing happens here on a real file system; the
// file system in memory takes what it holds at a point it was asked to
// mark as what a kill there would leave behind.
void calls_fault_point(const char* point);

#endif
#endif
