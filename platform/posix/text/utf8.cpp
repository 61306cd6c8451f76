// The one UTF-8 decoder and encoder of the backend.
#ifndef _WIN32
#include "text/text.h"

size_t text_decode_utf8(const char* s, size_t left, unsigned* cp)
{
    const unsigned char* p = (const unsigned char*)s;
    unsigned c = p[0];
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2
                          : (c & 0xF0) == 0xE0   ? 3
                          : (c & 0xF8) == 0xF0   ? 4
                                                 : 0;
    if (n == 0 || n > left)
        return 0;
    unsigned value = n == 1 ? c : n == 2 ? (c & 0x1F)
                              : n == 3   ? (c & 0x0F)
                                         : (c & 0x07);
    // Stops at the first byte that continues nothing, so a terminator
    // ends the look even when left is unbounded.
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (p[i] & 0x3Fu);
    }
    *cp = value;
    return n;
}

size_t text_encode_utf8(unsigned cp, char out[4])
{
    if (cp < 0x80) {
        out[0] = (char)cp;
        return 1;
    }
    if (cp < 0x800) {
        out[0] = (char)(0xC0 | cp >> 6);
        out[1] = (char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = (char)(0xE0 | cp >> 12);
        out[1] = (char)(0x80 | (cp >> 6 & 0x3F));
        out[2] = (char)(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | cp >> 18);
    out[1] = (char)(0x80 | (cp >> 12 & 0x3F));
    out[2] = (char)(0x80 | (cp >> 6 & 0x3F));
    out[3] = (char)(0x80 | (cp & 0x3F));
    return 4;
}
#endif
