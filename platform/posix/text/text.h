// Internal to the posix backend, the text wing: the programs' ANSI code
// page (932 or 1252) against UTF-8 and Unicode, and nothing of files.
// Files: code_page.cpp (the active code page and the walk over its
// characters), case_tables.cpp (its case and lead-byte tables), utf8.cpp
// (the one UTF-8 decoder and encoder), encoding.cpp and best_fit.cpp
// (conversion), pieces.cpp (text with zeros inside), fold.cpp (case
// folding and UTF-16 lengths).
#ifndef QUILLBAY_POSIX_TEXT_H
#define QUILLBAY_POSIX_TEXT_H
#ifndef _WIN32

#include <stddef.h>

#include <string>
#include <string_view>

#include "platform.h"

// The active ANSI code page as Wine derives it from the Unix locale: 932
// for a Japanese locale, 1252 otherwise; QUILLBAY_CODEPAGE overrides it.
// Read once, since it is fixed for a process.
unsigned text_code_page();

// Whether b starts a double-byte character of code page 932, and of the
// active code page (never in 1252).
bool text_is_cp932_lead(unsigned char b);
bool text_is_lead_byte(unsigned char b);

// The tables of the active code page as plat_code_page gives them (case
// and lead bytes), made afresh or kept for the process.
void text_code_page_tables(plat_code_page_info* info);
const plat_code_page_info& text_code_page_info();

// The lower case of a double-byte character of code page 932 in place, as
// plat_lower_double_byte gives it: PLAT_FAILED for no such character or
// another code page.
int text_lower_double_byte(unsigned char pair[2]);

// The bytes of the character at s: 2 for a lead byte with a byte after it
// that is no terminator, else 1. Every walk over code-page text goes by it,
// so an ASCII byte, which is never a lead byte, is answered here without a
// call; text_lead_char_len answers the others.
size_t text_lead_char_len(const char* s);
inline size_t text_char_len(const char* s)
{
    return (unsigned char)s[0] < 0x80 ? 1 : text_lead_char_len(s);
}

// The UTF-8 sequence at s (at most left bytes of it are looked at): its
// length, 1 to 4, with its code point in *cp; 0 for a byte that starts no
// sequence, or one whose continuation bytes are missing. Overlong forms
// and surrogates pass; a caller that must refuse them looks at *cp.
size_t text_decode_utf8(const char* s, size_t left, unsigned* cp);

// The UTF-8 form of a code point below 0x110000 into out: its length.
size_t text_encode_utf8(unsigned cp, char out[4]);

// The boundary between the programs' 8-bit ANSI code-page text and the
// UTF-8 that Linux file names, arguments, environment and terminals use.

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

// Code-page text to UTF-8 and back over bytes that may hold zeros (multi
// strings, strings with their terminator); each zero-separated piece is
// converted on its own. As Windows converts registry text, nothing fails:
// what has no counterpart becomes the default character (U+30FB one way,
// the best fit or '?' the other).
int text_to_utf8_bytes(const std::string& ansi, std::string* utf8);
int text_from_utf8_bytes(const std::string& utf8, std::string* ansi);

// Whether every byte is below 0x80: such text is the same characters in
// every code page and in UTF-8, and needs no conversion.
bool text_is_ascii(const std::string& text);

// Orders two UTF-8 names by their lower-cased code points: 0 when they are
// the same name without regard to case. Bytes that are no valid UTF-8
// compare as themselves.
int text_compare_nocase(std::string_view a, std::string_view b);

// The lower-cased code points of a UTF-8 name: two names are the same name
// without regard to case when their keys are equal, and the keys order the
// names as text_compare_nocase does.
std::u32string text_fold_key(const std::string& utf8);

// The same test for two texts of the ANSI code page; texts that do not
// convert compare with ASCII letters folded only.
bool text_equal_ansi_nocase(std::string_view a, std::string_view b);

// The length of a UTF-8 text in UTF-16 code units, the unit Windows counts
// name lengths and string data sizes in.
size_t text_utf16_units(const std::string& utf8);

#endif
#endif
