// Files, code-page conversion and case folding shared by the registry tree
// and the INI files of the posix backend.
#ifndef _WIN32
#include <dirent.h>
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

#include "platform.h"
#include "posix_status.h"
#include "store/store.h"
#include "text/text.h"

int store_read_fd(int fd, std::string* data)
{
    data->clear();
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        if ((unsigned long long)info.st_size > STORE_FILE_LIMIT)
            return PLAT_TOO_LONG;
        data->reserve((size_t)info.st_size);
    }
    char chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0)
            return PLAT_OK;
        if (got > 0 && data->size() + (size_t)got > STORE_FILE_LIMIT) {
            data->clear();
            return PLAT_TOO_LONG;   // a file that grows while it is read
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            int status = posix_status_from_errno(errno);
            data->clear();
            return status == PLAT_OK ? PLAT_FAILED : status;
        }
        data->append(chunk, (size_t)got);
    }
}

int store_read_file(const char* native_path, std::string* data)
{
    data->clear();
    // Not blocking on the open, and only a regular file is read: a FIFO or
    // a device named as the file would otherwise hold the program forever.
    int fd = open(native_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return posix_status_from_errno(errno);
    struct stat info;
    int status = fstat(fd, &info) != 0 ? posix_status_from_errno(errno)
                 : S_ISREG(info.st_mode) ? store_read_fd(fd, data)
                                         : PLAT_ACCESS_DENIED;
    close(fd);
    return status;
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
    if (fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISLNK(info.st_mode))
        return true;   // never followed: what it points to is not looked at
    if ((info.st_mode & 0222) == 0)
        return false;
    return faccessat(dir_fd, name, W_OK, 0) == 0;
}

// What every temporary file of the store is called: the target's name
// behind a dot, the writer's process id and a counter. The dot keeps it out
// of every listing of keys; the process id tells a later writer whether the
// file's writer is gone, so that what a killed writer left is swept away.
static std::string temporary_name(const char* name)
{
    static unsigned counter;
    char suffix[64];
    snprintf(suffix, sizeof suffix, ".qbtmp.%ld.%u", (long)getpid(), ++counter);
    return std::string(".") + name + suffix;
}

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

// Removes the temporary files of name in dir_fd whose writers have ended.
static void sweep_temporaries(int dir_fd, const char* name)
{
    std::string prefix = std::string(".") + name + ".qbtmp.";
    DIR* listing = store_open_listing(dir_fd);
    if (listing == NULL)
        return;
    while (struct dirent* entry = readdir(listing)) {
        if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        char* end;
        long pid = strtol(entry->d_name + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '.' || pid == (long)getpid())
            continue;
        if (kill((pid_t)pid, 0) != 0 && errno == ESRCH)
            unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
}

// A file with no name yet in dir_fd (O_TMPFILE), so that a writer killed
// while it writes leaves nothing behind; a named temporary file where the
// file system cannot make one. *temp is empty for a nameless file.
static int make_temporary(int dir_fd, const char* name, std::string* temp)
{
    temp->clear();
#ifdef O_TMPFILE
    int fd = openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
#endif
    *temp = temporary_name(name);
    return openat(dir_fd, temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Gives the nameless file fd a temporary name in dir_fd, the step before it
// is renamed over the target (a file cannot be linked over another).
static bool name_temporary(int dir_fd, int fd, const char* name, std::string* temp)
{
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    *temp = temporary_name(name);
    if (linkat(AT_FDCWD, self, dir_fd, temp->c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    return linkat(fd, "", dir_fd, temp->c_str(), AT_EMPTY_PATH) == 0;
}

int store_replace_at(int dir_fd, const char* name, const std::string& data)
{
    struct stat old;
    bool exists = fstatat(dir_fd, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return PLAT_ACCESS_DENIED;
    if (!store_may_write(dir_fd, name))
        return PLAT_ACCESS_DENIED;

    sweep_temporaries(dir_fd, name);
    std::string temp;
    int fd = make_temporary(dir_fd, name, &temp);
    if (fd < 0)
        return posix_status_from_errno(errno);
    mode_t mode;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0 && store_write_all(fd, data) && fsync(fd) == 0;
    int error = errno;
    if (ok && temp.empty() && !name_temporary(dir_fd, fd, name, &temp)) {
        ok = false;
        error = errno;
        temp.clear();
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    store_fault_point("replace-before-rename");
    if (ok && renameat(dir_fd, temp.c_str(), dir_fd, name) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        if (!temp.empty())
            unlinkat(dir_fd, temp.c_str(), 0);
        int status = posix_status_from_errno(error);
        return status == PLAT_OK ? PLAT_FAILED : status;
    }
    store_sync_at_exit(dir_fd);
    return PLAT_OK;
}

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
}  // namespace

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

int store_write_file(const char* native_path, const std::string& data)
{
    // A file that is a link is replaced where the link points, as a write
    // through the link would change that file.
    std::string path = native_path;
    struct stat link;
    if (lstat(native_path, &link) == 0 && S_ISLNK(link.st_mode)) {
        char* target = realpath(native_path, NULL);
        if (target != NULL) {
            path = target;
            free(target);
        }
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return PLAT_ACCESS_DENIED;
    // A folder that may be written but not listed still takes the file.
    int dir_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0)
        return posix_status_from_errno(errno);
    int status = store_replace_at(dir_fd, name.c_str(), data);
    close(dir_fd);
    return status;
}

// Converts piece by piece between the zeros, since the converters work on
// zero-terminated text. A piece grows at most threefold into UTF-8 and never
// grows back into the code page.
static int convert_pieces(const std::string& in, std::string* out, bool to_utf8)
{
    out->clear();
    std::string piece_out;
    size_t start = 0;
    while (start <= in.size()) {
        size_t end = in.find('\0', start);
        if (end == std::string::npos)
            end = in.size();
        std::string piece = in.substr(start, end - start);
        if (!piece.empty()) {
            piece_out.assign(piece.size() * 3 + 1, '\0');
            int status = to_utf8 ? posix_to_utf8_replacing(piece.c_str(), &piece_out[0], piece_out.size())
                                 : posix_from_utf8_replacing(piece.c_str(), &piece_out[0], piece_out.size());
            if (status != PLAT_OK) {
                out->clear();
                return status == PLAT_MORE_DATA ? PLAT_FAILED : status;
            }
            out->append(piece_out.c_str());
        }
        if (end < in.size())
            out->push_back('\0');
        start = end + 1;
    }
    return PLAT_OK;
}

int store_to_utf8(const std::string& ansi, std::string* utf8)
{
    return convert_pieces(ansi, utf8, true);
}

int store_from_utf8(const std::string& utf8, std::string* ansi)
{
    return convert_pieces(utf8, ansi, false);
}

// The next code point of a UTF-8 text; a byte that starts no valid
// sequence stands for itself (above the Unicode range, so it never folds or
// equals a real character).
static unsigned next_code_point(const std::string& s, size_t* at)
{
    const unsigned char* p = (const unsigned char*)s.data() + *at;
    size_t left = s.size() - *at;
    unsigned c = p[0];
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || n > left) {
        ++*at;
        return 0x110000 + c;
    }
    unsigned cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++*at;
            return 0x110000 + c;
        }
        cp = cp << 6 | (p[i] & 0x3Fu);
    }
    *at += n;
    return cp;
}

// Unicode lower case from the C.UTF-8 locale, whatever the process locale
// is; ASCII only where no UTF-8 locale is installed.
static unsigned fold(unsigned cp)
{
    static locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    if (cp >= 'A' && cp <= 'Z')
        return cp + 32;
    if (cp < 0x80 || cp >= 0x110000 || utf8_locale == (locale_t)0)
        return cp;
    return (unsigned)towlower_l((wint_t)cp, utf8_locale);
}

int store_compare_nocase(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned x = fold(next_code_point(a, &i));
        unsigned y = fold(next_code_point(b, &j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

std::u32string store_fold_key(const std::string& utf8)
{
    std::u32string key;
    key.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();)
        key.push_back((char32_t)fold(next_code_point(utf8, &at)));
    return key;
}

bool store_equal_ansi_nocase(const std::string& a, const std::string& b)
{
    std::string ua, ub;
    if (store_to_utf8(a, &ua) == PLAT_OK && store_to_utf8(b, &ub) == PLAT_OK)
        return store_compare_nocase(ua, ub) == 0;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x != y && !(x >= 'A' && x <= 'Z' && x + 32 == y) && !(y >= 'A' && y <= 'Z' && y + 32 == x))
            return false;
    }
    return true;
}

static bool env_text(const char* name, std::string* value)
{
    const char* text = getenv(name);
    if (text == NULL || *text == '\0')
        return false;
    *value = text;
    return true;
}

int store_registry_root(std::string* native)
{
    if (env_text("QUILLBAY_REGISTRY", native))
        return PLAT_OK;
    if (env_text("XDG_DATA_HOME", native) && (*native)[0] == '/') {
        *native += "/quillbay/registry";
        return PLAT_OK;
    }
    if (env_text("HOME", native)) {
        *native += "/.local/share/quillbay/registry";
        return PLAT_OK;
    }
    native->clear();
    return PLAT_NOT_FOUND;
}

int store_windows_dir(std::string* native)
{
    if (env_text("QUILLBAY_WINDIR", native))
        return PLAT_OK;
    int status = store_registry_root(native);
    if (status != PLAT_OK)
        return status;
    while (native->size() > 1 && native->back() == '/')
        native->pop_back();
    size_t slash = native->rfind('/');
    if (slash == std::string::npos)
        *native = "windows";
    else
        native->replace(slash + 1, std::string::npos, "windows");
    return PLAT_OK;
}

size_t store_utf16_units(const std::string& utf8)
{
    size_t units = 0;
    for (size_t at = 0; at < utf8.size();)
        {
        unsigned cp = next_code_point(utf8, &at);
        units += cp >= 0x10000 && cp < 0x110000 ? 2 : 1;
    }
    return units;
}
#endif
