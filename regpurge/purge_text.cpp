// Text operations of regpurge. Registry paths are compared and joined byte
// by byte; only a sub-key name is looked at by character.
#include "purge_text.h"

#include <string.h>

#include "platform.h"

static char fold_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

bool starts_with_ascii_nocase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix)
        if (fold_ascii(*text) != fold_ascii(*prefix))
            return false;
    return true;
}

bool bounded_append(char* dst, size_t size, const char* src)
{
    size_t used = strlen(dst);
    size_t extra = strlen(src);
    if (used >= size || extra >= size - used)
        return false;
    memcpy(dst + used, src, extra + 1);
    return true;
}

bool usable_sub_key_name(const char* name)
{
    static plat_code_page_info info;
    static bool ready = false;
    if (!ready) {
        plat_code_page(&info);
        ready = true;
    }
    if (name[0] == '\0')
        return false;
    for (const unsigned char* p = (const unsigned char*)name; *p != '\0'; ++p) {
        if (*p == '\\')
            return false;
        if (info.lead[*p] && p[1] != '\0')
            ++p;
    }
    return true;
}
