/*
 * Places fuzz input in the in-memory file system and clears temporary files from it, aborting when
 * the folder, file or listing cannot be had.
 */
#include "fuzz_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "calls/calls.h"
#include "memfs.h"
#include "store/store.h"

const char* fuzz_scratch_dir()
{
    static const char dir[] = "/scratch/";
    static bool made = false;
    if (!made) {
        if (!memfs_make_folders(dir))
            abort();
        made = true;
    }
    return dir;
}

const char* fuzz_write_file(const char* name, const uint8_t* data, size_t size)
{
    // Shared by all calls: the next one overwrites the path returned before.
    static char path[256];
    snprintf(path, sizeof path, "%s%s", fuzz_scratch_dir(), name);
    if (!memfs_put_file(path, data, size))
        abort();
    return path;
}

void fuzz_sweep_after_kill(const char* folder)
{
    int fd = calls_openat(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        abort();
    std::vector<calls_entry> entries;
    if (!calls_list_folder(fd, &entries))
        abort();
    // The listing is complete before the first unlink; names for which store_temporary_writer
    // gives 0 stay.
    for (const calls_entry& entry : entries)
        if (store_temporary_writer(entry.name.c_str(), NULL) != 0)
            calls_unlinkat(fd, entry.name.c_str(), 0);
    calls_close(fd);
}
