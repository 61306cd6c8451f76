// Writes fuzz input into a scratch file that the code under test opens by
// name, in a folder of the file system in memory that the fuzz build's
// backend runs on (memfs/memfs.h): no disk is touched.
#ifndef QUILLBAY_FUZZ_FILE_H
#define QUILLBAY_FUZZ_FILE_H

#include <stddef.h>
#include <stdint.h>

// The folder (with a trailing '/') that holds the scratch files, made when
// first asked for.
const char* fuzz_scratch_dir();
// Writes data to scratch_dir + name and returns the full path.
const char* fuzz_write_file(const char* name, const uint8_t* data, size_t size);

// After a kill at a mark (memfs_go_to_mark), what the next writer in folder
// finds and removes: the temporary files of writers that ended, which the
// killed one now is. Leaves the rest of the folder as the kill left it.
void fuzz_sweep_after_kill(const char* folder);

#endif
