// Names compared without regard to case the way Wine folds them, by Unicode
// lower case and not by bytes, and their length in UTF-16 units.
#ifndef _WIN32
#include <locale.h>
#include <wctype.h>

#include "platform.h"
#include "text/text.h"

// The next code point of a UTF-8 text; a byte that starts no valid
// sequence stands for itself (above the Unicode range, so it never folds or
// equals a real character).
static unsigned next_code_point(std::string_view s, size_t* at)
{
    unsigned cp;
    size_t n = text_decode_utf8(s.data() + *at, s.size() - *at, &cp);
    if (n == 0) {
        cp = 0x110000 + (unsigned char)s[*at];
        n = 1;
    }
    *at += n;
    return cp;
}

// Unicode lower case from the C.UTF-8 locale, whatever the process locale
// is; ASCII only where no UTF-8 locale is installed. The locale is loaded
// at the first character beyond ASCII: it costs a few hundred KB, which a
// program that meets only ASCII names does without.
static unsigned fold(unsigned cp)
{
    if (cp >= 'A' && cp <= 'Z')
        return cp + 32;
    if (cp < 0x80 || cp >= 0x110000)
        return cp;
    static locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    if (utf8_locale == (locale_t)0)
        return cp;
    return (unsigned)towlower_l((wint_t)cp, utf8_locale);
}

int text_compare_nocase(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned x = fold(next_code_point(a, &i));
        unsigned y = fold(next_code_point(b, &j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

std::u32string text_fold_key(const std::string& utf8)
{
    std::u32string key;
    key.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();)
        key.push_back((char32_t)fold(next_code_point(utf8, &at)));
    return key;
}

// Two bytes alike with ASCII letters folded, every other byte as it is.
static bool same_byte_nocase(unsigned char x, unsigned char y)
{
    return x == y || (x >= 'A' && x <= 'Z' && x + 32 == y) || (y >= 'A' && y <= 'Z' && y + 32 == x);
}

static bool equal_bytes_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same_byte_nocase((unsigned char)a[i], (unsigned char)b[i]))
            return false;
    return true;
}

bool text_equal_ansi_nocase(std::string_view a, std::string_view b)
{
    // ASCII bytes are the same characters in every code page, never part
    // of a double-byte one, and fold only among themselves: names are
    // compared as bytes for as long as both are ASCII, without converting
    // them. Two that differ there, or where one of them ends, differ
    // whatever follows; two wholly ASCII names are settled here.
    size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 0x80 || y >= 0x80)
            break;
        if (!same_byte_nocase(x, y))
            return false;
    }
    if (i == a.size() || i == b.size())
        return a.size() == b.size();
    // Names are compared over and over (every section and key of a file
    // read), so the conversions reuse their strings from call to call.
    thread_local std::string sa, sb, ua, ub;
    sa.assign(a);
    sb.assign(b);
    if (text_to_utf8_bytes(sa, &ua) == PLAT_OK && text_to_utf8_bytes(sb, &ub) == PLAT_OK)
        return text_compare_nocase(ua, ub) == 0;
    return equal_bytes_nocase(a, b);
}

size_t text_utf16_units(const std::string& utf8)
{
    size_t units = 0;
    for (size_t at = 0; at < utf8.size();) {
        unsigned cp = next_code_point(utf8, &at);
        units += cp >= 0x10000 && cp < 0x110000 ? 2 : 1;
    }
    return units;
}
#endif
