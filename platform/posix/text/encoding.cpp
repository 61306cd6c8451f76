// Conversion between the programs' ANSI code page and UTF-8, as Windows
// converts. Code page 1252 is a fixed table (its five unassigned bytes pass
// through as the C1 controls of the same value, as Windows does); code page
// 932 takes its characters from iconv, opened once per direction, and keeps
// only those that Windows' table has the same way in both directions.
#ifndef _WIN32
#include <iconv.h>
#include <string.h>

#include <atomic>

#include "platform.h"
#include "text/text.h"

namespace {

// Windows-1252 bytes 0x80..0x9F as Unicode.
const unsigned short CP1252_HIGH[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

void clear(char* out, size_t out_size)
{
    if (out_size > 0)
        out[0] = '\0';
}

// Appends the UTF-8 form of one code point; false when it does not fit
// with a terminator after it.
bool put_utf8(unsigned cp, char* out, size_t out_size, size_t* used)
{
    char bytes[4];
    size_t n = text_encode_utf8(cp, bytes);
    if (*used + n >= out_size)
        return false;
    memcpy(out + *used, bytes, n);
    *used += n;
    return true;
}

// Decodes one UTF-8 sequence of a terminated text; 0 bytes consumed for
// malformed input, an overlong form included. Four-byte characters are
// beyond any 8-bit code page, so they count as malformed here too.
size_t get_utf8(const unsigned char* s, unsigned* cp)
{
    size_t n = text_decode_utf8((const char*)s, (size_t)-1, cp);
    if (n == 4 || (n == 2 && *cp < 0x80) || (n == 3 && *cp < 0x800))
        return 0;
    return n;
}

int cp1252_to_utf8(const char* ansi, char* out, size_t out_size)
{
    size_t used = 0;
    for (const unsigned char* s = (const unsigned char*)ansi; *s; ++s) {
        unsigned cp = *s >= 0x80 && *s < 0xA0 ? CP1252_HIGH[*s - 0x80] : *s;
        if (!put_utf8(cp, out, out_size, &used)) {
            clear(out, out_size);
            return PLAT_MORE_DATA;
        }
    }
    out[used] = '\0';
    return PLAT_OK;
}

int cp1252_from_utf8(const char* utf8, char* out, size_t out_size)
{
    size_t used = 0;
    const unsigned char* s = (const unsigned char*)utf8;
    while (*s) {
        unsigned cp;
        size_t n = get_utf8(s, &cp);
        if (n == 0) {
            clear(out, out_size);
            return PLAT_BAD_NAME;
        }
        s += n;
        int byte = -1;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            byte = (int)cp;
        } else {
            for (int i = 0; i < 32; ++i)
                if (CP1252_HIGH[i] == cp)
                    byte = 0x80 + i;
        }
        if (byte < 0) {
            clear(out, out_size);
            return PLAT_BAD_NAME;
        }
        if (used + 1 >= out_size) {
            clear(out, out_size);
            return PLAT_MORE_DATA;
        }
        out[used++] = (char)byte;
    }
    out[used] = '\0';
    return PLAT_OK;
}

// Code page 932 as Windows reads it, one character at a time. Where
// Windows and iconv agree (every character iconv knows), iconv decodes; the
// bytes iconv refuses are the ones Windows maps by table of its own: 0x80
// as U+0080, 0xA0 and 0xFD..0xFF as the private-use U+F8F0..U+F8F3, and a
// lead byte whose pair is no character, trail byte and all, as the code
// page's default character U+30FB. *exact is false for that default: the
// text had no character there.
const unsigned CP932_DEFAULT_CHAR = 0x30FB;

// The pair lead, trail through iconv: its code point, or 0 when iconv
// refuses it (no pair decodes to U+0000).
unsigned cp932_pair_from_iconv(unsigned char lead, unsigned char trail)
{
    static iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == (iconv_t)-1)
        return 0;
    unsigned char pair[2] = {lead, trail};
    unsigned char unit[4];
    char* src = (char*)pair;
    size_t src_left = 2;
    char* dst = (char*)unit;
    size_t dst_left = sizeof unit;
    iconv(cd, NULL, NULL, NULL, NULL);
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == (size_t)-1 || dst_left != 2)
        return 0;
    return (unsigned)unit[0] | (unsigned)unit[1] << 8;
}

// Each pair is asked of iconv once and kept: a name of a few characters
// would otherwise cost two iconv calls a character, every time it is
// converted or compared. Rows are kept by lead byte, and an entry holds
// its code point with PAIR_KNOWN set (PAIR_NONE where iconv refused it).
// The entries are atomic so that threads filling the same one race
// harmlessly: each writes the same value.
const unsigned PAIR_KNOWN = 1u << 31;
const unsigned PAIR_NONE = PAIR_KNOWN | 0x7FFFFFFF;

unsigned cp932_pair(unsigned char lead, unsigned char trail)
{
    static std::atomic<unsigned> pairs[256][256];
    std::atomic<unsigned>& entry = pairs[lead][trail];
    unsigned known = entry.load(std::memory_order_relaxed);
    if (known == 0) {
        unsigned cp = cp932_pair_from_iconv(lead, trail);
        known = cp != 0 ? PAIR_KNOWN | cp : PAIR_NONE;
        entry.store(known, std::memory_order_relaxed);
    }
    return known == PAIR_NONE ? 0 : known & ~PAIR_KNOWN;
}

size_t cp932_decode(const unsigned char* s, unsigned* cp, bool* exact)
{
    *exact = true;
    unsigned char b = s[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
        *cp = b == 0x80 ? 0x80 : b == 0xA0 ? 0xF8F0
                                           : 0xF8F1 + (b - 0xFD);
        return 1;
    }
    if (!text_is_cp932_lead(b)) {
        *cp = 0xFF61 + (b - 0xA1);   // half-width katakana
        return 1;
    }
    // A lead byte takes the byte after it, whatever it is; only the
    // terminator is never taken.
    size_t n = s[1] != '\0' ? 2 : 1;
    unsigned pair = n == 2 ? cp932_pair(b, s[1]) : 0;
    if (pair != 0) {
        *cp = pair;
        return 2;
    }
    *cp = CP932_DEFAULT_CHAR;
    *exact = false;
    return n;
}

// The bytes of one code point in code page 932 when it has its own
// character there, the one that reads back as this code point: 0 bytes
// when it has none. Windows writes no character for U+301C WAVE DASH and
// its kin, which iconv sends one way onto their full-width look-alikes, so
// only what decodes back counts.
size_t cp932_encode_by_iconv(unsigned cp, unsigned char out[2])
{
    static iconv_t cd = iconv_open("CP932", "UTF-16LE");
    if (cd == (iconv_t)-1)
        return 0;
    unsigned char unit[2] = {(unsigned char)cp, (unsigned char)(cp >> 8)};
    unsigned char bytes[3] = {0, 0, 0};
    char* src = (char*)unit;
    size_t src_left = 2;
    char* dst = (char*)bytes;
    size_t dst_left = 2;
    iconv(cd, NULL, NULL, NULL, NULL);
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == (size_t)-1)
        return 0;
    size_t n = 2 - dst_left;
    unsigned back;
    bool exact;
    if (n == 0 || cp932_decode(bytes, &back, &exact) != n || !exact || back != cp)
        return 0;
    memcpy(out, bytes, n);
    return n;
}

// cp932_encode_by_iconv, with the code page's own single bytes first and
// each other code point asked of iconv once.
size_t cp932_encode(unsigned cp, unsigned char out[2])
{
    if (cp <= 0x80) {
        out[0] = (unsigned char)cp;
        return 1;
    }
    if (cp >= 0xF8F0 && cp <= 0xF8F3) {
        out[0] = cp == 0xF8F0 ? 0xA0 : (unsigned char)(0xFD + (cp - 0xF8F1));
        return 1;
    }
    if (cp > 0xFFFF || (cp >= 0xD800 && cp < 0xE000))
        return 0;
    // Kept as the decoding is, by code point: the bytes (a single byte in
    // the low half, a pair lead first) with ENCODED_KNOWN set, or
    // ENCODED_NONE.
    const unsigned ENCODED_KNOWN = 1u << 31;
    const unsigned ENCODED_NONE = ENCODED_KNOWN | 0x7FFFFFFF;
    static std::atomic<unsigned> encoded[0x10000];
    unsigned known = encoded[cp].load(std::memory_order_relaxed);
    if (known == 0) {
        unsigned char bytes[2];
        size_t n = cp932_encode_by_iconv(cp, bytes);
        known = n == 0   ? ENCODED_NONE
                : n == 1 ? ENCODED_KNOWN | bytes[0]
                         : ENCODED_KNOWN | 0x10000 | (unsigned)bytes[0] << 8 | bytes[1];
        encoded[cp].store(known, std::memory_order_relaxed);
    }
    if (known == ENCODED_NONE)
        return 0;
    if ((known & 0x10000) == 0) {
        out[0] = (unsigned char)known;
        return 1;
    }
    out[0] = (unsigned char)(known >> 8);
    out[1] = (unsigned char)known;
    return 2;
}

int cp932_to_utf8(const char* ansi, char* out, size_t out_size, bool replacing)
{
    size_t used = 0;
    for (const unsigned char* s = (const unsigned char*)ansi; *s;) {
        unsigned cp;
        bool exact;
        size_t n = cp932_decode(s, &cp, &exact);
        s += n;
        // A lead byte cut off by the end of the text is no text at all,
        // replaced or not.
        if (!exact && (!replacing || n == 1)) {
            clear(out, out_size);
            return PLAT_BAD_NAME;
        }
        if (!put_utf8(cp, out, out_size, &used)) {
            clear(out, out_size);
            return PLAT_MORE_DATA;
        }
    }
    out[used] = '\0';
    return PLAT_OK;
}

int cp932_from_utf8(const char* utf8, char* out, size_t out_size)
{
    size_t used = 0;
    const unsigned char* s = (const unsigned char*)utf8;
    while (*s) {
        unsigned cp;
        size_t n = get_utf8(s, &cp);
        unsigned char bytes[2];
        size_t length = n != 0 ? cp932_encode(cp, bytes) : 0;
        if (length == 0) {
            clear(out, out_size);
            return PLAT_BAD_NAME;
        }
        if (used + length >= out_size) {
            clear(out, out_size);
            return PLAT_MORE_DATA;
        }
        memcpy(out + used, bytes, length);
        used += length;
        s += n;
    }
    out[used] = '\0';
    return PLAT_OK;
}

// Length of a well-formed four-byte UTF-8 sequence at s, or 0.
size_t utf8_four_bytes(const unsigned char* s)
{
    if (s[0] < 0xF0 || s[0] > 0xF4)
        return 0;
    for (int i = 1; i < 4; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return 0;
    return 4;
}

// The bytes of a sequence that is no UTF-8 character: a lead byte with the
// continuation bytes that follow it, up to as many as it announces, or a
// single stray byte. Wine reads each such run as one replaced character.
size_t utf8_cut_short(const unsigned char* s)
{
    size_t wanted = s[0] >= 0xC2 && s[0] <= 0xDF   ? 1
                    : s[0] >= 0xE0 && s[0] <= 0xEF ? 2
                    : s[0] >= 0xF0 && s[0] <= 0xF4 ? 3
                                                   : 0;
    size_t n = 1;
    while (n <= wanted && (s[n] & 0xC0) == 0x80)
        ++n;
    return n;
}

// ASCII text is the same bytes in both code pages and in UTF-8, and is
// copied as it is. false, with nothing written, for any other text; else
// *status is PLAT_OK, or PLAT_MORE_DATA (out empty) when it does not fit.
bool copy_ascii(const char* in, char* out, size_t out_size, int* status)
{
    size_t n = 0;
    for (; in[n] != '\0'; ++n)
        if ((unsigned char)in[n] >= 0x80)
            return false;
    if (n >= out_size) {
        clear(out, out_size);
        *status = PLAT_MORE_DATA;
    } else {
        memcpy(out, in, n + 1);
        *status = PLAT_OK;
    }
    return true;
}

}   // namespace

int posix_to_utf8(const char* ansi, char* out, size_t out_size)
{
    if (out_size == 0)
        return PLAT_MORE_DATA;
    int status;
    if (copy_ascii(ansi, out, out_size, &status))
        return status;
    if (text_code_page() != 932)
        return cp1252_to_utf8(ansi, out, out_size);
    return cp932_to_utf8(ansi, out, out_size, false);
}

int posix_to_utf8_replacing(const char* ansi, char* out, size_t out_size)
{
    if (out_size == 0)
        return PLAT_MORE_DATA;
    int status;
    if (copy_ascii(ansi, out, out_size, &status))
        return status;
    if (text_code_page() != 932)
        return cp1252_to_utf8(ansi, out, out_size);
    return cp932_to_utf8(ansi, out, out_size, true);
}

int posix_from_utf8(const char* utf8, char* out, size_t out_size)
{
    if (out_size == 0)
        return PLAT_MORE_DATA;
    int status;
    if (copy_ascii(utf8, out, out_size, &status))
        return status;
    if (text_code_page() != 932)
        return cp1252_from_utf8(utf8, out, out_size);
    return cp932_from_utf8(utf8, out, out_size);
}

int posix_from_utf8_replacing(const char* utf8, char* out, size_t out_size)
{
    if (out_size == 0)
        return PLAT_MORE_DATA;
    int status;
    if (copy_ascii(utf8, out, out_size, &status))
        return status;
    size_t used = 0;
    const unsigned char* s = (const unsigned char*)utf8;
    while (*s) {
        // One character at a time, so that one the code page lacks costs
        // only its own place.
        unsigned cp;
        size_t n = get_utf8(s, &cp);
        char one[4] = {0, 0, 0, 0};
        char converted[4];
        const char* piece = "?";
        if (n == 0 && (n = utf8_four_bytes(s)) != 0) {
            piece = "??";
        } else if (n == 0) {
            n = utf8_cut_short(s);
        } else if (posix_best_fit(text_code_page(), cp) != NULL) {
            piece = posix_best_fit(text_code_page(), cp);
        } else {
            memcpy(one, s, n);
            if (posix_from_utf8(one, converted, sizeof converted) == PLAT_OK)
                piece = converted;
        }
        size_t length = strlen(piece);
        if (used + length >= out_size) {
            clear(out, out_size);
            return PLAT_MORE_DATA;
        }
        memcpy(out + used, piece, length);
        used += length;
        s += n;
    }
    out[used] = '\0';
    return PLAT_OK;
}
#endif
