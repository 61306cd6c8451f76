// Deleting a key: its folder removed under its parent's lock and its own,
// at once when it is empty and through the hive's trash when it holds files.
#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "calls/calls.h"
#include "keys/keys.h"
#include "platform.h"
#include "posix_status.h"
#include "store/store.h"

namespace {

// What a key's folder holds, as its delete sees it: sub-keys, folders that
// are no key (what an older delete left), and files (the values file and
// what a writer may have left). listed is false for a folder that cannot
// be listed.
struct key_contents {
    bool listed;
    bool subkeys;
    std::vector<std::string> other_folders;
    std::vector<std::string> files;
};

void list_for_delete(int dir_fd, key_contents* contents)
{
    contents->listed = false;
    contents->subkeys = false;
    contents->other_folders.clear();
    contents->files.clear();
    std::vector<store_entry> entries;
    if (!store_list_folder(dir_fd, &entries))
        return;
    for (const store_entry& entry : entries) {
        std::string name;
        if (!entry.folder)
            contents->files.push_back(entry.name);
        else if (reg_unescape_name(entry.name.c_str(), &name))
            contents->subkeys = true;
        else
            contents->other_folders.push_back(entry.name);
    }
    contents->listed = true;
}

// The files and folders of a key moved to the trash, each checked, the
// values file last; false at the first that will not go. A link among the
// files goes itself, never what it points to.
bool empty_trashed_key(int dir_fd, const key_contents& contents)
{
    for (const std::string& folder : contents.other_folders)
        if (!store_remove_tree(dir_fd, folder.c_str()))
            return false;
    for (const std::string& file : contents.files)
        if (file != REG_VALUES_FILE && calls_unlinkat(dir_fd, file.c_str(), 0) != 0 && errno != ENOENT)
            return false;
    return calls_unlinkat(dir_fd, REG_VALUES_FILE, 0) == 0 || errno == ENOENT;
}

// The key's folder, trashed, back at its name; PLAT_ACCESS_DENIED once it
// is back and synced, the failure of a delete that changed nothing a
// program can see but the values it took. The parent's lock is held, so
// no key of that name has come from a program of ours; a key that cannot
// be put back is kept in the trash, where no sweep removes it.
int put_back(int trash_fd, const std::string& trashed, int parent_fd, const std::string& entry)
{
    if (calls_renameat2(trash_fd, trashed.c_str(), parent_fd, entry.c_str(), RENAME_NOREPLACE) == 0)
        return store_fsync(parent_fd) == 0 && store_fsync(trash_fd) == 0 ? PLAT_ACCESS_DENIED : PLAT_FAILED;
    calls_renameat2(trash_fd, trashed.c_str(), trash_fd, (REG_TRASH_KEPT + trashed).c_str(), 0);
    store_fsync(trash_fd);
    return PLAT_FAILED;
}

// A key that holds files: its folder is moved to the trash in one rename,
// which takes the key and its values out of the tree at once, and emptied
// and removed there. A key found to hold sub-keys there after all, or that
// cannot be removed, is put back and the delete fails: its values file goes
// last, so that a file that will not go leaves the values in place, and the
// put-back is synced before the failure is told. A key that cannot be put
// back is kept in the trash, and the delete fails as it could not finish.
int delete_through_trash(plat_root root, int parent_fd, const std::string& entry, int dir_fd,
                         const key_contents& contents)
{
    int hive_fd, trash_fd;
    int status = reg_hive_fd(root, &hive_fd);
    if (status == PLAT_OK)
        status = reg_trash_open(hive_fd, &trash_fd);
    if (status != PLAT_OK)
        return status;
    if (!store_lock(trash_fd)) {
        calls_close(trash_fd);
        return PLAT_FAILED;
    }
    reg_trash_empty_leftovers(trash_fd);
    std::string trashed = reg_trash_name();
    if (calls_renameat2(parent_fd, entry.c_str(), trash_fd, trashed.c_str(), 0) != 0) {
        status = errno == EACCES || errno == EPERM ? PLAT_ACCESS_DENIED : posix_status_from_errno(errno);
    } else {
        store_fault_point("delete-after-rename");
        // The key's lock is held, so its contents are as listed: every
        // creator of a sub-key takes it first. The rmdir tells if one did not.
        bool removed = empty_trashed_key(dir_fd, contents) &&
                       calls_unlinkat(trash_fd, trashed.c_str(), AT_REMOVEDIR) == 0;
        if (removed)
            store_sync_at_exit(parent_fd);
        else
            status = put_back(trash_fd, trashed, parent_fd, entry);
    }
    calls_flock(trash_fd, LOCK_UN);
    calls_close(trash_fd);
    return status;
}

// Removes the key at entry in parent_fd, whose folder *dir_fd is; the
// caller holds both locks, and *dir_fd is closed or open again after. An
// empty folder, the common case, goes with one rmdir, which also tells
// whether it holds anything; it is closed first, since a folder removed
// while open is freed only at its last close, at a cost of its own. A
// creator that takes the key's lock meanwhile makes its sub-key before the
// rmdir, which then fails, or finds the key gone and makes it anew.
int remove_key_folder(plat_root root, int parent_fd, const std::string& entry, int* dir_fd)
{
    calls_close(*dir_fd);
    *dir_fd = -1;
    if (calls_unlinkat(parent_fd, entry.c_str(), AT_REMOVEDIR) == 0) {
        store_sync_at_exit(parent_fd);
        return PLAT_OK;
    }
    if (errno != ENOTEMPTY && errno != EEXIST)
        return errno == EACCES || errno == EPERM ? PLAT_ACCESS_DENIED : posix_status_from_errno(errno);
    // The parent's lock is held: the folder at entry is still the key's.
    *dir_fd = calls_openat(parent_fd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (*dir_fd < 0)
        return posix_status_from_errno(errno);
    if (!store_lock(*dir_fd))
        return PLAT_FAILED;
    key_contents contents;
    list_for_delete(*dir_fd, &contents);
    // As Windows refuses while sub-keys remain.
    if (!contents.listed || contents.subkeys)
        return PLAT_ACCESS_DENIED;
    if (!contents.files.empty() || !contents.other_folders.empty())
        return delete_through_trash(root, parent_fd, entry, *dir_fd, contents);
    // Emptied since the rmdir, by another program's delete of a sub-key
    // that held the lock meanwhile: the rmdir goes now.
    if (calls_unlinkat(parent_fd, entry.c_str(), AT_REMOVEDIR) != 0)
        return PLAT_ACCESS_DENIED;
    store_sync_at_exit(parent_fd);
    return PLAT_OK;
}

}   // namespace

// A key is deleted under its parent's lock and its own, the locks under
// which keys are created and values written: no key can be made inside it
// or beside it under its name meanwhile. An empty key goes with one rmdir;
// a key with values through the trash. The key is found as every open finds
// it, so a purge that deletes the sub-keys of one key in turn opens each
// from that key's folder and not from the hive.
int reg_delete_key(plat_root root, const char* path)
{
    int dir_fd, parent_fd;
    std::string entry;
    int status = reg_open_key_dir(root, path, false, &dir_fd, &parent_fd, &entry);
    if (status != PLAT_OK)
        return status;
    if (parent_fd < 0) {
        calls_close(dir_fd);
        return PLAT_ACCESS_DENIED;   // a hive itself cannot be deleted
    }
    int hive_fd;
    if (reg_hive_fd(root, &hive_fd) == PLAT_OK)
        reg_trash_sweep(hive_fd);
    // A read-only key cannot be emptied, so it is not touched at all.
    if (!store_may_write(dir_fd, "."))
        status = PLAT_ACCESS_DENIED;
    bool locked = status == PLAT_OK && store_lock(parent_fd) && store_lock(dir_fd);
    if (status == PLAT_OK && !locked)
        status = PLAT_FAILED;
    if (status == PLAT_OK && !reg_folder_stands(parent_fd, entry, dir_fd))
        status = PLAT_NOT_FOUND;   // deleted by another meanwhile
    if (status == PLAT_OK) {
        store_fault_point("delete-before-remove");
        status = remove_key_folder(root, parent_fd, entry, &dir_fd);
    }
    // Closing lets both locks go; writers that waited find the key gone.
    if (dir_fd >= 0)
        calls_close(dir_fd);
    calls_close(parent_fd);
    return status;
}
#endif
