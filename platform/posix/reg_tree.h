// Internal to the posix backend: registry keys as directories. Below the
// registry root, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; below them one
// directory per key, named by the key's name in UTF-8 with the bytes that
// cannot or must not appear in a directory name escaped as %XX. Names are
// matched without regard to case and keep the case they were created with.
// The tree is walked folder by folder through open folders, and no link
// below the registry root is ever followed: a link is no key.
#ifndef QUILLBAY_REG_TREE_H
#define QUILLBAY_REG_TREE_H
#ifndef _WIN32

#include <string>
#include <vector>

#include "platform.h"

// The name of a key's values file inside its directory.
extern const char REG_VALUES_FILE[];

// The directory name for a key name (UTF-8), and back. '%', '/', control
// bytes and a leading '.' are escaped, so "." and ".." cannot climb out of
// the tree and no key can look like the values file or a temporary file.
std::string reg_escape_name(const std::string& utf8);
// False for a directory entry that is no key (the values file, a dot file).
bool reg_unescape_name(const char* entry, std::string* utf8);

// The folder of a hive, open; made when the registry root lacks it.
// reg_hive_fd lends the process's own open folder (never to be closed or
// locked); reg_open_hive opens it afresh for the caller.
int reg_hive_fd(plat_root root, int* fd);
int reg_open_hive(plat_root root, int* fd);

// The folder of root\path (an ANSI path, '\' between names, empty names
// skipped, no leading '\'), open as *dir_fd. With create, missing keys are
// made on the way, each under its parent's lock after a fresh look for the
// name in any case. When parent_fd is not NULL it receives the open parent
// folder (-1 for a hive) and *entry the key's directory name in it.
// PLAT_NOT_FOUND for a missing key or registry root, PLAT_BAD_NAME for a
// name the code page or the file system cannot carry. A key below the
// parent of the key walked to last is opened from that parent's folder,
// which the process holds open, and walked to from the hive when it is not
// found there.
int reg_open_key_dir(plat_root root, const char* path, bool create, int* dir_fd,
                     int* parent_fd, std::string* entry);

struct reg_subkey {
    std::string name;    // UTF-8
    std::string entry;   // the directory name
};

// The sub-keys of an open key folder in the order Windows enumerates them:
// sorted by their lower-cased names.
int reg_list_subkeys(int dir_fd, std::vector<reg_subkey>* subkeys);

#endif
#endif
