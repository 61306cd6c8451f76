// Registry keys as a directory tree below the registry root.
#ifndef _WIN32
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "calls/calls.h"
#include "keys/keys.h"
#include "posix_status.h"
#include "store/store.h"
#include "text/text.h"

const char REG_VALUES_FILE[] = "values.reg";

static const char* const HIVE_DIRS[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

static const int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string reg_escape_name(const std::string& utf8)
{
    static const char HEX[] = "0123456789ABCDEF";
    bool is_values_file = text_compare_nocase(utf8, REG_VALUES_FILE) == 0;
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = (unsigned char)utf8[i];
        bool escape = c == '%' || c == '/' || c < 0x20 || c == 0x7F ||
                      (i == 0 && (c == '.' || is_values_file));
        if (escape) {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += (char)c;
        }
    }
    return out;
}

static int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool reg_unescape_name(const char* entry, std::string* utf8)
{
    utf8->clear();
    if (entry[0] == '.' || strcmp(entry, REG_VALUES_FILE) == 0)
        return false;
    for (const char* p = entry; *p; ++p) {
        int high, low;
        if (*p == '%' && (high = hex_digit(p[1])) >= 0 && (low = hex_digit(p[2])) >= 0) {
            *utf8 += (char)(high << 4 | low);
            p += 2;
        } else {
            *utf8 += *p;
        }
    }
    return true;
}

struct keyed_subkey {
    std::u32string key;
    reg_subkey subkey;
};

static bool subkey_before(const keyed_subkey& a, const keyed_subkey& b)
{
    return a.key != b.key ? a.key < b.key : a.subkey.name < b.subkey.name;
}

int reg_list_subkeys(int dir_fd, std::vector<reg_subkey>* subkeys)
{
    subkeys->clear();
    std::vector<store_entry> entries;
    if (!store_list_folder(dir_fd, &entries))
        return posix_status_from_errno(errno);
    std::vector<keyed_subkey> found;
    for (const store_entry& entry : entries) {
        keyed_subkey keyed;
        if (!entry.folder || !reg_unescape_name(entry.name.c_str(), &keyed.subkey.name))
            continue;
        keyed.subkey.entry = entry.name;
        keyed.key = text_fold_key(keyed.subkey.name);
        found.push_back(keyed);
    }
    std::sort(found.begin(), found.end(), subkey_before);
    subkeys->reserve(found.size());
    for (const keyed_subkey& keyed : found)
        subkeys->push_back(keyed.subkey);
    return PLAT_OK;
}

// The folder of each hive, held open for the rest of the process once
// found: every key's walk starts there, and a purge of n keys walks 2n
// times. Found again when the registry root named by the environment
// changes, or the folder has been removed.
namespace {
int hive_fds[2] = {-1, -1};
std::string hive_roots[2];
// Counts the openings of hive folders: what was found below a hive folder
// opened before the last count is not looked at again.
unsigned hive_openings;
}   // namespace

int reg_hive_fd(plat_root root, int* fd)
{
    // Every key's walk asks for the root: its name is read into one string
    // kept from call to call.
    thread_local std::string dir;
    int status = store_registry_root(&dir);
    if (status != PLAT_OK)
        return status;
    int index = root == PLAT_HKLM ? 1 : 0;
    struct stat info;
    if (hive_fds[index] >= 0 && hive_roots[index] == dir && calls_fstat(hive_fds[index], &info) == 0 &&
        info.st_nlink > 0) {
        *fd = hive_fds[index];
        return PLAT_OK;
    }
    if (hive_fds[index] >= 0)
        calls_close(hive_fds[index]);
    hive_fds[index] = -1;
    // The root itself is the user's choice and may be reached through
    // links; the hive is made when the root exists without it, since on
    // Windows both hives always exist.
    int root_fd = calls_openat(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0)
        return posix_status_from_errno(errno);
    // A hive made here is a new name in the root, synced as any other.
    const char* hive = HIVE_DIRS[index];
    if (calls_mkdirat(root_fd, hive, 0777) == 0) {
        store_sync_at_exit(root_fd);
    } else if (errno != EEXIST) {
        status = posix_status_from_errno(errno);
        calls_close(root_fd);
        return status;
    }
    hive_fds[index] = calls_openat(root_fd, hive, DIR_FLAGS);
    ++hive_openings;
    status = hive_fds[index] < 0 ? posix_status_from_errno(errno) : PLAT_OK;
    calls_close(root_fd);
    hive_roots[index] = dir;
    *fd = hive_fds[index];
    return status;
}

int reg_open_hive(plat_root root, int* fd)
{
    int held;
    int status = reg_hive_fd(root, &held);
    if (status != PLAT_OK)
        return status;
    // An open file of its own, so that a lock on it is the caller's alone
    // and goes when the caller closes it.
    *fd = calls_openat(held, ".", DIR_FLAGS);
    return *fd < 0 ? posix_status_from_errno(errno) : PLAT_OK;
}

// The next name of a key path, split at '\' that are whole characters (a
// double-byte character's second byte may be 0x5C).
static std::string next_name(const char** path)
{
    std::string name;
    const char* p = *path;
    while (*p && *p != '\\') {
        size_t n = text_char_len(p);
        name.append(p, n);
        p += n;
    }
    *path = *p ? p + 1 : p;
    return name;
}

// The directory name of the key utf8 in the folder dir_fd. The escaped
// name itself is tried first; only a name spelt in another case needs a
// listing of the folder. False when there is no such key.
static bool find_entry(int dir_fd, const std::string& utf8, std::string* entry)
{
    *entry = reg_escape_name(utf8);
    struct stat info;
    if (calls_fstatat(dir_fd, entry->c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
        return true;
    std::vector<reg_subkey> subkeys;
    if (reg_list_subkeys(dir_fd, &subkeys) != PLAT_OK)
        return false;
    for (const reg_subkey& subkey : subkeys) {
        if (text_compare_nocase(subkey.name, utf8) == 0) {
            *entry = subkey.entry;
            return true;
        }
    }
    return false;
}

bool reg_folder_stands(int parent_fd, const std::string& entry, int dir_fd)
{
    struct stat held, named;
    if (calls_fstat(dir_fd, &held) != 0 || held.st_nlink == 0)
        return false;
    if (parent_fd < 0)
        return true;
    return calls_fstatat(parent_fd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// The sub-key utf8 of the folder dir_fd made, or found after all, under the
// folder's lock: two programs that create one key at once, in whatever
// case each spells it, make one folder, and a key deleted meanwhile gets no
// folder inside it that no path reaches. PLAT_NOT_FOUND when the folder no
// longer stands (the caller walks the path again).
static int create_entry(int parent_fd, const std::string& entry_in_parent, int dir_fd,
                        const std::string& utf8, std::string* found)
{
    if (!store_lock(dir_fd))
        return posix_status_from_errno(errno);
    int status = PLAT_OK;
    if (!reg_folder_stands(parent_fd, entry_in_parent, dir_fd)) {
        status = PLAT_NOT_FOUND;
    } else {
        store_fault_point("create-before-mkdir");
        if (!find_entry(dir_fd, utf8, found)) {
            if (calls_mkdirat(dir_fd, found->c_str(), 0777) == 0)
                store_sync_at_exit(dir_fd);
            else if (errno != EEXIST)
                status = errno == ENAMETOOLONG ? PLAT_BAD_NAME : posix_status_from_errno(errno);
        }
    }
    calls_flock(dir_fd, LOCK_UN);
    return status;
}

// The folder of the parent of the key walked to last, held open with the
// names that lead to it from the hive: a program that goes through the
// sub-keys of one key, as a purge does, opens each from there and not from
// the hive. Before each use the folder is checked to stand where those
// names lead, with one look-up of its path from the hive: another program
// may have renamed it and made a new folder under the old name, and
// Windows opens a key by its path, so a key renamed away is not reached by
// its old name. A name not found there is walked to from the hive, which
// also finds a folder made anew under the same names. Held open afresh,
// never a caller's file: the lock a caller takes on its own is never
// shared.
namespace {
struct walked_parent {
    int fd = -1;
    plat_root root = PLAT_HKCU;
    unsigned hive_opening = 0;
    std::vector<std::string> names;   // UTF-8, from the hive down
    std::string entries;              // its folder's path from the hive, "a/b"
    struct stat id;                   // the held folder's device and inode
};
walked_parent last_parent;
}   // namespace

static void remember_parent(plat_root root, std::vector<std::string>& names, std::string& entries,
                            int parent_fd)
{
    if (last_parent.fd >= 0)
        calls_close(last_parent.fd);
    last_parent.fd = calls_openat(parent_fd, ".", DIR_FLAGS);
    if (last_parent.fd >= 0 && calls_fstat(last_parent.fd, &last_parent.id) != 0) {
        calls_close(last_parent.fd);
        last_parent.fd = -1;
    }
    last_parent.root = root;
    last_parent.hive_opening = hive_openings;
    last_parent.names.swap(names);
    last_parent.entries.swap(entries);
}

// Whether the remembered parent's folder is still the one its path from
// the hive leads to. Held open, its inode cannot pass to another folder.
static bool last_parent_stands(int hive_fd)
{
    if (last_parent.entries.empty())
        return true;   // the hive itself
    struct stat named;
    return calls_fstatat(hive_fd, last_parent.entries.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == last_parent.id.st_dev && named.st_ino == last_parent.id.st_ino;
}

// root\path opened below the remembered parent, with that parent opened
// afresh for a caller who asks for it. False when the path leads elsewhere
// or the key is not there under the name as spelt: the caller walks from
// the hive.
static bool open_below_last_parent(plat_root root, const char* path, int* dir_fd, int* parent_fd,
                                   std::string* entry)
{
    int hive;
    if (last_parent.fd < 0 || last_parent.root != root || reg_hive_fd(root, &hive) != PLAT_OK ||
        last_parent.hive_opening != hive_openings)
        return false;
    // The path's names, each as the walk would take it.
    const std::vector<std::string>& names = last_parent.names;
    std::vector<std::string> wanted;
    wanted.reserve(names.size() + 1);
    while (*path && wanted.size() <= names.size()) {
        std::string name = next_name(&path);
        if (name.empty())
            continue;
        wanted.push_back(std::string());
        if (text_to_utf8_bytes(name, &wanted.back()) != PLAT_OK)
            return false;
    }
    while (*path == '\\')
        ++path;
    if (*path || wanted.size() != names.size() + 1 || !std::equal(names.begin(), names.end(), wanted.begin()) ||
        !last_parent_stands(hive))
        return false;
    std::string found = reg_escape_name(wanted.back());
    int next = calls_openat(last_parent.fd, found.c_str(), DIR_FLAGS);
    if (next < 0)
        return false;
    if (parent_fd != NULL) {
        *parent_fd = calls_openat(last_parent.fd, ".", DIR_FLAGS);
        if (*parent_fd < 0) {
            calls_close(next);
            return false;
        }
        *entry = found;
    }
    *dir_fd = next;
    return true;
}

// One step of a walk: the sub-key utf8 of the folder current (found at
// name_in_parent in parent) opened as *next, made first when create asks
// for it (*made then), its directory name in *found. *restart when the
// walk must begin again from the hive.
static int open_sub_key(int parent, const std::string& name_in_parent, int current,
                        const std::string& utf8, bool create, int* next, std::string* found,
                        bool* made, bool* restart)
{
    // A folder of the name as spelt is the common case: opened at once.
    *found = reg_escape_name(utf8);
    *next = calls_openat(current, found->c_str(), DIR_FLAGS);
    if (*next >= 0)
        return PLAT_OK;
    if (!find_entry(current, utf8, found)) {
        if (!create)
            return PLAT_NOT_FOUND;
        int status = create_entry(parent, name_in_parent, current, utf8, found);
        if (status == PLAT_NOT_FOUND)
            *restart = true;
        if (status != PLAT_OK)
            return status;
        *made = true;
    }
    *next = calls_openat(current, found->c_str(), DIR_FLAGS);
    if (*next < 0) {
        // A link or a file where the key should be is no key; a key just
        // made and deleted at once is walked to again.
        *restart = create && errno == ENOENT;
        return errno == ENAMETOOLONG ? PLAT_BAD_NAME : posix_status_from_errno(errno);
    }
    return PLAT_OK;
}

// One walk from the hive down; *restart when a folder on the way was
// deleted while a key was being made in it.
static int walk_key_path(plat_root root, const char* path, bool create, int* dir_fd,
                         int* parent_fd, std::string* entry, bool* restart)
{
    *restart = false;
    int current = -1, parent = -1;
    int status = reg_open_hive(root, &current);
    std::string name_in_parent;
    std::vector<std::string> walked;
    walked.reserve(8);   // a key path's few levels in one list
    std::string walked_entries, parent_entries;   // the folders' path from the hive
    bool made = false;
    while (status == PLAT_OK && *path) {
        std::string name = next_name(&path);
        if (name.empty())
            continue;   // "a\\b" and a trailing '\' name the same key as "a\b"
        std::string utf8;
        status = text_to_utf8_bytes(name, &utf8);
        if (status != PLAT_OK)
            break;
        std::string found;
        int next;
        status = open_sub_key(parent, name_in_parent, current, utf8, create, &next, &found, &made,
                              restart);
        if (status != PLAT_OK)
            break;
        if (parent >= 0)
            calls_close(parent);
        parent = current;
        current = next;
        name_in_parent = found;
        walked.push_back(utf8);
        parent_entries = walked_entries;
        walked_entries += (walked_entries.empty() ? "" : "/") + found;
    }
    if (status != PLAT_OK) {
        if (current >= 0)
            calls_close(current);
        if (parent >= 0)
            calls_close(parent);
        return status;
    }
    int hive_fd;
    if (made && reg_hive_fd(root, &hive_fd) == PLAT_OK)
        reg_trash_sweep(hive_fd);
    if (parent >= 0) {
        walked.pop_back();
        remember_parent(root, walked, parent_entries, parent);
    }
    *dir_fd = current;
    if (parent_fd != NULL) {
        *parent_fd = parent;
        *entry = name_in_parent;
    } else if (parent >= 0) {
        calls_close(parent);
    }
    return PLAT_OK;
}

int reg_open_key_dir(plat_root root, const char* path, bool create, int* dir_fd,
                     int* parent_fd, std::string* entry)
{
    *dir_fd = -1;
    if (parent_fd != NULL)
        *parent_fd = -1;
    if (path == NULL)
        path = "";
    if (path[0] == '\\')
        return PLAT_BAD_NAME;
    if (open_below_last_parent(root, path, dir_fd, parent_fd, entry))
        return PLAT_OK;
    // A delete that keeps racing the walk gives up after a few rounds, as
    // a create of a key being deleted may fail on Windows too.
    int status = PLAT_FAILED;
    bool restart = true;
    for (int round = 0; restart && round < 16; ++round)
        status = walk_key_path(root, path, create, dir_fd, parent_fd, entry, &restart);
    return status;
}
#endif
