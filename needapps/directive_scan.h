// The directive scan: a plain textual search of a TeX source for the
// commands that call for a bibliography run, an index run and PDF output.
#ifndef QUILLBAY_DIRECTIVE_SCAN_H
#define QUILLBAY_DIRECTIVE_SCAN_H

#include <stddef.h>

#include "platform.h"

// Reads the file in text mode, piece by piece (a line, or 259 characters of
// a longer one), each piece cut at its first '%', and returns the bits
// NEED_BIBLIOGRAPHY, NEED_INDEX and NEED_PDF found, or NEEDAPPS_FAILED alone
// when the file cannot be opened. Stops reading once all three are found.
int scan_directives(const char* source);

// The same scan of a file already open, read in blocks of block bytes
// (WINDOW_BLOCK, less in tests). The file stays open.
int scan_directive_text(plat_text_file file, size_t block);

#endif
