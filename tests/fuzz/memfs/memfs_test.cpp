// The file system in memory against the real one. Each script of calls runs
// once through the calls wing on the disk (calls.cpp, compiled into this
// test under the namespace disk) in a fresh temporary folder, and once
// through memfs.cpp in a tree holding the same folder; what every call
// returns, the errno it sets, what it reads, and the tree left at the end
// must be the same. Then what only the tree in memory promises: a stamp
// that changes with every change, marks at fault points, and a lock that
// would wait forever.
#ifndef _WIN32
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calls/calls.h"
#include "memfs.h"

// The real calls, under names of their own beside memfs's calls_*: every
// header calls.cpp includes is in already, so only its functions land in
// the namespace.
namespace disk {
#include "calls/calls.cpp"
}

namespace {

// Runs fn on the disk or in memory.
#define CALL(memory, fn, ...) ((memory) ? ::fn(__VA_ARGS__) : disk::fn(__VA_ARGS__))

// Cuts text at separator, trims spaces from both ends of a piece and drops pieces that are blank,
// so repeated separators count as one. "close f; read f 9" cut at ';' gives "close f" and "read f
// 9", and the second cut at ' ' gives "read", "f", "9". An empty word can therefore not be written
// in a script, which is why the stat step spells an empty path as "-".
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        size_t first = part.find_first_not_of(' ');
        size_t last = part.find_last_not_of(' ');
        if (first != std::string::npos)
            parts.push_back(part.substr(first, last - first + 1));
    }
    return parts;
}

// Ors together the flags named in a word such as "w|creat|excl". An unknown name makes at() throw
// std::out_of_range, so a misspelt flag fails the test at once instead of running both sides with
// a flag missing.
int open_flags(const std::string& words)
{
    static const std::map<std::string, int> names = {
        {"r", O_RDONLY},       {"w", O_WRONLY},         {"rw", O_RDWR},
        {"append", O_APPEND},  {"creat", O_CREAT},      {"excl", O_EXCL},
        {"trunc", O_TRUNC},    {"dir", O_DIRECTORY},    {"nofollow", O_NOFOLLOW},
        {"path", O_PATH},      {"tmpfile", O_TMPFILE},  {"nonblock", O_NONBLOCK},
        {"cloexec", O_CLOEXEC}};
    int flags = 0;
    // "r" adds nothing, since O_RDONLY is 0 on Linux; it is there so that a script states its
    // access mode.
    for (const std::string& word : split(words, '|'))
        flags |= names.at(word);
    return flags;
}

// Gives an errno as text for the transcript. A value without an entry still comes out distinct, as
// "errno " and its number, so the two sides can be compared on errors this table does not list.
std::string error_name(int error)
{
    static const std::map<int, std::string> names = {
        {ENOENT, "ENOENT"}, {EEXIST, "EEXIST"},   {ENOTDIR, "ENOTDIR"}, {EISDIR, "EISDIR"},
        {ENOTEMPTY, "ENOTEMPTY"}, {EBADF, "EBADF"}, {EACCES, "EACCES"}, {EINVAL, "EINVAL"},
        {EBUSY, "EBUSY"}, {EPERM, "EPERM"}, {EWOULDBLOCK, "EWOULDBLOCK"},
        {EDEADLK, "EDEADLK"}, {ERANGE, "ERANGE"}, {ENAMETOOLONG, "ENAMETOOLONG"}};
    auto found = names.find(error);
    return found != names.end() ? found->second : "errno " + std::to_string(error);
}

// A script's run on one side: its descriptors by name, and a line per call.
struct side {
    bool memory;
    // Absolute path of the folder the script works in. describe_tree() starts from it, so the tree
    // is found wherever the script left the current directory, and shown() cuts it from printed
    // paths.
    std::string root;
    // Filled by a successful open or reopen and emptied by close. The numbers belong to one side's
    // calls and mean nothing on the other, so they never go into the transcript.
    std::map<std::string, int> fds;
    // Grows over a whole run and is never cleared, so a side serves for one script.
    std::ostringstream out;
};

// "name:path" is path relative to the folder open as name; a plain path is
// relative to the current directory.
int dir_of(side& s, std::string* path)
{
    size_t colon = path->find(':');
    if (colon == std::string::npos)
        return AT_FDCWD;
    std::string name = path->substr(0, colon);
    // An unknown name still reaches the call under test, because how a bad descriptor is refused
    // is part of what gets compared. The count() comes first since operator[] would add the name
    // with descriptor 0.
    int fd = s.fds.count(name) ? s.fds[name] : 999;   // 999: not open
    *path = path->substr(colon + 1);
    return fd;
}

// Prints the result, or -1 and the name of the error. It reads errno itself, so the call under
// test has to be its direct argument: anything run in between could overwrite errno.
void report(side& s, long result)
{
    if (result < 0)
        s.out << " -1 " << error_name(errno);
    else
        s.out << " " << result;
}

// Adds what must agree on both sides: type and permission bits in octal, links and size, as in " 0
// mode=100644 nlink=1 size=5". Inode numbers and times are left out because they differ between
// runs. The struct comes by reference, so a call made in the same argument list has filled it by
// the time it is read here.
void report_stat(side& s, int result, const struct stat& info)
{
    report(s, result);
    // A folder's size depends on the disk's file system, so it is printed as 0. The struct is
    // looked at only after success, since a failed call need not have filled it.
    if (result == 0)
        s.out << " mode=" << std::oct << info.st_mode << std::dec << " nlink=" << info.st_nlink
              << " size=" << (S_ISDIR(info.st_mode) ? 0 : info.st_size);
}

// The root folder's path shown as "<root>", which differs between runs.
std::string shown(const side& s, const std::string& path)
{
    // Paths outside the root are printed whole: "realpath d/../../" climbs above the script's
    // folder and has nothing to cut off.
    if (path.compare(0, s.root.size(), s.root) == 0)
        return "<root>" + path.substr(s.root.size());
    return path;
}

// Runs one step, given as its words, and adds one line to the transcript: the words joined by
// single spaces, then the outcome. "write f hello" becomes "write f hello 5", and a refused open
// becomes "open f a w -1 EACCES". The number of words is checked only where an argument is
// optional, so a row in the tables must give the others. The as_user texts depend on this exact
// form.
void run_step(side& s, const std::vector<std::string>& w)
{
    const bool m = s.memory;
    const std::string& op = w[0];
    auto fd = [&](size_t i) { return s.fds.count(w[i]) ? s.fds[w[i]] : 999; };   // 999: not open
    std::string path = w.size() > 1 ? w[1] : "";
    for (size_t i = 0; i < w.size(); ++i)
        s.out << (i == 0 ? "" : " ") << w[i];
    if (op == "open" || op == "reopen") {
        int result;
        if (op == "open") {
            std::string where = w[2];
            int dir = dir_of(s, &where);
            // The fourth argument is the mode in octal and may be left out when nothing is
            // created; 0 is passed then.
            result = CALL(m, calls_openat, dir, where.c_str(), open_flags(w[3]),
                          w.size() > 4 ? (mode_t)strtol(w[4].c_str(), nullptr, 8) : 0);
        } else {
            // In "reopen g f r" the first name is the new descriptor and the second the one it is
            // made from, so the source is word 2.
            result = CALL(m, calls_reopen, fd(2), open_flags(w[3]));
        }
        // Only " fd" is printed, because descriptor numbers on the disk and in memory need not
        // agree.
        s.out << (result >= 0 ? " fd" : " -1 " + error_name(errno));
        // A failed open leaves an earlier descriptor of that name in place. A successful one
        // replaces it without closing it, so a script must close a name before opening it again
        // with success; otherwise the old descriptor is lost and memfs_open_files() does not
        // return to zero.
        if (result >= 0)
            s.fds[w[1]] = result;
    } else if (op == "close") {
        report(s, CALL(m, calls_close, fd(1)));
        // Dropped whatever the result was, so a second close of the name goes to 999 and
        // run_script() does not close a number that may by then belong to another file.
        s.fds.erase(w[1]);
    } else if (op == "write") {
        // The text is a single word, as steps are cut at spaces; without one this is a write of
        // zero bytes.
        std::string text = w.size() > 2 ? w[2] : "";
        report(s, CALL(m, calls_write, fd(1), text.data(), text.size()));
    } else if (op == "read") {
        char buffer[256];
        // The count goes to the call as written, so a script may ask for 256 bytes at most, the
        // size of the buffer.
        ssize_t got = CALL(m, calls_read, fd(1), buffer, (size_t)atoi(w[2].c_str()));
        report(s, got);
        if (got > 0)
            s.out << " '" << std::string(buffer, (size_t)got) << "'";
    } else if (op == "seek") {
        // Any other word, such as "nowhere" in the table, becomes 99, which is no valid whence, to
        // compare how both sides refuse it.
        int whence = w[3] == "set" ? SEEK_SET : w[3] == "cur" ? SEEK_CUR : w[3] == "end" ? SEEK_END : 99;
        report(s, CALL(m, calls_lseek, fd(1), (off_t)atol(w[2].c_str()), whence));
    } else if (op == "truncate") {
        report(s, CALL(m, calls_ftruncate, fd(1), (off_t)atol(w[2].c_str())));
    } else if (op == "fsync") {
        report(s, CALL(m, calls_fsync, fd(1)));
    } else if (op == "chmod") {
        report(s, CALL(m, calls_fchmod, fd(1), (mode_t)strtol(w[2].c_str(), nullptr, 8)));
    } else if (op == "unblock") {
        report(s, CALL(m, calls_set_blocking, fd(1)));
    } else if (op == "lock") {
        // A step without "nb" must ask for a lock that can be granted at once. The script is the
        // only party that could release the other lock, so on the disk a wait would hang the test;
        // what memory does in that case has a test of its own further down.
        int operation = 0;
        for (const std::string& word : split(w[2], '|'))
            operation |= word == "ex" ? LOCK_EX : word == "sh" ? LOCK_SH : word == "un" ? LOCK_UN
                                                                          : word == "nb" ? LOCK_NB : 64;
        report(s, CALL(m, calls_flock, fd(1), operation));
    } else if (op == "fstat") {
        struct stat info;
        report_stat(s, CALL(m, calls_fstat, fd(1), &info), info);
    } else if (op == "stat") {
        struct stat info;
        int dir = dir_of(s, &path);
        int flags = w.size() > 2 && w[2] == "nofollow" ? AT_SYMLINK_NOFOLLOW
                    : w.size() > 2 && w[2] == "empty"  ? AT_EMPTY_PATH : 0;
        // Must come after dir_of(): "f:-" first yields the descriptor of f and "-", and only then
        // becomes the empty path that AT_EMPTY_PATH needs.
        if (path == "-")
            path.clear();
        report_stat(s, CALL(m, calls_fstatat, dir, path.c_str(), &info, flags), info);
    } else if (op == "access") {
        int dir = dir_of(s, &path);
        int mode = w[2] == "f" ? F_OK : w[2] == "r" ? R_OK : w[2] == "w" ? W_OK : X_OK;
        report(s, CALL(m, calls_faccessat, dir, path.c_str(), mode, 0));
    } else if (op == "realpath") {
        // The result is allocated with malloc and is the caller's to free. It is printed before
        // free(), as is the errno of a failure; free() accepts the null pointer of a failed call.
        char* full = CALL(m, calls_realpath, path.c_str());
        s.out << (full != nullptr ? " " + shown(s, full) : " NULL " + error_name(errno));
        free(full);
    } else if (op == "mkdir") {
        int dir = dir_of(s, &path);
        report(s, CALL(m, calls_mkdirat, dir, path.c_str(), (mode_t)strtol(w[2].c_str(), nullptr, 8)));
    } else if (op == "unlink" || op == "rmdir") {
        int dir = dir_of(s, &path);
        report(s, CALL(m, calls_unlinkat, dir, path.c_str(), op == "rmdir" ? AT_REMOVEDIR : 0));
    } else if (op == "rename") {
        int from_dir = dir_of(s, &path);
        std::string to = w[2];
        int to_dir = dir_of(s, &to);
        unsigned flags = w.size() > 3 && w[3] == "noreplace" ? RENAME_NOREPLACE : 0;
        report(s, CALL(m, calls_renameat2, from_dir, path.c_str(), to_dir, to.c_str(), flags));
    } else if (op == "link") {
        std::string name = w[2];
        int dir = dir_of(s, &name);
        report(s, CALL(m, calls_link_open_file, fd(1), dir, name.c_str()));
    } else if (op == "list") {
        std::vector<calls_entry> entries;
        // The result is kept first and errno printed straight after it, before the names are built
        // and sorted.
        bool listed = CALL(m, calls_list_folder, fd(1), &entries);
        s.out << (listed ? " ok" : " failed " + error_name(errno));
        std::vector<std::string> names;
        // The slash puts the entry's type into the transcript, so a folder listed as a file would
        // show up as a difference.
        for (const calls_entry& entry : entries)
            names.push_back(entry.name + (entry.type == DT_DIR ? "/" : ""));
        // A disk lists names in an order of its own, so they are sorted before they are compared.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            s.out << " " << name;
    } else if (op == "cwd") {
        char buffer[PATH_MAX];
        // "cwd 3" passes a size too small for the path, to compare the error; without a number the
        // whole buffer is offered.
        size_t size = w.size() > 1 ? (size_t)atoi(w[1].c_str()) : sizeof buffer;
        char* got = CALL(m, calls_getcwd, buffer, size);
        s.out << (got != nullptr ? " " + shown(s, got) : " NULL " + error_name(errno));
    } else if (op == "cd") {
        report(s, CALL(m, calls_chdir, path.c_str()));
    } else {
        // Catches a misspelt step, which would otherwise print the same line on both sides and
        // pass as equal.
        ADD_FAILURE() << "no such step: " << op;
    }
    s.out << "\n";
}

// Every file and folder below folder, sorted: type, mode, links and bytes.
void describe_tree(side& s, const std::string& folder, std::vector<std::string>* lines)
{
    const bool m = s.memory;
    int dir = CALL(m, calls_openat, AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    ASSERT_GE(dir, 0) << folder;
    std::vector<calls_entry> entries;
    EXPECT_TRUE(CALL(m, calls_list_folder, dir, &entries));
    CALL(m, calls_close, dir);
    for (const calls_entry& entry : entries) {
        std::string path = folder + "/" + entry.name;
        struct stat info;
        ASSERT_EQ(CALL(m, calls_fstatat, AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW), 0);
        std::ostringstream line;
        line << shown(s, path) << " " << std::oct << info.st_mode << std::dec << " nlink=" << info.st_nlink;
        if (S_ISDIR(info.st_mode)) {
            lines->push_back(line.str());
            describe_tree(s, path, lines);
            continue;
        }
        // Opening as a path needs no read permission on the file, so the reopen after it is what
        // decides whether the bytes can be read. A file of mode 0200 is then listed as
        // "(unreadable)" instead of ending the walk.
        int fd = CALL(m, calls_openat, AT_FDCWD, path.c_str(), O_PATH, 0);
        int readable = fd < 0 ? -1 : CALL(m, calls_reopen, fd, O_RDONLY);
        std::string bytes;
        char buffer[256];
        // Reads pieces of up to 256 bytes until the end of the file (0) or an error (-1), and is
        // skipped when the reopen failed.
        for (ssize_t got; readable >= 0 && (got = CALL(m, calls_read, readable, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, (size_t)got);
        line << " '" << (readable >= 0 ? bytes : "(unreadable)") << "'";
        if (readable >= 0)
            CALL(m, calls_close, readable);
        if (fd >= 0)
            CALL(m, calls_close, fd);
        lines->push_back(line.str());
    }
}

// The transcript of a script and the tree it leaves, on one side. Starts in
// root as the current directory; closes what the script left open.
std::string run_script(side& s, const std::string& script)
{
    for (const std::string& step : split(script, ';'))
        run_step(s, split(step, ' '));
    // Closing comes before the tree is read, so that nothing the script left open counts in
    // memfs_open_files() afterwards. The names stay in the map with closed numbers.
    for (auto& named : s.fds)
        CALL(s.memory, calls_close, named.second);
    std::vector<std::string> tree;
    describe_tree(s, s.root, &tree);
    std::sort(tree.begin(), tree.end());
    for (const std::string& line : tree)
        s.out << line << "\n";
    return s.out.str();
}

// A fresh folder on the disk, and the same path made in memory; both the
// current directory of their side. Removed again by the destructor.
struct both_sides {
    side disk{false, "", {}, {}};
    side memory{true, "", {}, {}};
    char saved_cwd[PATH_MAX];
    // The umask must be set before this runs, because memfs_reset() takes it over for what is made
    // in memory.
    both_sides()
    {
        char pattern[] = "/tmp/qbmemfsXXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        // mkdtemp() has replaced the X's in pattern by now, so both sides get the same real name
        // and paths in the transcripts can match.
        disk.root = memory.root = pattern;
        EXPECT_NE(getcwd(saved_cwd, sizeof saved_cwd), nullptr);
        // mkdtemp() makes the folder with mode 0700, while memfs_make_folders() gives 0755 less
        // the umask. Without this, "stat ." would differ between the sides.
        EXPECT_EQ(chmod(pattern, 0755), 0);
        EXPECT_EQ(chdir(pattern), 0);
        memfs_reset();
        EXPECT_TRUE(memfs_make_folders(pattern));
        EXPECT_EQ(calls_chdir(pattern), 0);
    }
    ~both_sides()
    {
        // Goes back before the folder is deleted; otherwise the process would stand in a removed
        // folder and the getcwd() of the next fixture would fail.
        EXPECT_EQ(chdir(saved_cwd), 0);
        std::error_code ignored;
        // Removing what is inside needs the owner's full rights on the folder. Errors are ignored
        // here, so a failed clean-up does not fail a test.
        std::filesystem::permissions(disk.root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(disk.root, ignored);
    }
};

// One row of the comparison. Steps are separated by ';', words by spaces and flags by '|'; modes
// are octal. as_user is a piece of the transcript, whole lines in the form run_step() prints them.
struct script_case {
    const char* name;
    const char* script;
    // Permission checks that root is let past: on the disk only for a user
    // who is not root; in memory always, where they must give this.
    const char* as_user = nullptr;
};

// A file that a script leaves behind without a read bit reads as "(unreadable)" in memory, but
// root can read it on the disk. Rows without as_user therefore end with readable files: the script
// that sets mode 0 goes back to 0644 as its last step.
const script_case scripts[] = {
    {"create, write, read back",
     "open f a w|creat|excl 0644; write f hello; close f; open f a r; read f 3; read f 9; read f 9"},
    {"create refused when it exists",
     "open f a w|creat 0600; open g a w|creat|excl 0600; mkdir d 0755; open g d w|creat 0600"},
    {"permission bits less the umask",
     "open f a w|creat 0777; fstat f; mkdir d 0777; stat d; mkdir e 01755; stat e"},
    {"missing names and files on the way",
     "open f nothing r; open f a w|creat 0644; open g a/b r; open g a/b w|creat 0644; open g x/b w|creat 0644;"
     " mkdir a/b 0755; mkdir x/y 0755; stat a/; stat a/.; open g a/ r"},
    {"dot, dot dot and repeated slashes",
     "mkdir d 0755; mkdir d/e 0755; open f d//e/../e/./x w|creat 0644; write f hi; close f;"
     " stat .//d///e/x; realpath d/e/../e/./x; realpath ./d//e/; realpath d/../../; realpath /"},
    {"folders refuse writes and file flags",
     "mkdir d 0755; open f d w; open f d rw; open f d w|creat 0644; open f d r|creat 0644;"
     " open f d r|dir; read f 4; write f x; open g a w|creat 0644; close g; open g a r|dir; open g a/ r"},
    {"truncate on open and ftruncate",
     "open f a w|creat 0644; write f 123456; close f; open f a r|trunc; read f 9; close f;"
     " open f a w|trunc; fstat f; write f abc; truncate f 1; fstat f; truncate f 5; fstat f;"
     " truncate f -1; open g a r; truncate g 0; read g 9"},
    {"offsets per open file, appends at the end",
     "open f a rw|creat 0644; write f 0123456789; open g a r; read g 4; seek f 2 set; write f xx;"
     " read g 9; open h a w|append; seek h 0 set; write h END; seek f 0 cur; seek f -3 end; read f 9;"
     " seek f -1 set; seek f 0 nowhere; seek f 20 set; write f Z; fstat f"},
    {"reads and writes the access mode forbids",
     "open f a w|creat 0644; read f 1; write f x; close f; open f a r; write f x; read f 1; close f;"
     " open p a path; read p 1; write p x; seek p 0 set; fstat p; fsync p; lock p ex; truncate p 0; close p"},
    {"descriptors that are not open",
     "close nofd; read nofd 1; write nofd x; fstat nofd; open f a w|creat 0644; close f; close f; fsync f"},
    {"unlinked file stays readable through its descriptor",
     "open f a rw|creat 0644; write f kept; unlink a; fstat f; seek f 0 set; read f 9; write f more;"
     " fstat f; stat a; unlink a; close f"},
    {"unlink and rmdir pick their kind",
     "mkdir d 0755; open f d/x w|creat 0644; close f; unlink d; rmdir d; rmdir d/x; unlink d/x/;"
     " unlink d/x; rmdir d/; rmdir d; rmdir d; rmdir .; rmdir ..; unlink missing"},
    {"links of folders count their subfolders",
     "mkdir d 0755; stat d; mkdir d/e 0755; mkdir d/f 0755; open f d/g w|creat 0644; stat d;"
     " rmdir d/e; stat d; rename d/f e; stat d; stat ."},
    {"rename over files and folders",
     "open f a w|creat 0644; write f A; close f; open f b w|creat 0644; write f B; close f;"
     " rename a b; stat a; open f b r; read f 9; close f; mkdir d 0755; mkdir e 0755;"
     " open f e/x w|creat 0644; close f; rename b d; rename d b; rename d e; rename e d; stat e;"
     " stat d/x; rename d d; rename d d/inner; rename missing x; rename . x; rename b ./b/"},
    {"rename without replacing",
     "open f a w|creat 0644; close f; open f b w|creat 0644; close f; rename a b noreplace;"
     " rename a c noreplace; stat a; stat c; mkdir d 0755; rename d e noreplace; stat e"},
    {"rename of a folder with what it holds",
     "mkdir d 0755; mkdir d/e 0755; open f d/e/x w|creat 0644; write f x; close f;"
     " open k d r|dir; rename d moved; stat moved/e/x; list k; cd moved/e; cwd; realpath x; cd /"},
    {"relative to an open folder, also one open as a path",
     "mkdir d 0755; open k d r|dir; open p d path|dir; open f k:x w|creat 0644; write f in; close f;"
     " stat p:x; mkdir p:e 0755; rename k:x p:e/y; unlink p:e/y; rmdir k:e; open f a w|creat 0644;"
     " stat f:x; open g f:x r; stat /nowhere:x"},
    {"nameless files get names",
     "mkdir d 0755; open t d w|tmpfile 0600; fstat t; write t secret; link t d/named; fstat t;"
     " link t d/named; link t d/again; close t; open t d r|tmpfile 0600; open t missing w|tmpfile 0600;"
     " open u d/named w|tmpfile 0600"},
    {"a named file gets more names, an unlinked one none",
     "open f a w|creat 0644; link f c; stat a; unlink a; link f b; stat b; stat c; unlink c; link f d"},
    {"listing a folder",
     "mkdir d 0755; mkdir d/sub 0755; open f d/x w|creat 0644; close f; open f d/.y w|creat 0644; close f;"
     " open k d r|dir; list k; list k; open p d path|dir; list p; open f d/x r; list f"},
    {"current directory",
     "mkdir d 0755; mkdir d/e 0755; cd d/e; cwd; cwd 3; open f x w|creat 0644; close f; cd ..; cwd;"
     " stat e/x; cd e/x; cd missing; cd /; cwd; cd; realpath missing; realpath d/e/x/"},
    {"current directory removed",
     "mkdir d 0755; cd d; rmdir ../d; cwd; open f x w|creat 0644; cd /"},
    {"locks per open file",
     "open f a w|creat 0644; open g a r; lock f ex; lock f ex; lock g ex|nb; lock g sh|nb; lock f un;"
     " lock g sh; lock f sh|nb; lock f ex|nb; lock g un; lock f ex|nb; close f; lock g ex|nb;"
     " reopen h g r; lock h ex|nb; lock g un; lock h ex|nb"},
    {"reopen shares neither offset nor lock",
     "open f a rw|creat 0644; write f abcdef; reopen g f r; read g 2; reopen h f r|trunc; fstat h;"
     " open p a path; reopen q p r; read q 9; mkdir d 0755; open k d path|dir; reopen l k r|dir;"
     " list l; reopen m k w; reopen n nofd r"},
    {"stat asks without a path, faccessat modes",
     "open f a w|creat 0644; stat f:- empty; stat -; stat - empty; access a f; access a r; access a w;"
     " access a x; access missing f; access a/x f; stat a nofollow; stat a/ nofollow"},
    {"modes set on an open file",
     "open f a w|creat 0644; chmod f 0755; fstat f; chmod f 04755; fstat f; chmod f 0; fstat f; chmod f 0644"},
    {"non-blocking flag cleared", "open f a w|creat|nonblock 0644; unblock f; write f x; unblock nofd"},
    {"names too long",
     "open f aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa w|creat 0644"},
    {"no write bit: faccessat and writes refused",
     "open f a w|creat 0444; write f made; close f; access a w; access a r; open f a w; open f a r; read f 9",
     "access a w -1 EACCES\naccess a r 0\nopen f a w -1 EACCES\n"},
    {"no read bit", "open f a w|creat 0200; close f; open f a r; access a r; access a w",
     "open f a r -1 EACCES\naccess a r -1 EACCES\naccess a w 0\n"},
};

TEST(MemfsAgainstDisk, EveryScriptGivesTheSameResultsAndTree)
{
    // Fixes the mode bits whoever runs the test: 0777 less 022 gives 0755. It is set before the
    // first both_sides, whose memfs_reset() picks it up.
    mode_t saved = umask(022);
    for (const script_case& row : scripts) {
        SCOPED_TRACE(row.name);
        // Built anew for a row, so no file, descriptor or current directory carries over from the
        // script before.
        both_sides sides;
        // Memory goes first so that its result can be checked against as_user even when the disk
        // run is skipped for root.
        std::string in_memory = run_script(sides.memory, row.script);
        EXPECT_EQ(memfs_open_files(), 0u);
        if (row.as_user != nullptr) {
            EXPECT_NE(in_memory.find(row.as_user), std::string::npos) << in_memory;
            if (geteuid() == 0) {
                printf("[ NOTE     ] %s: as root on the disk, checked in memory only\n", row.name);
                // Root passes the permission checks these rows are about, so its disk transcript
                // would rightly differ. Leaving the loop body still runs the destructor, which
                // removes the folder.
                continue;
            }
        }
        std::string on_disk = run_script(sides.disk, row.script);
        EXPECT_EQ(in_memory, on_disk);
    }
    umask(saved);
}

// What a cache compares to see a change: a file's stamp.
std::string stamp(int fd)
{
    struct stat info;
    EXPECT_EQ(calls_fstat(fd, &info), 0);
    std::ostringstream text;
    text << info.st_dev << "/" << info.st_ino << " " << info.st_nlink << " " << info.st_size << " "
         << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec << " " << info.st_ctim.tv_sec << "."
         << info.st_ctim.tv_nsec;
    return text.str();
}

struct change_case {
    const char* name;
    const char* change;   // a step run on the file open as f (and named a)
};

// Each change leaves the size as it was where it can, so that only the
// times can show it: on a disk two changes in one clock tick may not.
const change_case changes[] = {
    {"a write in place", "seek f 0 set; write f X"},
    {"an append", "open g a w|append; write g more"},
    {"a truncation to the same size", "truncate f 4"},
    {"an open that truncates", "open g a w|trunc"},
    {"a mode change", "chmod f 0600"},
    {"a second name", "link f b"},
    {"a rename", "rename a b"},
    {"an unlink", "unlink a"},
};

TEST(Memfs, EveryChangeShowsInTheStamp)
{
    for (const change_case& row : changes) {
        SCOPED_TRACE(row.name);
        memfs_reset();
        side s{true, "/", {}, {}};
        run_step(s, split("open f a rw|creat 0644", ' '));
        run_step(s, split("write f data", ' '));
        // Read through the descriptor and not by name, so that it follows the same file through
        // the rename and the unlink, after which "a" is gone. The file holds 4 bytes here: "seek f
        // 0 set; write f X" leaves "Xata", still 4 bytes, and "truncate f 4" changes no byte, so
        // the times must tell.
        std::string before = stamp(s.fds["f"]);
        for (const std::string& step : split(row.change, ';'))
            run_step(s, split(step, ' '));
        EXPECT_NE(stamp(s.fds["f"]), before) << s.out.str();
        // memfs_reset() keeps open files open, so anything left here would be counted by the later
        // tests that expect zero.
        for (auto& named : s.fds)
            calls_close(named.second);
    }
}

TEST(Memfs, SetUpHelpersMakeWhatTheCallsSee)
{
    memfs_reset();
    // The length is given because the bytes hold a zero; built from the plain literal, the string
    // would end after "one".
    EXPECT_TRUE(memfs_put_file("/a/b/c.txt", std::string("one\0two", 7)));
    std::string bytes;
    EXPECT_TRUE(memfs_get_file("/a/b/c.txt", &bytes));
    EXPECT_EQ(bytes, std::string("one\0two", 7));
    // Replaces 7 bytes by 3, so the next read also shows that nothing of the longer content is
    // left behind.
    EXPECT_TRUE(memfs_put_file("/a/b/c.txt", "new"));
    EXPECT_TRUE(memfs_get_file("/a/b/../b/c.txt", &bytes));
    EXPECT_EQ(bytes, "new");
    EXPECT_FALSE(memfs_get_file("/a/b", &bytes));
    EXPECT_FALSE(memfs_get_file("/a/missing", &bytes));
    EXPECT_FALSE(memfs_put_file("/a/b", "x"));             // a folder of that name
    EXPECT_FALSE(memfs_make_folders("/a/b/c.txt/d"));       // a file on the way
    EXPECT_TRUE(memfs_make_folders("/a/b/d/e/"));
    struct stat info;
    EXPECT_EQ(calls_fstatat(AT_FDCWD, "/a/b/d/e", &info, 0), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(memfs_open_files(), 0u);

    // A reset leaves no name behind and no stamp that matches an old one;
    // what was open stays open on its orphan.
    int fd = calls_openat(AT_FDCWD, "/a/b/c.txt", O_RDONLY);
    int folder = calls_openat(AT_FDCWD, "/a/b", O_RDONLY | O_DIRECTORY);
    std::string old = stamp(fd);
    memfs_reset();
    // The file and the folder opened above both survive the reset and are still counted.
    EXPECT_EQ(memfs_open_files(), 2u);
    ASSERT_EQ(calls_fstat(fd, &info), 0);
    EXPECT_EQ(info.st_nlink, 0u);
    char buffer[8];
    EXPECT_EQ(calls_read(fd, buffer, sizeof buffer), 3);
    // The folder's descriptor still works, but the folder no longer holds any names, so the lookup
    // gives ENOENT and not EBADF.
    EXPECT_EQ(calls_openat(folder, "c.txt", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(memfs_get_file("/a/b/c.txt", &bytes));
    EXPECT_TRUE(memfs_put_file("/a/b/c.txt", "new"));
    int again = calls_openat(AT_FDCWD, "/a/b/c.txt", O_RDONLY);
    // The old descriptor is still open, so its number must not be given to the new file, even
    // though path and content are the same.
    EXPECT_NE(again, fd);
    EXPECT_NE(stamp(again), old);
    calls_close(again);
    calls_close(fd);
    calls_close(folder);
    EXPECT_EQ(memfs_open_files(), 0u);
}

// Writes text as the whole content of the file path, with a fault point
// after it, as the store does between the steps of a change.
void write_step(const char* path, const char* text)
{
    int fd = calls_openat(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(calls_write(fd, text, strlen(text)), (ssize_t)strlen(text));
    calls_close(fd);
    calls_fault_point("step");
}

struct mark_case {
    unsigned mark;           // the fault point marked
    bool reached;
    const char* first;       // what /d/first then holds ("-": no such file)
    const char* second;
};

TEST(Memfs, GoingToAMarkLeavesWhatAKillThereWould)
{
    // The writes are first=1, second=2, first=3. Mark 1 is copied after the first of them, when
    // second does not exist yet; mark 2 holds 1 and 2, so going there undoes the 3. Mark 4 is
    // never reached with three fault points, and 0 asks for none, so both keep the final tree.
    const mark_case rows[] = {
        {1, true, "1", "-"}, {2, true, "1", "2"}, {3, true, "3", "2"},
        {4, false, "3", "2"}, {0, false, "3", "2"},
    };
    for (const mark_case& row : rows) {
        SCOPED_TRACE(row.mark);
        // Also sets the count of fault points back, which is why it is 3 for every row.
        memfs_reset();
        ASSERT_TRUE(memfs_make_folders("/d"));
        memfs_mark_at(row.mark);
        write_step("/d/first", "1");
        write_step("/d/second", "2");
        write_step("/d/first", "3");
        EXPECT_EQ(memfs_fault_points(), 3u);
        EXPECT_EQ(memfs_go_to_mark(), row.reached);
        std::string bytes;
        // Both arms become a std::string, so this compares text and not pointers; "-" stands in
        // when the file is missing.
        EXPECT_EQ(memfs_get_file("/d/first", &bytes) ? bytes : "-", row.first);
        EXPECT_EQ(memfs_get_file("/d/second", &bytes) ? bytes : "-", row.second);
        EXPECT_FALSE(memfs_go_to_mark());   // a mark is gone once used
    }
}

TEST(Memfs, AfterAMarkNodesKeepInodesAndShowAChange)
{
    memfs_reset();
    ASSERT_TRUE(memfs_put_file("/d/kept", "old"));
    int kept = calls_openat(AT_FDCWD, "/d/kept", O_RDONLY);
    int folder = calls_openat(AT_FDCWD, "/d", O_RDONLY | O_DIRECTORY);
    struct stat before, folder_before;
    ASSERT_EQ(calls_fstat(kept, &before), 0);
    ASSERT_EQ(calls_fstat(folder, &folder_before), 0);
    memfs_mark_at(1);
    // The copy is taken here. Everything down to memfs_go_to_mark() happens after it and has to be
    // undone: a new file, new content, and the removal of the old name.
    calls_fault_point("mark");
    int later = calls_openat(AT_FDCWD, "/d/later", O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(calls_write(later, "new", 3), 3);
    ASSERT_TRUE(memfs_put_file("/d/kept", "changed"));
    ASSERT_EQ(calls_unlinkat(AT_FDCWD, "/d/kept", 0), 0);
    ASSERT_TRUE(memfs_go_to_mark());

    // The file the mark held is back under its old inode, read through the
    // descriptor opened before, with a stamp a cache sees as new.
    struct stat after, folder_after;
    ASSERT_EQ(calls_fstatat(AT_FDCWD, "/d/kept", &after, 0), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 1u);
    EXPECT_NE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    char buffer[16];
    // This descriptor has not been read before, so it starts at offset 0. The 3 bytes are the
    // length of "old"; the later content "changed" would give 7.
    EXPECT_EQ(calls_read(kept, buffer, sizeof buffer), 3);
    ASSERT_EQ(calls_fstat(folder, &folder_after), 0);
    EXPECT_EQ(folder_after.st_ino, folder_before.st_ino);
    std::vector<calls_entry> entries;
    ASSERT_TRUE(calls_list_folder(folder, &entries));
    // A single entry means that "later" is gone, and also that "." and ".." are not listed.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "kept");

    // A file made after the mark is an orphan its descriptor still reads.
    struct stat orphan;
    ASSERT_EQ(calls_fstat(later, &orphan), 0);
    EXPECT_EQ(orphan.st_nlink, 0u);
    // Writing "new" left the offset at 3, the end of the file, so without the seek the read would
    // return 0.
    EXPECT_EQ(calls_lseek(later, 0, SEEK_SET), 0);
    EXPECT_EQ(calls_read(later, buffer, sizeof buffer), 3);
    EXPECT_EQ(calls_fstatat(AT_FDCWD, "/d/later", &orphan, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    calls_close(kept);
    calls_close(folder);
    calls_close(later);
    EXPECT_EQ(memfs_open_files(), 0u);
}

TEST(Memfs, AMarkKeepsHardLinksAndFoldersMovedAfterIt)
{
    memfs_reset();
    ASSERT_TRUE(memfs_make_folders("/d/e"));
    // O_TMPFILE makes a file without a name in /d and needs write access; the link below gives it
    // its first name, so the mark copies a file that got its name that way.
    int fd = calls_openat(AT_FDCWD, "/d", O_WRONLY | O_TMPFILE, 0600);
    ASSERT_EQ(calls_write(fd, "x", 1), 1);
    ASSERT_EQ(calls_link_open_file(fd, AT_FDCWD, "/d/one"), 0);
    ASSERT_EQ(calls_close(fd), 0);
    memfs_mark_at(1);
    calls_fault_point("mark");
    ASSERT_EQ(calls_renameat2(AT_FDCWD, "/d/e", AT_FDCWD, "/moved", 0), 0);
    // The current directory is now the moved folder itself. Going to the mark puts that folder
    // back under /d, so the path must come out as "/d/e" although the chdir named "/moved".
    ASSERT_EQ(calls_chdir("/moved"), 0);
    ASSERT_TRUE(memfs_go_to_mark());
    char cwd[64];
    ASSERT_NE(calls_getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(cwd, "/d/e");
    struct stat info;
    EXPECT_EQ(calls_fstatat(AT_FDCWD, "/moved", &info, 0), -1);
    ASSERT_EQ(calls_fstatat(AT_FDCWD, "/d", &info, 0), 0);
    // A folder has 2 links plus one for each subfolder, from its "..": with e back inside, /d has
    // 3. With e still moved away it would be 2.
    EXPECT_EQ(info.st_nlink, 3u);
}

TEST(Memfs, ALockThatWouldWaitForeverFails)
{
    memfs_reset();
    int first = calls_openat(AT_FDCWD, "/a", O_WRONLY | O_CREAT, 0644);
    // A second open of the same file, not a copy of the first descriptor: flock() locks belong to
    // the open file, so the two conflict although one process holds both.
    int second = calls_openat(AT_FDCWD, "/a", O_RDONLY);
    ASSERT_EQ(calls_flock(first, LOCK_EX), 0);
    // Nothing else runs that could release the first lock, so the wait could never end. Memory
    // answers EDEADLK where the disk would hang, which is why this case is not among the compared
    // scripts.
    EXPECT_EQ(calls_flock(second, LOCK_EX), -1);
    EXPECT_EQ(errno, EDEADLK);
    EXPECT_EQ(calls_flock(second, LOCK_SH), -1);
    EXPECT_EQ(errno, EDEADLK);
    // Closing the holder gives the lock up, as closing its last descriptor does.
    ASSERT_EQ(calls_close(first), 0);
    // The same request that failed above is now granted, on a descriptor open for reading: flock()
    // does not ask for write access.
    EXPECT_EQ(calls_flock(second, LOCK_EX), 0);
    calls_close(second);
}

}  // namespace
#endif
