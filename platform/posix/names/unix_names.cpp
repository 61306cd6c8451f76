// Names from the Unix file system in the code page, with the characters
// Windows forbids in names (see names/names.h).
#ifndef _WIN32
#include <stdint.h>
#include <string.h>

#include "names/names.h"
#include "platform.h"
#include "text/text.h"

namespace {

// The characters no Windows name holds: controls and "*:<>?| ('\' and '/'
// separate components and are checked by the callers). Tested as bits of
// two masks, one for each 64 codes: every name of every path meets this
// test byte by byte.
bool forbidden_char(unsigned char c)
{
    const uint64_t low = 0xFFFFFFFEull | 1ull << '"' | 1ull << '*' | 1ull << ':' | 1ull << '<' |
                         1ull << '>' | 1ull << '?';
    const uint64_t high = 1ull << ('|' - 64);
    return c < 64 ? (low >> c & 1) != 0 : c < 128 && (high >> (c - 64) & 1) != 0;
}

// Bytes of the UTF-8 sequence at s; 1 for a byte that starts none.
size_t utf8_len(const unsigned char* s)
{
    unsigned cp;
    size_t n = text_decode_utf8((const char*)s, (size_t)-1, &cp);
    return n != 0 ? n : 1;
}

}   // namespace

int posix_name_from_unix(const char* utf8, char* out, size_t out_size, bool* substituted)
{
    *substituted = false;
    if (out_size == 0)
        return PLAT_MORE_DATA;
    out[0] = '\0';
    bool plain = true;
    for (const char* p = utf8; *p != '\0'; ++p)
        if (forbidden_char((unsigned char)*p) || *p == '\\')
            plain = false;
    if (plain) {
        int status = posix_from_utf8(utf8, out, out_size);
        if (status != PLAT_BAD_NAME)
            return status;
    }

    // Character by character: each that cannot be given becomes '?'.
    size_t used = 0;
    for (const unsigned char* s = (const unsigned char*)utf8; *s != '\0';) {
        size_t n = utf8_len(s);
        char one[5] = {0};
        memcpy(one, s, n);
        s += n;
        char ansi[4];
        const char* piece = "?";
        if (n == 1 && (forbidden_char((unsigned char)one[0]) || one[0] == '\\'))
            *substituted = true;
        else if (posix_from_utf8(one, ansi, sizeof ansi) == PLAT_OK && ansi[0] != '\0')
            piece = ansi;
        else
            *substituted = true;
        size_t len = strlen(piece);
        if (used + len >= out_size) {
            out[0] = '\0';
            return PLAT_MORE_DATA;
        }
        memcpy(out + used, piece, len);
        used += len;
    }
    out[used] = '\0';
    return PLAT_OK;
}

bool posix_forbidden_in_name(const char* component, size_t length)
{
    for (size_t i = 0; i < length; i += text_char_len(component + i))
        if (forbidden_char((unsigned char)component[i]))
            return true;
    return false;
}
#endif
