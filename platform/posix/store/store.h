// Internal to the posix backend, the store wing: the files and folders that
// hold the registry and the INI files, with the fault points, the lock and
// the write wrapper that their writes go through. Stands on the calls wing
// alone, which reaches the file system for it (and which a fuzz build
// replaces with a file system in memory). Files: replace.cpp (whole
// files), folders.cpp, sync.cpp, location.cpp (where the store lives) and
// faults.cpp (fault points, the lock, the write wrapper).
#ifndef QUILLBAY_POSIX_STORE_H
#define QUILLBAY_POSIX_STORE_H
#ifndef _WIN32

#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform.h"

// Whole small files, read into memory and replaced atomically.

// The most a whole-file read takes: a values or INI file beyond it is
// refused (PLAT_TOO_LONG) before it is read, not loaded into memory.
const unsigned long long STORE_FILE_LIMIT = 64ull << 20;

// The whole file. PLAT_NOT_FOUND for a missing file, other failures mapped
// from errno; *data is empty then.
int store_read_file(const char* native_path, std::string* data);

// Replaces the file with data, or leaves the old file exactly as it was:
// the bytes go to a temporary file in the same directory that is renamed
// over the target only once it is complete. The temporary file has no name
// while it is written; temporary files left by killed writers are removed. An existing file that may not
// be written (read-only) is refused with PLAT_ACCESS_DENIED, as Windows
// refuses to replace it; a new file gets the usual permissions.
int store_write_file(const char* native_path, const std::string& data);

// The process id of the writer of a temporary file that store_write_file
// or store_replace_at made, as the file's name (entry) tells; 0 for any
// other name. With target, only a temporary file of that name counts.
long store_temporary_writer(const char* entry, const char* target);

// Whether two looks at a file or folder saw it unchanged: the same file,
// links, size and modification and change times. What a cache loaded is
// trusted while the stamp it took then still holds.
bool store_same_stamp(const struct stat& a, const struct stat& b);

// Writes all of data to fd; false with errno set when it cannot.
bool store_write_all(int fd, const std::string& data);

// The rest of an open file, from where it stands.
int store_read_fd(int fd, std::string* data);

// store_write_file for the entry name of the folder open as dir_fd: the
// temporary file is made and renamed inside that folder, so no link on the
// way to it is followed. An entry that is no regular file is refused.
int store_replace_at(int dir_fd, const char* name, const std::string& data);

// Folders.

// What store_list_folder finds in a folder: a name, and whether it is a
// folder (a link never is).
struct store_entry {
    std::string name;
    bool folder;
};

// The entries of the folder open as dir_fd, "." and ".." left out, read
// from its start through dir_fd itself (calls_list_folder). Moves dir_fd's
// offset, which only listings use; dir_fd must be open for reading, not
// only as a path (O_PATH). False with errno set when the folder cannot be
// read; what was read before stays in *entries.
bool store_list_folder(int dir_fd, std::vector<store_entry>* entries);

// Removes the folder entry of dir_fd with all it holds, never following a
// link; false when something could not be removed.
bool store_remove_tree(int dir_fd, const char* entry);

// The sync at exit.

// Syncs the open folder or file fd when the process ends, so that what it
// reports as done outlives a crash of the machine.
void store_sync_at_exit(int fd);

// Whether the entry name of dir_fd (".": the folder itself) may be written.
// An entry without any write permission bit counts as read-only for every
// user, root included, as a read-only attribute does on Windows. A missing
// entry may be written, and so may a link, which is never followed (a write
// refuses it as no regular file).
bool store_may_write(int dir_fd, const char* name);

// Where the store lives.

// The root folder of the registry tree: QUILLBAY_REGISTRY, else
// $XDG_DATA_HOME/quillbay/registry, else ~/.local/share/quillbay/registry.
// PLAT_NOT_FOUND when none of them can be named.
int store_registry_root(std::string* native);

// The folder that stands for the Windows directory, where a bare INI file
// name is looked for: QUILLBAY_WINDIR, else "windows" beside the registry
// root.
int store_windows_dir(std::string* native);

// Fault points: every write, sync and lock of the store goes through
// here, with fixed points in the store's writes where a test can make the
// process die, stop or run out of disk, to check that every state a crash
// or a race can leave behind is one the store accepts.
// QUILLBAY_STORE_FAULT holds a comma-separated list of:
//   kill:POINT    the process kills itself (SIGKILL) at POINT
//   stop:POINT    the process stops itself (SIGSTOP) at POINT, every time
//   stop-on-wait  the process stops before it waits for a store lock that
//                 another process holds (the test then knows it is blocked)
//   short-write   every write of the store puts half its bytes and fails
//                 as on a full disk (ENOSPC)
//   sync-fails    every fsync of the store fails as on a failing disk (EIO)
//   lock-fails    every lock of the store fails as on a file system
//                 without locks (ENOLCK)
// Without the variable each check is one getenv.

// Dies or stops here when QUILLBAY_STORE_FAULT names this point. Every
// point is handed to calls_fault_point first, so that a file system in
// memory sees each one whether or not a fault is asked for.
void store_fault_point(const char* point);

// write(2) for the store's files, cut short when short-write is asked for.
ssize_t store_write(int fd, const void* data, size_t size);

// fsync(2) for the store's files and folders.
int store_fsync(int fd);

// flock(fd, LOCK_EX), retried on signals; stops first when stop-on-wait is
// asked for and the lock is held by another. false when it cannot be had.
bool store_lock(int fd);

#endif
#endif
