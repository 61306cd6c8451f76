// INI files: WritePrivateProfileStringA and GetPrivateProfileSectionA over
// files of the Unix file system. The contents stay bytes of the code page,
// except in a file with a byte-order mark (profile/profile.h); the file name is
// translated.
#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "calls/calls.h"
#include "names/names.h"
#include "platform.h"
#include "posix_status.h"
#include "profile/profile.h"
#include "store/store.h"
#include "text/text.h"

// Whether a name holds a '\' or '/', looked for by character: the second
// byte of 表 (0x95 0x5C) is no separator.
static bool holds_separator(const char* file)
{
    for (const char* p = file; *p != '\0'; p += text_char_len(p))
        if (*p == '\\' || *p == '/')
            return true;
    return false;
}

// A bare file name (no '\' and no '/') lives in the Windows directory, as
// the profile service places it; anything else is a path like any other.
// The native path goes to native, POSIX_PATH_SIZE bytes.
static int ini_native_path(const char* file, char* native)
{
    if (holds_separator(file))
        return posix_native_path(file, native, POSIX_PATH_SIZE);
    std::string windows_dir;
    int status = store_windows_dir(&windows_dir);
    if (status != PLAT_OK)
        return status;
    // Through the Windows form of the folder, so that the name is matched
    // without regard to case as every other file name is.
    char windows_form[POSIX_PATH_SIZE];
    if (posix_windows_path(windows_dir.c_str(), windows_form, sizeof windows_form) == PLAT_OK) {
        std::string full = std::string(windows_form) + "\\" + file;
        return posix_native_path(full.c_str(), native, POSIX_PATH_SIZE);
    }
    char utf8[POSIX_PATH_SIZE];
    status = posix_to_utf8(file, utf8, sizeof utf8);
    if (status != PLAT_OK)
        return status;
    size_t len = 0;
    native[0] = '\0';
    if (!names_append(native, POSIX_PATH_SIZE, &len, windows_dir.c_str(), windows_dir.size()) ||
        !names_append(native, POSIX_PATH_SIZE, &len, "/", 1) ||
        !names_append(native, POSIX_PATH_SIZE, &len, utf8, strlen(utf8)))
        return PLAT_TOO_LONG;   // what opening a name that long gives
    return PLAT_OK;
}

// Opens and locks the file as it now stands at native: a lock taken on a
// file that another writer has meanwhile replaced is let go and taken again
// on the new one. With create, a missing file is made empty so that there
// is something to lock. -1 with errno set when it cannot be opened.
static int lock_current_file(const char* native, bool create)
{
    for (;;) {
        int fd = calls_openat(AT_FDCWD, native, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
        if (fd < 0)
            return -1;
        if (!store_lock(fd)) {
            int error = errno;
            calls_close(fd);
            errno = error;
            return -1;
        }
        struct stat held, current;
        if (calls_fstat(fd, &held) == 0 && !S_ISREG(held.st_mode)) {
            calls_close(fd);
            errno = EISDIR;   // no file to rewrite: refused as a folder is
            return -1;
        }
        if (calls_fstat(fd, &held) == 0 && calls_fstatat(AT_FDCWD, native, &current, 0) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino)
            return fd;
        calls_close(fd);   // replaced, or removed, while we waited
    }
}

// Whether the folder of native may take a new file: the replacement is
// made there and renamed over the file.
static bool folder_writable(const char* native)
{
    const char* slash = strrchr(native, '/');
    std::string folder = slash == NULL     ? "."
                         : slash == native ? "/"
                                           : std::string(native, (size_t)(slash - native));
    int dir_fd = calls_openat(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0)
        return false;
    bool writable = store_may_write(dir_fd, ".");
    calls_close(dir_fd);
    return writable;
}

// Writes the file's new bytes over its old ones through the file itself:
// what the profile service does with every file, and what a file with a
// second name (a hard link) or in a folder that takes no new file needs
// to be updated at all. The file's lock is held.
static int rewrite_in_place(int locked_fd, const char* native, const std::string& data)
{
    int fd = calls_openat(AT_FDCWD, native, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return posix_failure_from_errno(errno);
    struct stat held, opened;
    int status = PLAT_OK;
    if (calls_fstat(locked_fd, &held) != 0 || calls_fstat(fd, &opened) != 0 || held.st_ino != opened.st_ino ||
        held.st_dev != opened.st_dev)
        status = PLAT_FAILED;
    else if (!store_write_all(fd, data) || calls_ftruncate(fd, (off_t)data.size()) != 0 || store_fsync(fd) != 0)
        status = posix_failure_from_errno(errno);
    calls_close(fd);
    return status;
}

// The new bytes of the locked file at native: a replacement renamed over
// it, which no crash can leave half written, wherever that keeps the file
// what it is; otherwise written in place.
static int rewrite(int locked_fd, const char* native, const std::string& data)
{
    struct stat held;
    if (calls_fstat(locked_fd, &held) != 0)
        return posix_status_from_errno(errno);
    if (held.st_nlink > 1 || !folder_writable(native))
        return rewrite_in_place(locked_fd, native, data);
    return store_write_file(native, data);
}

int plat_ini_write(const char* file, const char* section, const char* key,
                   const char* value)
{
    if (file == NULL || section == NULL)
        return PLAT_FAILED;
    char native[POSIX_PATH_SIZE];
    int status = ini_native_path(file, native);
    if (status != PLAT_OK)
        return status;
    // The whole read, change and replace happens under the file's lock, so
    // that two programs writing their own keys of one file at once both
    // keep them. A change that changes nothing in a missing file (a delete)
    // creates no file to lock.
    struct stat info;
    bool exists = calls_fstatat(AT_FDCWD, native, &info, 0) == 0;
    if (!exists) {
        ini_profile empty;
        ini_parse(std::string(), &empty);
        if (!ini_apply_write(&empty, section, key, value))
            return PLAT_OK;
    } else if (!S_ISREG(info.st_mode)) {
        return PLAT_ACCESS_DENIED;   // a folder, or a FIFO that would block
    }
    int fd = lock_current_file(native, true);
    if (fd < 0)
        return posix_failure_from_errno(errno);
    std::string bytes;
    status = store_read_fd(fd, &bytes);
    if (status == PLAT_OK) {
        ini_profile profile;
        ini_parse(bytes, &profile);
        // An unchanged profile is not written back: the file keeps its
        // bytes, blank lines and all.
        if (ini_apply_write(&profile, section, key, value))
            status = rewrite(fd, native, ini_serialize(profile));
    }
    calls_close(fd);   // lets the lock go, whatever happened
    return status;
}

uint32_t plat_ini_read_section(const char* file, const char* section,
                               char* buffer, uint32_t size)
{
    char native[POSIX_PATH_SIZE];
    thread_local std::string kept_bytes;
    std::string& bytes = *ini_reuse(&kept_bytes);
    if (file == NULL || section == NULL || ini_native_path(file, native) != PLAT_OK ||
        store_read_file(native, &bytes) != PLAT_OK)
        bytes.clear();   // an unreadable file lists as an empty one
    return ini_read_section(bytes, section == NULL ? "" : section, buffer, size);
}
#endif
