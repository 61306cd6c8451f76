// The search of an open TeX log for the texts of the log verdict.
#ifndef QUILLBAY_LOG_SEARCH_H
#define QUILLBAY_LOG_SEARCH_H

#include <stddef.h>

#include "platform.h"

// Reads the log in blocks of block bytes (WINDOW_BLOCK, less in tests) and
// returns the code of the verdict text found first, by the rules of
// log_verdict, or 0 when none occurs. The log stays open.
int search_log(plat_text_file log, size_t block);

#endif
