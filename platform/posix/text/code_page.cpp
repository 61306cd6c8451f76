// The active ANSI code page as Wine derives it from the Unix locale, and the
// one walk over its characters that every splitter of names and command
// lines takes: a lead byte and the byte after it are one character, so the
// second byte of 表 (0x95 0x5C) is never a '\'.
#ifndef _WIN32
#include <stdlib.h>
#include <string.h>

#include "text/text.h"

namespace {

// 932 for a Japanese locale, 1252 otherwise; QUILLBAY_CODEPAGE overrides it.
unsigned code_page_from_environment()
{
    const char* forced = getenv("QUILLBAY_CODEPAGE");
    if (forced != NULL && *forced != '\0')
        return (unsigned)strtoul(forced, NULL, 10) == 932 ? 932 : 1252;
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* locale = getenv(name);
        if (locale != NULL && *locale != '\0')
            return strncmp(locale, "ja_JP", 5) == 0 || strncmp(locale, "ja.", 3) == 0 ? 932 : 1252;
    }
    return 1252;
}

}   // namespace

unsigned text_code_page()
{
    static const unsigned code_page = code_page_from_environment();
    return code_page;
}

bool text_is_cp932_lead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool text_is_lead_byte(unsigned char b)
{
    return text_code_page() == 932 && text_is_cp932_lead(b);
}

size_t text_lead_char_len(const char* s)
{
    return text_is_lead_byte((unsigned char)s[0]) && s[1] != '\0' ? 2 : 1;
}
#endif
