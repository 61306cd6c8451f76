// Internal to the posix backend: the trash folder of a hive, ".trash" in the
// hive's folder. A deleted key's folder is moved there in one rename, which
// takes the key out of the tree at once, and is emptied and removed there;
// what a killed delete leaves in it is removed by the next program that
// deletes or creates a key in that hive. Its dot keeps it out of every
// listing of keys.
#ifndef QUILLBAY_REG_TRASH_H
#define QUILLBAY_REG_TRASH_H
#ifndef _WIN32

#include <string>

#include "platform.h"

// The trash folder of root, open (made when missing).
int reg_trash_open(plat_root root, int* trash_fd);

// Removes everything in the trash; the caller holds the trash's lock.
void reg_trash_empty(int trash_fd);

// Empties the trash of root when anything is left in it; takes the lock.
void reg_trash_sweep_root(plat_root root);

// A name for one folder in the trash, of this process alone.
std::string reg_trash_name();

// Removes the folder entry of dir_fd with all it holds, never following a
// link; false when something could not be removed.
bool reg_remove_tree(int dir_fd, const char* entry);

#endif
#endif
