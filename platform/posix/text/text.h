// Internal to the posix backend, the text wing: the programs' ANSI code
// page (932 or 1252) against UTF-8 and Unicode, and nothing of files.
#ifndef QUILLBAY_POSIX_TEXT_H
#define QUILLBAY_POSIX_TEXT_H
#ifndef _WIN32

#include <stddef.h>

#include "platform.h"

// The boundary between the programs' 8-bit ANSI code-page text (932 or 1252,
// from plat_code_page) and the UTF-8 that Linux file names, arguments,
// environment and terminals use.

// ANSI code-page text to UTF-8. PLAT_OK, PLAT_MORE_DATA when the result and
// its terminator do not fit in out_size (out is then empty), PLAT_BAD_NAME
// for bytes that are no character of the code page (a lead byte whose pair
// is none, or one cut off at the end). Never writes past out_size; out is
// cleared first.
int posix_to_utf8(const char* ansi, char* out, size_t out_size);

// The same as Windows converts text it stores (registry names and data): a
// lead byte whose pair is no character becomes, with the byte after it, the
// code page's default character U+30FB. Only a lead byte cut off by the end
// of the text is still PLAT_BAD_NAME.
int posix_to_utf8_replacing(const char* ansi, char* out, size_t out_size);

// UTF-8 to ANSI code-page text, the same results. A character that the code
// page cannot represent is PLAT_BAD_NAME: never a substitute character or a
// truncated text. Only a character that reads back as itself counts, so a
// name is never given through a look-alike (U+301C WAVE DASH is no
// U+FF5E, whatever iconv says).
int posix_from_utf8(const char* utf8, char* out, size_t out_size);

// UTF-8 to ANSI code-page text as Wine hands a Unix word to a Windows
// program: a character the code page lacks becomes its best fit, or '?',
// and so does each byte that starts no UTF-8 character; a character beyond
// 16 bits, two UTF-16 units there, becomes "??". The result is never longer
// than the input. PLAT_OK, or PLAT_MORE_DATA when it does not fit (out is
// then empty).
int posix_from_utf8_replacing(const char* utf8, char* out, size_t out_size);

// The bytes Wine's best fit gives for a code point that code page 932 or
// 1252 may lack (at most two), or NULL where it has none.
const char* posix_best_fit(unsigned code_page, unsigned code_point);

#endif
#endif
