// Internal to the posix backend: the tables from errno values to the
// platform's own status codes, the ground every wing stands on (as on
// platform.h); status.cpp holds them, as win32/status.cpp does there.
#ifndef QUILLBAY_POSIX_STATUS_H
#define QUILLBAY_POSIX_STATUS_H
#ifndef _WIN32

// errno as a plat_status; 0 gives PLAT_OK, anything unknown PLAT_FAILED.
int posix_status_from_errno(int error);

// The errno of a call that failed, as a status that is never PLAT_OK: an
// errno left at 0 (a short write that set none) gives PLAT_FAILED.
int posix_failure_from_errno(int error);

// The errno of a program start (0 for a start that worked) as the
// platform's status: only the failures that _spawnvp tells apart (no such
// program, too long, no memory); anything else is PLAT_FAILED.
int posix_spawn_status_from_errno(int error);

#endif
#endif
