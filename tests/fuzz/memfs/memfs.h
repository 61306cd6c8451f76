// A file system held in memory behind the posix backend's calls wing
// (calls/calls.h): memfs.cpp defines every calls_* function over a tree of
// folders and files in this process, so that a fuzz target runs the code
// the programs run without a system call. This header is what a fuzz
// target adds: setting up the tree, reading it back, and kills at the
// store's fault points.
//
// Paths here are as the calls take them: absolute, or relative to the
// current directory of the tree (calls_chdir).
#ifndef QUILLBAY_MEMFS_H
#define QUILLBAY_MEMFS_H
#ifndef _WIN32

#include <stddef.h>

#include <string>

// An empty tree: only "/", which is the current directory; any mark is
// dropped. Open files stay open on what they were open on, orphans now:
// a descriptor the code under test keeps (the store keeps some until the
// process ends) never passes to another file. Inode numbers and the clock
// go on from where they stood, so that nothing a cache took before matches
// afterwards. Takes the process's umask for what is made from then on.
void memfs_reset();

// Makes path and every folder on the way to it (mode 0755, less the
// umask); false when a file stands in the way.
bool memfs_make_folders(const char* path);

// Makes or replaces the file path with bytes, making the folders on the
// way; false when it cannot be made (a folder of that name).
bool memfs_put_file(const char* path, const std::string& bytes);
bool memfs_put_file(const char* path, const void* bytes, size_t size);

// The bytes of the file path; false when there is no such file.
bool memfs_get_file(const char* path, std::string* bytes);

// How many files are open: what a caller that closes everything it opens
// leaves at zero.
size_t memfs_open_files();

// Kills as input. memfs_mark_at(n) asks for a mark at the n-th
// calls_fault_point from now (n = 0 asks for none): the tree is copied there
// as a kill at that point would leave it, every write before it in place.
// memfs_go_to_mark() then makes the tree that copy and tells whether the
// mark was reached; when it was not, the tree stays as it is. Every node
// keeps its inode number and gets a fresh change time, so that caches see
// the change; open files of nodes the copy lacks keep them as orphans.
void memfs_mark_at(unsigned n);
bool memfs_go_to_mark();

// How many fault points have been passed since the last reset: what a
// fuzz target picks a mark among.
unsigned memfs_fault_points();

#endif
#endif
