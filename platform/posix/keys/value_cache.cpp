// The values of an open key, kept in memory and checked against the file.
#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "calls/calls.h"
#include "keys/keys.h"
#include "platform.h"
#include "posix_status.h"
#include "store/store.h"
#include "text/text.h"

namespace {

// Below this many values the file is always written whole and sorted; a
// small key is cheap to rewrite and reads best that way.
const size_t SMALL_KEY = 8;

void forget_file(reg_value_cache* cache)
{
    if (cache->file_fd >= 0)
        calls_close(cache->file_fd);
    cache->file_fd = -1;
    cache->file_lines = 0;
    cache->ragged_end = false;
}

// The key folder still in the tree: a deleted key's folder has no links.
int key_alive(int dir_fd)
{
    struct stat info;
    if (calls_fstat(dir_fd, &info) != 0)
        return posix_status_from_errno(errno);
    return info.st_nlink == 0 ? PLAT_NOT_FOUND : PLAT_OK;
}

int load(int dir_fd, reg_value_cache* cache)
{
    forget_file(cache);
    cache->values.clear();
    cache->notes = reg_file_notes();
    cache->loaded = false;
    ++cache->generation;
    int fd = calls_openat(dir_fd, REG_VALUES_FILE, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // No values file, or a link where it should be: no values.
        if (errno != ENOENT && errno != ELOOP)
            return posix_status_from_errno(errno);
        cache->loaded = true;
        return PLAT_OK;
    }
    // Only a regular file is read: a FIFO would block the program.
    std::string bytes;
    int status = calls_fstat(fd, &cache->stamp) != 0 ? posix_status_from_errno(errno)
                 : !S_ISREG(cache->stamp.st_mode)    ? PLAT_ACCESS_DENIED
                                                     : store_read_fd(fd, &bytes);
    if (status != PLAT_OK) {
        calls_close(fd);
        return status;
    }
    reg_parse_values(bytes, &cache->values, &cache->file_lines, &cache->notes);
    cache->ragged_end = !bytes.empty() && bytes.back() != '\n';
    cache->file_fd = fd;
    cache->loaded = true;
    return PLAT_OK;
}

// Takes the file just written whole from the cache's values as the one
// loaded, without reading it back: it holds those values, one line each,
// and nothing else, and a load would give them again (each value's line
// reads back as the value). Only its stamp is new, kept with the file open
// for the next change's look and append.
int take_written(int dir_fd, reg_value_cache* cache)
{
    int fd = calls_openat(dir_fd, REG_VALUES_FILE, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return posix_status_from_errno(errno);
    if (calls_fstat(fd, &cache->stamp) != 0) {
        int status = posix_status_from_errno(errno);
        calls_close(fd);
        return status;
    }
    cache->file_fd = fd;
    cache->file_lines = cache->values.size();
    cache->ragged_end = false;
    cache->loaded = true;
    ++cache->generation;
    return PLAT_OK;
}

// Whether the file holds anything but values and its byte-order mark.
bool has_notes(const reg_file_notes& notes)
{
    return !notes.head.empty() || !notes.before.empty() || !notes.tail.empty();
}

// Writes the whole file, sorted, and takes it as the one loaded. A file
// left with no value goes, unless a person's lines are in it.
int rewrite(int dir_fd, reg_value_cache* cache)
{
    forget_file(cache);
    if (cache->values.empty() && !has_notes(cache->notes)) {
        if (calls_unlinkat(dir_fd, REG_VALUES_FILE, 0) != 0 && errno != ENOENT)
            return posix_status_from_errno(errno);
        store_sync_at_exit(dir_fd);
        return PLAT_OK;
    }
    store_fault_point("values-before-rewrite");
    int status = store_replace_at(dir_fd, REG_VALUES_FILE, reg_format_values(cache->values, &cache->notes));
    if (status != PLAT_OK)
        return status;
    // A file with a person's lines is read back, so that they stand where
    // a load puts them; one of values only holds what the cache holds.
    if (!cache->notes.mark.empty() || has_notes(cache->notes))
        return load(dir_fd, cache);
    return take_written(dir_fd, cache);
}

// Appends one line to the file the cache holds (the lock is held and the
// cache is fresh, so the file at the name is that file). A write that does
// not go through whole is cut back off under the lock, so the file never
// keeps half a line for the next append to run on from.
int append_line(int dir_fd, reg_value_cache* cache, const std::string& line)
{
    std::string text = line + "\n";
    int fd = calls_openat(dir_fd, REG_VALUES_FILE, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return posix_status_from_errno(errno);
    struct stat info;
    int status = PLAT_OK;
    if (calls_fstat(fd, &info) != 0 || info.st_ino != cache->stamp.st_ino || info.st_dev != cache->stamp.st_dev) {
        status = PLAT_FAILED;
    } else if (!store_write_all(fd, text)) {
        int error = errno;
        store_fault_point("append-cut");   // what a kill in the write leaves
        status = posix_failure_from_errno(error);
        if (calls_ftruncate(fd, info.st_size) != 0)
            status = PLAT_FAILED;
    } else if (calls_fstat(fd, &cache->stamp) != 0) {
        status = PLAT_FAILED;
    }
    if (status == PLAT_OK)
        store_sync_at_exit(fd);
    if (calls_close(fd) != 0 && status == PLAT_OK)
        status = PLAT_FAILED;
    if (status == PLAT_OK)
        ++cache->file_lines;
    return status;
}

// The key's lock: the folder itself, so that it needs no file of its own
// and goes with the key when the key is deleted. false when it cannot be
// had: no change is made unlocked.
bool lock_key(int dir_fd)
{
    return store_lock(dir_fd);
}

void unlock_key(int dir_fd)
{
    calls_flock(dir_fd, LOCK_UN);
}

// One change under the lock: the file is looked at afresh, the change made
// to the values, and the file written, by a line that records the change
// appended to it or whole. A write that fails leaves the cache to be
// loaded again, so it never shows what the file does not hold.
int change(int dir_fd, reg_value_cache* cache, const reg_value* set, const std::string* deleted)
{
    if (!reg_key_writable(dir_fd))
        return PLAT_ACCESS_DENIED;
    if (!lock_key(dir_fd))
        return PLAT_FAILED;
    int status = key_alive(dir_fd);
    if (status == PLAT_OK)
        status = reg_cache_refresh(dir_fd, cache);
    if (status == PLAT_OK && set != NULL) {
        std::pair<reg_value_map::iterator, bool> placed =
            cache->values.insert(std::make_pair(text_fold_key(set->name), *set));
        if (!placed.second) {
            placed.first->second.type = set->type;
            placed.first->second.data = set->data;
        }
    } else if (status == PLAT_OK) {
        if (cache->values.erase(text_fold_key(*deleted)) == 0)
            status = PLAT_NOT_FOUND;
    }
    if (status == PLAT_OK) {
        ++cache->generation;
        size_t count = cache->values.size();
        // A file with another name (a hard link) is written whole, so that
        // the change breaks the link instead of showing through the other
        // name; a file that ends in half a line is written whole without it.
        bool whole = count < SMALL_KEY || cache->file_fd < 0 || cache->file_lines + 1 > 2 * count ||
                     cache->stamp.st_nlink > 1 || cache->ragged_end;
        // The line is made only for an append: most changes, those to a
        // small key, write the file whole.
        status = whole ? rewrite(dir_fd, cache)
                       : append_line(dir_fd, cache, set != NULL ? reg_format_value(*set) : reg_format_deletion(*deleted));
        if (status != PLAT_OK) {
            forget_file(cache);
            cache->loaded = false;
        }
    }
    unlock_key(dir_fd);
    return status;
}

}   // namespace

void reg_cache_init(reg_value_cache* cache)
{
    cache->values.clear();
    cache->notes = reg_file_notes();
    cache->loaded = false;
    cache->file_fd = -1;
    cache->file_lines = 0;
    cache->ragged_end = false;
    cache->generation = 0;
}

void reg_cache_release(reg_value_cache* cache)
{
    forget_file(cache);
    cache->values.clear();
    cache->notes = reg_file_notes();
    cache->loaded = false;
}

int reg_cache_refresh(int dir_fd, reg_value_cache* cache)
{
    int status = key_alive(dir_fd);
    if (status != PLAT_OK)
        return status;
    struct stat now;
    if (calls_fstatat(dir_fd, REG_VALUES_FILE, &now, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return posix_status_from_errno(errno);
        if (!cache->loaded || cache->file_fd >= 0)
            return load(dir_fd, cache);
        return PLAT_OK;
    }
    if (cache->loaded && cache->file_fd >= 0 && store_same_stamp(now, cache->stamp))
        return PLAT_OK;
    return load(dir_fd, cache);
}

int reg_cache_set(int dir_fd, reg_value_cache* cache, const reg_value& value)
{
    return change(dir_fd, cache, &value, NULL);
}

int reg_cache_delete(int dir_fd, reg_value_cache* cache, const std::string& name)
{
    return change(dir_fd, cache, NULL, &name);
}

bool reg_key_writable(int dir_fd)
{
    return store_may_write(dir_fd, ".") && store_may_write(dir_fd, REG_VALUES_FILE);
}
#endif
