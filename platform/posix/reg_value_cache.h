// Internal to the posix backend: the values of one open key, loaded once and
// kept with the handle. Before each use the values file is compared with
// the one loaded (the same file, size and times), so a change by another
// process is seen without reading an unchanged file again. Every change
// takes the key folder's lock, looks at the file afresh, and then either
// appends its line or replaces the file whole: a value another process set
// in between is never lost.
#ifndef QUILLBAY_REG_VALUE_CACHE_H
#define QUILLBAY_REG_VALUE_CACHE_H
#ifndef _WIN32

#include <stddef.h>
#include <sys/stat.h>

#include <string>

#include "reg_values.h"

struct reg_value_cache {
    reg_value_map values;
    bool loaded;
    // The values file as loaded, held open so that its inode cannot pass to
    // another file while the cache still trusts it; -1 for no file.
    int file_fd;
    struct stat stamp;
    size_t file_lines;    // value and deletion lines in the file
    bool ragged_end;      // the file ends in a line without its line end
    unsigned generation;  // changes whenever values may have changed
};

void reg_cache_init(reg_value_cache* cache);
void reg_cache_release(reg_value_cache* cache);

// Brings the values up to date with the key folder dir_fd. PLAT_NOT_FOUND
// once the key has been deleted.
int reg_cache_refresh(int dir_fd, reg_value_cache* cache);

// Sets a value, or deletes the value of that name (PLAT_NOT_FOUND when
// there is none). PLAT_ACCESS_DENIED for a key that may not be written.
int reg_cache_set(int dir_fd, reg_value_cache* cache, const reg_value& value);
int reg_cache_delete(int dir_fd, reg_value_cache* cache, const std::string& name);

// Whether the key folder and its values file may be written.
bool reg_key_writable(int dir_fd);

#endif
#endif
