// The calls wing over a file system held in memory (memfs.h): every
// calls_* function of calls/calls.h, behaving as Linux does where the
// backend relies on it, for a user who owns every file (permission bits are
// honoured as for their owner, never overridden as for root). No symbolic
// links: nothing here makes one. Times come from a clock that ticks on every
// change, so that every change shows in a file's stamp.
#ifndef _WIN32
#include "memfs.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calls/calls.h"

namespace {

// The tree's memory comes from pages of its own, not from the heap: the
// tree outlives each fuzz run by design, and libFuzzer takes a run that
// ends with more allocations than frees for a leak and scans the whole
// heap for it. Blocks in sizes of powers of two from 16 bytes, each size
// with a list of the free ones; the largest straight from mmap.
const size_t ARENA_SIZES = 20;         // 16 bytes up to 8 MiB
const size_t ARENA_CHUNK = 1 << 20;
struct free_block {
    free_block* next;
};
free_block* arena_free[ARENA_SIZES];
char* arena_at;
size_t arena_left;

size_t arena_size_class(size_t size)
{
    size_t c = 0;
    while (c < ARENA_SIZES && ((size_t)16 << c) < size)
        ++c;
    return c;
}

void* arena_take(size_t size)
{
    size_t c = arena_size_class(size);
    if (c == ARENA_SIZES) {
        void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return block;
    }
    if (free_block* block = arena_free[c]) {
        arena_free[c] = block->next;
        return block;
    }
    size_t bytes = (size_t)16 << c;
    if (arena_left < bytes) {
        size_t chunk = bytes > ARENA_CHUNK ? bytes : ARENA_CHUNK;
        void* fresh = mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh == MAP_FAILED)
            throw std::bad_alloc();
        arena_at = (char*)fresh;
        arena_left = chunk;
    }
    void* block = arena_at;
    arena_at += bytes;
    arena_left -= bytes;
    return block;
}

void arena_give(void* block, size_t size)
{
    size_t c = arena_size_class(size);
    if (c == ARENA_SIZES) {
        munmap(block, size);
        return;
    }
    free_block* freed = (free_block*)block;
    freed->next = arena_free[c];
    arena_free[c] = freed;
}

template <class T>
struct arena_allocator {
    typedef T value_type;
    arena_allocator() = default;
    template <class U>
    arena_allocator(const arena_allocator<U>&) {}
    T* allocate(size_t n) { return (T*)arena_take(n * sizeof(T)); }
    void deallocate(T* block, size_t n) { arena_give(block, n * sizeof(T)); }
};
template <class T, class U>
bool operator==(const arena_allocator<T>&, const arena_allocator<U>&) { return true; }
template <class T, class U>
bool operator!=(const arena_allocator<T>&, const arena_allocator<U>&) { return false; }

typedef std::basic_string<char, std::char_traits<char>, arena_allocator<char>> arena_string;

// Names compare as bytes, and are looked up without a copy. Byte by byte,
// not through memcmp: libFuzzer intercepts memcmp, and would take every
// name the tree looks up for a word of the input to try.
struct name_order {
    typedef void is_transparent;
    bool operator()(std::string_view a, std::string_view b) const
    {
        size_t common = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < common; ++i)
            if (a[i] != b[i])
                return (unsigned char)a[i] < (unsigned char)b[i];
        return a.size() < b.size();
    }
};

arena_string to_arena(std::string_view text) { return arena_string(text.data(), text.size()); }

struct node;
typedef std::shared_ptr<node> node_ref;
typedef std::map<arena_string, node_ref, name_order, arena_allocator<std::pair<const arena_string, node_ref>>>
    entry_map;

// A file or folder. A name in a folder holds it, and so does every open
// file on it: an unlinked file lives on, with no links, while it is open.
struct node {
    ino_t ino;
    mode_t mode;                          // type and permission bits
    nlink_t links;                        // names of a file; 2 + subfolders of a folder; 0 once gone
    arena_string bytes;                   // a file's content
    entry_map entries;                    // a folder's
    std::weak_ptr<node> parent;           // a folder's, for ".." and the current directory's path
    arena_string name;                    // a folder's name in its parent
    bool nameless;                        // made by O_TMPFILE: may get a name while it has none
    struct timespec mtime, ctime;
    unsigned shared_locks;                // open files holding LOCK_SH
    bool exclusive_lock;                  // an open file holds LOCK_EX
};

// An open file: what a file descriptor stands for. Free while node is null.
struct open_file {
    node_ref node;
    int flags;
    off_t offset;
    int lock;   // 0, LOCK_SH or LOCK_EX
};

// File descriptors start far above the ones the process really has, so
// that a descriptor of one kind is never taken for one of the other.
const int FIRST_FD = 1000;

struct file_system {
    node_ref root, cwd;
    std::vector<open_file, arena_allocator<open_file>> files;
    size_t open_count = 0;
    ino_t last_ino = 1;
    unsigned long long clock = 0;
    mode_t umask = 0;   // the process's, taken when the tree is made
    uid_t uid = 0;
    gid_t gid = 0;
    unsigned mark_countdown = 0;
    node_ref mark;
    unsigned fault_points = 0;
};

bool is_folder(const node_ref& n) { return S_ISDIR(n->mode); }

struct timespec tick(file_system& fs)
{
    ++fs.clock;
    struct timespec at;
    at.tv_sec = 1700000000 + (time_t)(fs.clock / 1000000000);
    at.tv_nsec = (long)(fs.clock % 1000000000);
    return at;
}

node_ref new_node(file_system& fs, mode_t mode)
{
    node_ref made = std::allocate_shared<node>(arena_allocator<node>());
    made->ino = ++fs.last_ino;
    made->mode = mode;
    made->links = S_ISDIR(mode) ? 2 : 1;
    made->nameless = false;
    made->mtime = made->ctime = tick(fs);
    made->shared_locks = 0;
    made->exclusive_lock = false;
    return made;
}

// What is left of the old tree is open files' alone.
void orphan_tree(const node_ref& folder)
{
    for (auto& entry : folder->entries) {
        node_ref& n = entry.second;
        if (is_folder(n)) {
            orphan_tree(n);
            n->parent.reset();
        }
        n->links = 0;
    }
    folder->entries.clear();
    folder->links = 0;
}

// A tree with only "/", made for this process as it stands: its umask
// and its user, so that the first tree and every reset one are alike.
void start_tree(file_system& fs)
{
    fs.umask = umask(0);
    umask(fs.umask);
    fs.uid = geteuid();
    fs.gid = getegid();
    if (fs.root)
        orphan_tree(fs.root);
    fs.root = new_node(fs, S_IFDIR | 0755);
    fs.cwd = fs.root;
    fs.mark_countdown = 0;
    fs.mark.reset();
    fs.fault_points = 0;
}

file_system& the_fs()
{
    static file_system* fs = [] {
        file_system* made = new file_system;
        start_tree(*made);
        return made;
    }();
    return *fs;
}

int fail(int error)
{
    errno = error;
    return -1;
}

open_file* file_of(int fd)
{
    file_system& fs = the_fs();
    size_t at = (size_t)(fd - FIRST_FD);
    if (fd < FIRST_FD || at >= fs.files.size() || !fs.files[at].node)
        return nullptr;
    return &fs.files[at];
}

void touch(file_system& fs, const node_ref& n)
{
    n->mtime = n->ctime = tick(fs);
}

// Where a path leads: the folder that holds (or would hold) its last name,
// that name, and what it names (null when nothing does). "/" alone has no
// folder and an empty name; a last name "." or ".." stays as it is.
struct place {
    node_ref folder;
    std::string name;
    node_ref found;
    bool slash;   // the path ends in '/': only a folder fits it
};

// What name names in folder, without a copy of the reference: the one its
// entry holds, the folder's own for ".", or, for "..", the parent put in
// *up. Null when nothing is there.
const node_ref* step(file_system& fs, const node_ref& folder, const char* name, size_t length, node_ref* up)
{
    if (length == 1 && name[0] == '.')
        return &folder;
    if (length == 2 && name[0] == '.' && name[1] == '.') {
        if (folder == fs.root)
            return &folder;
        *up = folder->links == 0 ? nullptr : folder->parent.lock();
        return *up ? up : nullptr;
    }
    auto entry = folder->entries.find(std::string_view(name, length));
    return entry == folder->entries.end() ? nullptr : &entry->second;
}

// The folder a path starts at; 0 or an errno. The reference stays the
// tree's or the open file's own for as long as the tree is not changed.
int start_of(int dir_fd, const char* path, const node_ref** start)
{
    file_system& fs = the_fs();
    if (path[0] == '/') {
        *start = &fs.root;
        return 0;
    }
    if (dir_fd == AT_FDCWD) {
        *start = &fs.cwd;
        return 0;
    }
    open_file* file = file_of(dir_fd);
    if (file == nullptr)
        return EBADF;
    if (!is_folder(file->node))
        return ENOTDIR;
    *start = &file->node;
    return 0;
}

// 0 or an errno: ENOENT or ENOTDIR for a folder on the way that is missing
// or no folder, ENAMETOOLONG, EBADF or ENOTDIR for dir_fd.
int find(int dir_fd, const char* path, place* where)
{
    if (path == nullptr)
        return EFAULT;
    if (path[0] == '\0')
        return ENOENT;
    size_t size = strlen(path);
    if (size >= PATH_MAX)
        return ENAMETOOLONG;
    const node_ref* at;
    int error = start_of(dir_fd, path, &at);
    if (error != 0)
        return error;
    file_system& fs = the_fs();
    // A walk through ".." holds the parent it takes here (the folder it
    // leaves is read before the holder takes the next one).
    node_ref up;
    const char* name = nullptr;
    size_t length = 0;
    for (const char* p = path;;) {
        while (*p == '/')
            ++p;
        if (*p == '\0')
            break;
        const char* end = p;
        while (*end != '\0' && *end != '/')
            ++end;
        if ((size_t)(end - p) > NAME_MAX)
            return ENAMETOOLONG;
        if (name != nullptr) {
            const node_ref* next = step(fs, *at, name, length, &up);
            if (next == nullptr)
                return ENOENT;
            if (!is_folder(*next))
                return ENOTDIR;
            at = next;
        }
        name = p;
        length = (size_t)(end - p);
        p = end;
    }
    where->slash = path[size - 1] == '/';
    if (name == nullptr) {
        where->folder = nullptr;
        where->name.clear();
        where->found = *at;
        return 0;
    }
    where->folder = *at;
    where->name.assign(name, length);
    const node_ref* found = step(fs, *at, name, length, &up);
    where->found = found != nullptr ? *found : nullptr;
    return 0;
}

// find for a path that must name something: ENOENT when nothing does,
// ENOTDIR when the path ends in '/' and names a file.
int find_existing(int dir_fd, const char* path, place* where)
{
    int error = find(dir_fd, path, where);
    if (error == 0 && !where->found)
        return ENOENT;
    if (error == 0 && where->slash && !is_folder(where->found))
        return ENOTDIR;
    return error;
}

// Whether a place's last name is one that can be made, removed or renamed.
bool plain_name(const place& where)
{
    return !where.name.empty() && where.name != "." && where.name != "..";
}

// The absolute path of a folder in the tree; false when it is gone.
bool path_of(const node_ref& folder, std::string* path)
{
    file_system& fs = the_fs();
    path->clear();
    node_ref at = folder;
    while (at != fs.root) {
        node_ref parent = at->parent.lock();
        if (!parent || at->links == 0)
            return false;
        path->insert(0, "/" + std::string(at->name.data(), at->name.size()));
        at = parent;
    }
    if (path->empty())
        *path = "/";
    return true;
}

int add_open_file(const node_ref& n, int flags)
{
    file_system& fs = the_fs();
    size_t at = 0;
    while (at < fs.files.size() && fs.files[at].node)
        ++at;
    if (at == fs.files.size())
        fs.files.push_back(open_file());
    fs.files[at] = open_file{n, flags, 0, 0};
    ++fs.open_count;
    return FIRST_FD + (int)at;
}

// Opens an existing file or folder with flags; the file descriptor or -1.
int open_node(const node_ref& n, int flags, bool slash)
{
    file_system& fs = the_fs();
    if (flags & O_PATH) {
        if ((slash || (flags & O_DIRECTORY)) && !is_folder(n))
            return fail(ENOTDIR);
        return add_open_file(n, flags & (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    int access = flags & O_ACCMODE;
    bool reads = access == O_RDONLY || access == O_RDWR;
    bool writes = access == O_WRONLY || access == O_RDWR;
    if (is_folder(n)) {
        if (writes || (flags & O_CREAT))
            return fail(EISDIR);
    } else if (slash || (flags & O_DIRECTORY)) {
        return fail(ENOTDIR);
    }
    // O_TRUNC truncates even a file opened only for reading, and needs the
    // right to write it.
    bool truncates = (flags & O_TRUNC) && !is_folder(n);
    if ((reads && !(n->mode & S_IRUSR)) || ((writes || truncates) && !(n->mode & S_IWUSR)))
        return fail(EACCES);
    if (truncates) {
        n->bytes.clear();
        touch(fs, n);
    }
    return add_open_file(n, flags);
}

void release_lock(open_file* file)
{
    if (file->lock == LOCK_SH)
        --file->node->shared_locks;
    else if (file->lock == LOCK_EX)
        file->node->exclusive_lock = false;
    file->lock = 0;
}

// The open file of fd for a call that an O_PATH descriptor cannot make.
open_file* usable_file(int fd)
{
    open_file* file = file_of(fd);
    if (file == nullptr || (file->flags & O_PATH)) {
        errno = EBADF;
        return nullptr;
    }
    return file;
}

void fill_stat(const node_ref& n, struct stat* info)
{
    file_system& fs = the_fs();
    memset(info, 0, sizeof *info);
    info->st_dev = 0x6d66;
    info->st_ino = n->ino;
    info->st_mode = n->mode;
    info->st_nlink = n->links;
    info->st_uid = fs.uid;
    info->st_gid = fs.gid;
    info->st_size = is_folder(n) ? 4096 : (off_t)n->bytes.size();
    info->st_blksize = 4096;
    info->st_blocks = (info->st_size + 511) / 512;
    info->st_atim = n->mtime;
    info->st_mtim = n->mtime;
    info->st_ctim = n->ctime;
}

// Takes a name out of folder, as unlink and rename do to what they remove.
void drop_name(file_system& fs, const node_ref& folder, const std::string& name, const node_ref& n)
{
    folder->entries.erase(folder->entries.find(std::string_view(name)));
    if (is_folder(n)) {
        --folder->links;
        n->links = 0;
        n->parent.reset();
    } else {
        --n->links;
    }
    n->ctime = tick(fs);
    touch(fs, folder);
}

void add_name(file_system& fs, const node_ref& folder, const std::string& name, const node_ref& n)
{
    folder->entries[to_arena(name)] = n;
    if (is_folder(n)) {
        ++folder->links;
        n->parent = folder;
        n->name = to_arena(name);
    } else {
        ++n->links;
    }
    n->ctime = tick(fs);
    touch(fs, folder);
}

// The tree below n copied, hard links kept as links (copies by inode).
node_ref copy_tree(const node_ref& n, std::unordered_map<ino_t, node_ref>* copies)
{
    auto known = copies->find(n->ino);
    if (known != copies->end())
        return known->second;
    node_ref copy = std::allocate_shared<node>(arena_allocator<node>());
    copy->ino = n->ino;
    copy->mode = n->mode;
    copy->links = n->links;
    copy->bytes = n->bytes;
    copy->name = n->name;
    copy->nameless = false;
    copy->mtime = n->mtime;
    copy->ctime = n->ctime;
    copy->shared_locks = 0;
    copy->exclusive_lock = false;
    (*copies)[n->ino] = copy;
    for (const auto& entry : n->entries) {
        node_ref child = copy_tree(entry.second, copies);
        if (is_folder(child))
            child->parent = copy;
        copy->entries[entry.first] = child;
    }
    return copy;
}

void collect_live(const node_ref& n, std::unordered_map<ino_t, node_ref>* live)
{
    if (!live->emplace(n->ino, n).second)
        return;
    for (const auto& entry : n->entries)
        collect_live(entry.second, live);
}

// The node that stands for the copy c after going to the mark: the live
// node of the same inode, given the copy's content, or the copy itself.
node_ref restore(const node_ref& c, std::unordered_map<ino_t, node_ref>* live,
                 std::unordered_map<ino_t, node_ref>* done, const struct timespec& now)
{
    auto known = done->find(c->ino);
    if (known != done->end())
        return known->second;
    auto same = live->find(c->ino);
    node_ref target = same != live->end() ? same->second : c;
    (*done)[c->ino] = target;
    entry_map entries;
    for (const auto& entry : c->entries) {
        node_ref child = restore(entry.second, live, done, now);
        if (is_folder(child)) {
            child->parent = target;
            child->name = entry.first;
        }
        entries[entry.first] = child;
    }
    target->mode = c->mode;
    target->links = c->links;
    target->bytes = c->bytes;
    target->nameless = false;
    target->mtime = c->mtime;
    target->ctime = now;
    target->entries.swap(entries);
    return target;
}

}  // namespace

// The memfs.h API.

void memfs_reset()
{
    start_tree(the_fs());
}

bool memfs_make_folders(const char* path)
{
    std::string so_far;
    for (const char* p = path; *p != '\0';) {
        const char* end = strchr(p, '/');
        if (end == nullptr)
            end = p + strlen(p);
        so_far.append(p, (size_t)(end - p));
        if (!so_far.empty() && so_far != "/") {
            struct stat info;
            if (calls_fstatat(AT_FDCWD, so_far.c_str(), &info, 0) != 0) {
                if (calls_mkdirat(AT_FDCWD, so_far.c_str(), 0755) != 0)
                    return false;
            } else if (!S_ISDIR(info.st_mode)) {
                return false;
            }
        }
        if (*end == '\0')
            break;
        so_far += '/';
        p = end + 1;
    }
    return true;
}

bool memfs_put_file(const char* path, const void* bytes, size_t size)
{
    const char* slash = strrchr(path, '/');
    if (slash != nullptr && slash != path && !memfs_make_folders(std::string(path, slash).c_str()))
        return false;
    int fd = calls_openat(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    open_file* file = file_of(fd);
    file->node->bytes.assign((const char*)bytes, size);
    touch(the_fs(), file->node);
    calls_close(fd);
    return true;
}

bool memfs_put_file(const char* path, const std::string& bytes)
{
    return memfs_put_file(path, bytes.data(), bytes.size());
}

bool memfs_get_file(const char* path, std::string* bytes)
{
    place where;
    if (find(AT_FDCWD, path, &where) != 0 || !where.found || is_folder(where.found))
        return false;
    bytes->assign(where.found->bytes.data(), where.found->bytes.size());
    return true;
}

size_t memfs_open_files() { return the_fs().open_count; }

void memfs_mark_at(unsigned n)
{
    file_system& fs = the_fs();
    fs.mark_countdown = n;
    fs.mark.reset();
}

bool memfs_go_to_mark()
{
    file_system& fs = the_fs();
    fs.mark_countdown = 0;
    if (!fs.mark)
        return false;
    node_ref copy = fs.mark;
    fs.mark.reset();
    std::unordered_map<ino_t, node_ref> live, done;
    collect_live(fs.root, &live);
    for (const open_file& file : fs.files)
        if (file.node)
            live.emplace(file.node->ino, file.node);
    live.emplace(fs.cwd->ino, fs.cwd);
    fs.root = restore(copy, &live, &done, tick(fs));
    fs.root->parent.reset();
    // What the copy lacks is gone, as a kill before it was made leaves it.
    for (auto& entry : live) {
        if (done.count(entry.first) == 0) {
            node_ref& gone = entry.second;
            gone->links = 0;
            gone->entries.clear();
            gone->parent.reset();
        }
    }
    return true;
}

unsigned memfs_fault_points() { return the_fs().fault_points; }

// The calls wing.

int calls_openat(int dir_fd, const char* path, int flags, mode_t mode)
{
    file_system& fs = the_fs();
    place where;
    int error = find(dir_fd, path, &where);
    if (error != 0)
        return fail(error);
    int access = flags & O_ACCMODE;
    if ((flags & O_TMPFILE) == O_TMPFILE && !(flags & O_PATH)) {
        if (!where.found)
            return fail(ENOENT);
        if (!is_folder(where.found))
            return fail(ENOTDIR);
        if (access != O_WRONLY && access != O_RDWR)
            return fail(EINVAL);
        node_ref made = new_node(fs, S_IFREG | (mode & 07777 & ~fs.umask));
        made->links = 0;
        made->nameless = !(flags & O_EXCL);
        return add_open_file(made, flags & ~O_TMPFILE);
    }
    if (where.found) {
        if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && !(flags & O_PATH))
            return fail(EEXIST);
        return open_node(where.found, flags, where.slash);
    }
    if (!(flags & O_CREAT) || (flags & O_PATH))
        return fail(ENOENT);
    if (where.slash)
        return fail(EISDIR);
    if (flags & O_DIRECTORY)
        return fail(EINVAL);
    if (where.folder->links == 0)
        return fail(ENOENT);
    node_ref made = new_node(fs, S_IFREG | (mode & 07777 & ~fs.umask));
    made->links = 0;
    add_name(fs, where.folder, where.name, made);
    return add_open_file(made, flags);
}

int calls_close(int fd)
{
    open_file* file = file_of(fd);
    if (file == nullptr)
        return fail(EBADF);
    release_lock(file);
    file->node.reset();
    --the_fs().open_count;
    return 0;
}

// A descriptor that is not open fails as the disk's reopen through /proc
// does: the name of it there is missing.
int calls_reopen(int fd, int flags)
{
    open_file* file = file_of(fd);
    if (file == nullptr)
        return fail(ENOENT);
    node_ref n = file->node;   // the table may move when the new file is added
    return open_node(n, flags & ~(O_CREAT | O_EXCL), false);
}

ssize_t calls_read(int fd, void* data, size_t size)
{
    open_file* file = usable_file(fd);
    if (file == nullptr)
        return -1;
    if ((file->flags & O_ACCMODE) == O_WRONLY)
        return fail(EBADF);
    if (is_folder(file->node))
        return fail(EISDIR);
    const arena_string& bytes = file->node->bytes;
    if ((size_t)file->offset >= bytes.size())
        return 0;
    size_t got = bytes.size() - (size_t)file->offset;
    if (got > size)
        got = size;
    memcpy(data, bytes.data() + file->offset, got);
    file->offset += (off_t)got;
    return (ssize_t)got;
}

ssize_t calls_write(int fd, const void* data, size_t size)
{
    open_file* file = usable_file(fd);
    if (file == nullptr)
        return -1;
    if ((file->flags & O_ACCMODE) == O_RDONLY)
        return fail(EBADF);
    arena_string& bytes = file->node->bytes;
    if (file->flags & O_APPEND)
        file->offset = (off_t)bytes.size();
    if (size == 0)
        return 0;
    size_t end = (size_t)file->offset + size;
    if (end > bytes.size())
        bytes.resize(end, '\0');
    memcpy(&bytes[(size_t)file->offset], data, size);
    file->offset = (off_t)end;
    touch(the_fs(), file->node);
    return (ssize_t)size;
}

off_t calls_lseek(int fd, off_t offset, int whence)
{
    open_file* file = usable_file(fd);
    if (file == nullptr)
        return -1;
    off_t base;
    if (whence == SEEK_SET)
        base = 0;
    else if (whence == SEEK_CUR)
        base = file->offset;
    else if (whence == SEEK_END)
        base = is_folder(file->node) ? 0 : (off_t)file->node->bytes.size();
    else
        return fail(EINVAL);
    if (offset < -base)
        return fail(EINVAL);
    file->offset = base + offset;
    return file->offset;
}

int calls_ftruncate(int fd, off_t size)
{
    open_file* file = usable_file(fd);
    if (file == nullptr)
        return -1;
    if ((file->flags & O_ACCMODE) == O_RDONLY || size < 0)
        return fail(EINVAL);
    file->node->bytes.resize((size_t)size, '\0');
    touch(the_fs(), file->node);
    return 0;
}

int calls_fsync(int fd) { return usable_file(fd) == nullptr ? -1 : 0; }

int calls_fchmod(int fd, mode_t mode)
{
    open_file* file = usable_file(fd);
    if (file == nullptr)
        return -1;
    file->node->mode = (file->node->mode & S_IFMT) | (mode & 07777);
    file->node->ctime = tick(the_fs());
    return 0;
}

int calls_set_blocking(int fd)
{
    open_file* file = file_of(fd);
    if (file == nullptr)
        return fail(EBADF);
    file->flags &= ~O_NONBLOCK;
    return 0;
}

// In one process a lock held by another open file is never given up while
// this one waits: where Linux would wait forever, this fails with EDEADLK.
int calls_flock(int fd, int operation)
{
    open_file* file = usable_file(fd);
    if (file == nullptr)
        return -1;
    int kind = operation & ~LOCK_NB;
    node& n = *file->node;
    if (kind == LOCK_UN) {
        release_lock(file);
        return 0;
    }
    if (kind != LOCK_SH && kind != LOCK_EX)
        return fail(EINVAL);
    bool others_exclusive = n.exclusive_lock && file->lock != LOCK_EX;
    unsigned others_shared = n.shared_locks - (file->lock == LOCK_SH ? 1 : 0);
    bool held = others_exclusive || (kind == LOCK_EX && others_shared != 0);
    if (held)
        return fail((operation & LOCK_NB) ? EWOULDBLOCK : EDEADLK);
    release_lock(file);
    if (kind == LOCK_SH)
        ++n.shared_locks;
    else
        n.exclusive_lock = true;
    file->lock = kind;
    return 0;
}

int calls_fstat(int fd, struct stat* info)
{
    open_file* file = file_of(fd);
    if (file == nullptr)
        return fail(EBADF);
    fill_stat(file->node, info);
    return 0;
}

int calls_fstatat(int dir_fd, const char* path, struct stat* info, int flags)
{
    if (flags & ~(AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH | AT_NO_AUTOMOUNT))
        return fail(EINVAL);
    if ((flags & AT_EMPTY_PATH) && path != nullptr && path[0] == '\0') {
        if (dir_fd == AT_FDCWD) {
            fill_stat(the_fs().cwd, info);
            return 0;
        }
        return calls_fstat(dir_fd, info);
    }
    place where;
    int error = find_existing(dir_fd, path, &where);
    if (error != 0)
        return fail(error);
    fill_stat(where.found, info);
    return 0;
}

int calls_faccessat(int dir_fd, const char* path, int mode, int flags)
{
    if ((mode & ~(R_OK | W_OK | X_OK)) != 0 ||
        (flags & ~(AT_EACCESS | AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH)) != 0)
        return fail(EINVAL);
    place where;
    int error = find_existing(dir_fd, path, &where);
    if (error != 0)
        return fail(error);
    mode_t bits = where.found->mode;
    if (((mode & R_OK) && !(bits & S_IRUSR)) || ((mode & W_OK) && !(bits & S_IWUSR)) ||
        ((mode & X_OK) && !(bits & S_IXUSR)))
        return fail(EACCES);
    return 0;
}

char* calls_realpath(const char* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    place where;
    int error = find_existing(AT_FDCWD, path, &where);
    std::string full;
    if (error == 0) {
        if (is_folder(where.found)) {
            if (!path_of(where.found, &full))
                error = ENOENT;
        } else if (!path_of(where.folder, &full)) {
            error = ENOENT;
        } else {
            full += (full == "/" ? "" : "/") + where.name;
        }
    }
    if (error != 0) {
        errno = error;
        return nullptr;
    }
    return strdup(full.c_str());
}

int calls_mkdirat(int dir_fd, const char* path, mode_t mode)
{
    file_system& fs = the_fs();
    place where;
    int error = find(dir_fd, path, &where);
    if (error != 0)
        return fail(error);
    if (where.found)
        return fail(EEXIST);
    if (where.folder->links == 0)
        return fail(ENOENT);
    node_ref made = new_node(fs, S_IFDIR | (mode & 01777 & ~fs.umask));
    add_name(fs, where.folder, where.name, made);
    return 0;
}

int calls_unlinkat(int dir_fd, const char* path, int flags)
{
    if (flags & ~AT_REMOVEDIR)
        return fail(EINVAL);
    file_system& fs = the_fs();
    place where;
    int error = find(dir_fd, path, &where);
    if (error != 0)
        return fail(error);
    if (flags & AT_REMOVEDIR) {
        if (where.name == ".")
            return fail(EINVAL);
        if (where.name == "..")
            return fail(ENOTEMPTY);
        if (where.name.empty())
            return fail(EBUSY);
        if (!where.found)
            return fail(ENOENT);
        if (!is_folder(where.found))
            return fail(ENOTDIR);
        if (!where.found->entries.empty())
            return fail(ENOTEMPTY);
    } else {
        if (!where.found)
            return fail(ENOENT);
        if (is_folder(where.found))
            return fail(EISDIR);
        if (where.slash)
            return fail(ENOTDIR);
    }
    drop_name(fs, where.folder, where.name, where.found);
    return 0;
}

// Whether folder is inside the tree below (or is) top.
static bool inside(node_ref folder, const node_ref& top)
{
    while (folder) {
        if (folder == top)
            return true;
        folder = folder->parent.lock();
    }
    return false;
}

int calls_renameat2(int from_fd, const char* from, int to_fd, const char* to, unsigned flags)
{
    if (flags & ~(unsigned)RENAME_NOREPLACE)
        return fail(EINVAL);
    file_system& fs = the_fs();
    place source, target;
    int error = find(from_fd, from, &source);
    if (error == 0)
        error = find(to_fd, to, &target);
    if (error != 0)
        return fail(error);
    if (!source.found)
        return fail(ENOENT);
    if (!plain_name(source))
        return fail(EBUSY);
    if (!plain_name(target))
        return fail((flags & RENAME_NOREPLACE) ? EEXIST : EBUSY);
    const node_ref& moved = source.found;
    bool folder = is_folder(moved);
    if (!folder && (source.slash || target.slash))
        return fail(ENOTDIR);
    if (target.found) {
        if (flags & RENAME_NOREPLACE)
            return fail(EEXIST);
        if (target.found == moved)
            return 0;
        if (folder && !is_folder(target.found))
            return fail(ENOTDIR);
        if (!folder && is_folder(target.found))
            return fail(EISDIR);
        if (folder && inside(source.folder, target.found))
            return fail(ENOTEMPTY);
        if (folder && !target.found->entries.empty())
            return fail(ENOTEMPTY);
    }
    if (folder && inside(target.folder, moved))
        return fail(EINVAL);
    if (target.folder->links == 0)
        return fail(ENOENT);
    if (target.found)
        drop_name(fs, target.folder, target.name, target.found);
    node_ref keep = moved;
    drop_name(fs, source.folder, source.name, keep);
    add_name(fs, target.folder, target.name, keep);
    if (folder) {   // a moved folder keeps its subfolders
        keep->links = 2;
        for (const auto& entry : keep->entries)
            if (is_folder(entry.second))
                ++keep->links;
    }
    return 0;
}

int calls_link_open_file(int fd, int dir_fd, const char* name)
{
    file_system& fs = the_fs();
    open_file* file = file_of(fd);
    if (file == nullptr)
        return fail(EBADF);
    node_ref n = file->node;
    place where;
    int error = find(dir_fd, name, &where);
    if (error != 0)
        return fail(error);
    if (where.found)
        return fail(EEXIST);
    if (is_folder(n))
        return fail(EPERM);
    if ((n->links == 0 && !n->nameless) || where.folder->links == 0)
        return fail(ENOENT);
    if (where.slash)
        return fail(ENOENT);
    n->nameless = false;
    add_name(fs, where.folder, where.name, n);
    return 0;
}

bool calls_list_folder(int dir_fd, std::vector<calls_entry>* entries)
{
    open_file* file = usable_file(dir_fd);
    if (file == nullptr)
        return false;
    if (!is_folder(file->node)) {
        errno = ENOTDIR;
        return false;
    }
    for (const auto& entry : file->node->entries)
        entries->push_back(calls_entry{std::string(entry.first.data(), entry.first.size()), (unsigned char)(is_folder(entry.second) ? DT_DIR : DT_REG)});
    file->offset = (off_t)file->node->entries.size();
    return true;
}

mode_t calls_creation_mask() { return the_fs().umask; }

char* calls_getcwd(char* buffer, size_t size)
{
    if (buffer != nullptr && size == 0) {
        errno = EINVAL;
        return nullptr;
    }
    std::string path;
    if (!path_of(the_fs().cwd, &path)) {
        errno = ENOENT;
        return nullptr;
    }
    if (buffer == nullptr) {
        size_t need = size > path.size() ? size : path.size() + 1;
        if (size != 0 && size <= path.size()) {
            errno = ERANGE;
            return nullptr;
        }
        buffer = (char*)malloc(need);
        if (buffer == nullptr)
            return nullptr;
    } else if (size <= path.size()) {
        errno = ERANGE;
        return nullptr;
    }
    memcpy(buffer, path.c_str(), path.size() + 1);
    return buffer;
}

int calls_chdir(const char* path)
{
    place where;
    int error = find_existing(AT_FDCWD, path, &where);
    if (error == 0 && !is_folder(where.found))
        error = ENOTDIR;
    if (error != 0)
        return fail(error);
    the_fs().cwd = where.found;
    return 0;
}

void calls_fault_point(const char*)
{
    file_system& fs = the_fs();
    ++fs.fault_points;
    if (fs.mark_countdown != 0 && --fs.mark_countdown == 0) {
        std::unordered_map<ino_t, node_ref> copies;
        fs.mark = copy_tree(fs.root, &copies);
    }
}
#endif
