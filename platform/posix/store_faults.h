// Internal to the posix backend: fixed points in the store's writes where a
// test can make the process die, stop or run out of disk, to check that
// every state a crash or a race can leave behind is one the store accepts.
// QUILLBAY_STORE_FAULT holds a comma-separated list of:
//   kill:POINT    the process kills itself (SIGKILL) at POINT
//   stop:POINT    the process stops itself (SIGSTOP) at POINT, every time
//   stop-on-wait  the process stops before it waits for a store lock that
//                 another process holds (the test then knows it is blocked)
//   short-write   every write of the store puts half its bytes and fails
//                 as on a full disk (ENOSPC)
// Without the variable each check is one getenv.
#ifndef QUILLBAY_STORE_FAULTS_H
#define QUILLBAY_STORE_FAULTS_H
#ifndef _WIN32

#include <stddef.h>
#include <sys/types.h>

// Dies or stops here when QUILLBAY_STORE_FAULT names this point.
void store_fault_point(const char* point);

// write(2) for the store's files, cut short when short-write is asked for.
ssize_t store_write(int fd, const void* data, size_t size);

// flock(fd, LOCK_EX), retried on signals; stops first when stop-on-wait is
// asked for and the lock is held by another. false when it cannot be had.
bool store_lock(int fd);

#endif
#endif
