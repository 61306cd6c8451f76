// Whole files of the store: read into memory, and replaced atomically
// through a temporary file in the same folder.
#ifndef _WIN32
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

#include "calls/calls.h"
#include "platform.h"
#include "posix_status.h"
#include "store/store.h"

int store_read_fd(int fd, std::string* data)
{
    data->clear();
    // Read straight into the string: room for the whole file as it stands
    // and a byte more, so that the read that finds its end needs no other
    // block. A file that grows meanwhile, or tells no size, gets more room
    // as it fills.
    size_t room = 4096;
    struct stat info;
    if (calls_fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        if ((unsigned long long)info.st_size > STORE_FILE_LIMIT)
            return PLAT_TOO_LONG;
        room = (size_t)info.st_size + 1;
    }
    size_t have = 0;
    for (;;) {
        if (data->size() == have)
            data->resize(have + room);
        // Never more than a byte past the limit: that byte tells the file too long.
        size_t want = data->size() - have;
        if (want > STORE_FILE_LIMIT + 1 - have)
            want = (size_t)(STORE_FILE_LIMIT + 1 - have);
        ssize_t got = calls_read(fd, &(*data)[have], want);
        if (got == 0) {
            data->resize(have);
            return PLAT_OK;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            int status = posix_failure_from_errno(errno);
            data->clear();
            return status;
        }
        have += (size_t)got;
        if (have > STORE_FILE_LIMIT) {
            data->clear();
            return PLAT_TOO_LONG;   // a file that grows while it is read
        }
        room = have;
    }
}

int store_read_file(const char* native_path, std::string* data)
{
    data->clear();
    // Not blocking on the open, and only a regular file is read: a FIFO or
    // a device named as the file would otherwise hold the program forever.
    int fd = calls_openat(AT_FDCWD, native_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return posix_status_from_errno(errno);
    struct stat info;
    int status = calls_fstat(fd, &info) != 0 ? posix_status_from_errno(errno)
                 : S_ISREG(info.st_mode)     ? store_read_fd(fd, data)
                                             : PLAT_ACCESS_DENIED;
    calls_close(fd);
    return status;
}

bool store_same_stamp(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_nlink == b.st_nlink &&
           a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool store_write_all(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t put = store_write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += (size_t)put;
    }
    return true;
}

bool store_may_write(int dir_fd, const char* name)
{
    struct stat info;
    if (calls_fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISLNK(info.st_mode))
        return true;   // never followed: what it points to is not looked at
    if ((info.st_mode & 0222) == 0)
        return false;
    return calls_faccessat(dir_fd, name, W_OK, 0) == 0;
}

// What every temporary file of the store is called: the target's name
// behind a dot, the writer's process id and a counter. The dot keeps it out
// of every listing of keys; the process id tells a later writer whether the
// file's writer is gone, so that what a killed writer left is swept away.
static const char TEMPORARY_MARK[] = ".qbtmp.";

static std::string temporary_name(const char* name)
{
    static unsigned counter;
    char suffix[64];
    snprintf(suffix, sizeof suffix, "%s%ld.%u", TEMPORARY_MARK, (long)getpid(), ++counter);
    return std::string(".") + name + suffix;
}

long store_temporary_writer(const char* entry, const char* target)
{
    const char* mark;
    if (target != NULL) {
        // The dot, the target's name and the mark, exactly.
        size_t length = strlen(target);
        if (entry[0] != '.' || strncmp(entry + 1, target, length) != 0 ||
            strncmp(entry + 1 + length, TEMPORARY_MARK, sizeof TEMPORARY_MARK - 1) != 0)
            return 0;
        mark = entry + 1 + length;
    } else {
        // Any target: the last mark, since a name may hold one itself.
        mark = NULL;
        for (const char* p = entry; (p = strstr(p, TEMPORARY_MARK)) != NULL; ++p)
            mark = p;
        if (entry[0] != '.' || mark == NULL || mark == entry)
            return 0;
    }
    const char* digits = mark + sizeof TEMPORARY_MARK - 1;
    char* end;
    long pid = strtol(digits, &end, 10);
    if (!isdigit((unsigned char)*digits) || pid <= 0 || *end != '.')
        return 0;
    return pid;
}

// Removes the temporary files of name in dir_fd whose writers have ended.
static void sweep_temporaries(int dir_fd, const char* name)
{
    // Listed through a descriptor of its own: dir_fd may be open only as a
    // path, which cannot be read.
    int list_fd = calls_openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0)
        return;
    std::vector<calls_entry> entries;
    calls_list_folder(list_fd, &entries);   // what could be read is swept
    for (const calls_entry& entry : entries) {
        long pid = store_temporary_writer(entry.name.c_str(), name);
        if (pid == 0 || pid == (long)getpid())
            continue;
        if (kill((pid_t)pid, 0) != 0 && errno == ESRCH)
            calls_unlinkat(list_fd, entry.name.c_str(), 0);
    }
    calls_close(list_fd);
}

// A file with no name yet in dir_fd (O_TMPFILE), so that a writer killed
// while it writes leaves nothing behind; a named temporary file where the
// file system cannot make one. *temp is empty for a nameless file.
static int make_temporary(int dir_fd, const char* name, std::string* temp)
{
    temp->clear();
#ifdef O_TMPFILE
    int fd = calls_openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
#endif
    *temp = temporary_name(name);
    return calls_openat(dir_fd, temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Gives the nameless file fd a temporary name in dir_fd, the step before it
// is renamed over the target (a file cannot be linked over another).
static bool name_temporary(int dir_fd, int fd, const char* name, std::string* temp)
{
    *temp = temporary_name(name);
    return calls_link_open_file(fd, dir_fd, temp->c_str()) == 0;
}

// The mode of the replacement: the old file's, or the usual one of a new
// file (the umask applied).
static mode_t replacement_mode(const struct stat* old)
{
    if (old != NULL)
        return old->st_mode & 07777;
    return 0666 & ~calls_creation_mask();
}

// The temporary file fd filled with data, synced, named in dir_fd when it
// has no name yet (*temp) and closed. False with *error set when any step
// fails; *temp is then what is to be removed (empty for nothing).
static bool fill_temporary(int dir_fd, int fd, const char* name, const struct stat* old,
                           const std::string& data, std::string* temp, int* error)
{
    bool ok = calls_fchmod(fd, replacement_mode(old)) == 0 && store_write_all(fd, data) && store_fsync(fd) == 0;
    *error = errno;
    if (ok && temp->empty() && !name_temporary(dir_fd, fd, name, temp)) {
        ok = false;
        *error = errno;
        temp->clear();
    }
    if (calls_close(fd) != 0 && ok) {
        ok = false;
        *error = errno;
    }
    return ok;
}

int store_replace_at(int dir_fd, const char* name, const std::string& data)
{
    struct stat old;
    bool exists = calls_fstatat(dir_fd, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return PLAT_ACCESS_DENIED;
    if (!store_may_write(dir_fd, name))
        return PLAT_ACCESS_DENIED;

    sweep_temporaries(dir_fd, name);
    std::string temp;
    int fd = make_temporary(dir_fd, name, &temp);
    if (fd < 0)
        return posix_status_from_errno(errno);
    int error = 0;
    bool ok = fill_temporary(dir_fd, fd, name, exists ? &old : NULL, data, &temp, &error);
    store_fault_point("replace-before-rename");
    if (ok && calls_renameat2(dir_fd, temp.c_str(), dir_fd, name, 0) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        if (!temp.empty())
            calls_unlinkat(dir_fd, temp.c_str(), 0);
        return posix_failure_from_errno(error);
    }
    store_sync_at_exit(dir_fd);
    return PLAT_OK;
}

int store_write_file(const char* native_path, const std::string& data)
{
    // A file that is a link is replaced where the link points, as a write
    // through the link would change that file.
    std::string path = native_path;
    struct stat link;
    if (calls_fstatat(AT_FDCWD, native_path, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
        char* target = calls_realpath(native_path);
        if (target != NULL) {
            path = target;
            free(target);
        }
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/"
                                                                       : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat info;
    if (calls_fstatat(AT_FDCWD, path.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode))
        return PLAT_ACCESS_DENIED;
    // A folder that may be written but not listed still takes the file.
    int dir_fd = calls_openat(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0)
        return posix_status_from_errno(errno);
    int status = store_replace_at(dir_fd, name.c_str(), data);
    calls_close(dir_fd);
    return status;
}
#endif
