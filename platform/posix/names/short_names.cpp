// The 8.3 short names of a folder's entries, generated as Wine generates
// them, so that a program can reach an entry by its short name.
#ifndef _WIN32
#include <stdint.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "names/names.h"
#include "platform.h"
#include "text/text.h"

namespace {

// Characters that never stand in an 8.3 name.
bool invalid_83_char(unsigned char c)
{
    return c < 0x20 || strchr("\"*+,/:;<=>?[\\]| .", c) != NULL;
}

// Whether a name is a valid 8.3 name as it is: one to eight characters,
// optionally a dot and one to three more, nothing invalid. Case does not
// matter: such a name is its own short name.
bool valid_83(const char* name)
{
    size_t base = 0, ext = 0;
    bool dot = false;
    for (const char* p = name; *p != '\0';) {
        size_t n = text_char_len(p);
        if (n == 1 && *p == '.') {
            if (dot || base == 0)
                return false;
            dot = true;
        } else if (n == 1 && invalid_83_char((unsigned char)*p)) {
            return false;
        } else {
            (dot ? ext : base) += n;
        }
        p += n;
    }
    return base >= 1 && base <= 8 && ext <= 3 && !(dot && ext == 0);
}

// Upper case of one single-byte character: the code page's capital whose
// small letter it is.
char upper_char(unsigned char c)
{
    const plat_code_page_info& info = text_code_page_info();
    if (info.lower[c] != c)
        return (char)c;   // already a capital
    for (int u = 0; u < 256; ++u)
        if (u != c && info.lower[u] == c)
            return (char)u;
    return (char)c;
}

// The usable characters of a part of a name, upper case: blanks and dots
// are dropped, characters invalid in a short name become '_'. At most
// limit bytes; a double-byte character is never split.
std::string short_part(const char* s, size_t n, size_t limit)
{
    std::string out;
    for (size_t i = 0; i < n;) {
        size_t len = text_char_len(s + i);
        if (len == 2) {
            if (out.size() + 2 > limit)
                break;
            out.append(s + i, 2);
        } else {
            unsigned char c = (unsigned char)s[i];
            if (c != ' ' && c != '.') {
                if (out.size() + 1 > limit)
                    break;
                out += invalid_83_char(c) ? '_' : upper_char(c);
            }
        }
        i += len;
    }
    return out;
}

// The name folded as the file system compares names, for the set of short
// names in use.
std::string fold_key(const char* s)
{
    const plat_code_page_info& info = text_code_page_info();
    std::string out;
    while (*s != '\0') {
        if (text_char_len(s) == 2) {
            unsigned char pair[2] = {(unsigned char)s[0], (unsigned char)s[1]};
            text_lower_double_byte(pair);
            out += (char)pair[0];
            out += (char)pair[1];
            s += 2;
        } else {
            out += (char)info.lower[(unsigned char)*s++];
        }
    }
    return out;
}

// Characters of the hash part of a short name: all valid in 8.3 names.
const char HASH_DIGITS[] = "0123456789ABCDEFGHJKLMNPQRSTUVWX";
enum { HASH_BASE = 32 };

// FNV-1a over the folded long name, started from a value of its own for each
// try, so that a rare clash is resolved by the next try. A name that the
// code page gives with '?' for some characters adds its native bytes, so
// that names differing only there differ in their short names too.
uint32_t name_hash(const std::string& folded, const std::string& native, unsigned attempt)
{
    uint32_t h = 2166136261u ^ (attempt * 0x9E3779B9u);
    for (unsigned char c : folded) {
        h ^= c;
        h *= 16777619u;
    }
    for (unsigned char c : native) {
        h ^= c;
        h *= 16777619u;
    }
    return h ^ (h >> 15);
}

// The short name a long name asks for on the given try: up to four usable
// characters of its base name, '~', three characters of the hash of the
// whole name, and up to three of its extension. It depends on the long
// name alone, so it does not change when other entries come and go.
std::string hashed_short_name(const char* long_name, const std::string& folded,
                              const std::string& native, unsigned attempt)
{
    const char* name = long_name;
    while (*name == '.')
        ++name;
    const char* dot = NULL;
    for (const char* p = name; *p != '\0'; p += text_char_len(p))
        if (*p == '.')
            dot = p;
    size_t base_len = dot != NULL ? (size_t)(dot - name) : strlen(name);
    std::string out = short_part(name, base_len, 4);
    if (out.empty())
        out = "_";
    uint32_t h = name_hash(folded, native, attempt);
    out += '~';
    for (int i = 0; i < 3; ++i, h /= HASH_BASE)
        out += HASH_DIGITS[h % HASH_BASE];
    std::string ext = dot != NULL ? short_part(dot + 1, strlen(dot + 1), 3) : std::string();
    if (!ext.empty())
        out += "." + ext;
    return out;
}

}   // namespace

// Gives every entry that needs one its short name. Each takes the short
// name of its first try; only when that is in use (by an entry whose own
// name it is, or by an entry before it in byte order) does it try again.
void names_assign_short_names(std::vector<names_entry>* entries)
{
    std::set<std::string> used;
    for (const names_entry& e : *entries)
        if (valid_83(e.ansi.c_str()))
            used.insert(fold_key(e.ansi.c_str()));
    for (names_entry& e : *entries) {
        if (valid_83(e.ansi.c_str()))
            continue;
        std::string folded = fold_key(e.ansi.c_str());
        for (unsigned attempt = 0; attempt < 1000000; ++attempt) {
            std::string candidate = hashed_short_name(
                e.ansi.c_str(), folded, e.substituted ? e.native : std::string(), attempt);
            if (used.insert(fold_key(candidate.c_str())).second) {
                e.short_name = candidate;
                break;
            }
        }
    }
}

int posix_short_name(const char* native_dir, const char* native_name, char out[14])
{
    out[0] = '\0';
    std::vector<names_entry> entries;
    if (!names_list_directory(native_dir, &entries))
        return PLAT_NOT_FOUND;
    names_assign_short_names(&entries);
    for (const names_entry& e : entries) {
        if (e.native == native_name) {
            if (e.short_name.size() >= 14)
                return PLAT_BAD_NAME;
            memcpy(out, e.short_name.c_str(), e.short_name.size() + 1);
            return PLAT_OK;
        }
    }
    return PLAT_NOT_FOUND;
}
#endif
