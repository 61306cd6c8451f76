// Windows path names over the Unix file system, as Wine presents it: drive
// Z: is the root, a name is matched against its directory as stored, then
// without regard to case, then by its generated 8.3 short name.
#ifndef _WIN32
#include <dirent.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "names/names.h"
#include "platform.h"
#include "text/text.h"

namespace {

const plat_code_page_info& code_page()
{
    static plat_code_page_info info;
    static bool ready = false;
    if (!ready) {
        plat_code_page(&info);
        ready = true;
    }
    return info;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

bool is_drive(const char* s)
{
    char c = s[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && s[1] == ':';
}

bool append(char* dst, size_t size, size_t* len, const char* src, size_t n)
{
    if (*len + n >= size)
        return false;
    memcpy(dst + *len, src, n);
    *len += n;
    dst[*len] = '\0';
    return true;
}

// A component of the path being normalised: where it starts in the
// result, so that ".." can remove it again.
struct component_stack {
    size_t start[POSIX_PATH_SIZE / 2];
    size_t count;
};

// How much of the component start (n bytes) names the entry: trailing dots
// (and, for the last component, blanks) name the same entry without them,
// and a component of dots only stays whole inside the path. 0 when nothing
// is left, as of "..." at the end.
size_t kept_length(const char* start, size_t n, bool last)
{
    size_t keep = n;
    bool all_dots = true;
    for (size_t i = 0; i < n; ++i)
        if (start[i] != '.')
            all_dots = false;
    if (last) {
        while (keep > 0 && (start[keep - 1] == '.' || start[keep - 1] == ' '))
            --keep;
    } else if (!all_dots) {
        while (keep > 0 && start[keep - 1] == '.')
            --keep;
    }
    return keep;
}

// Appends one component behind a separator (none right after the root)
// and records where it starts on the stack. False when it does not fit.
bool push_component(char* out, size_t out_size, size_t* len, size_t root_len,
                    component_stack* stack, const char* start, size_t keep)
{
    size_t at = *len;
    if (*len > root_len && !append(out, out_size, len, "\\", 1))
        return false;
    if (stack->count >= sizeof stack->start / sizeof stack->start[0])
        return false;
    stack->start[stack->count++] = at;
    return append(out, out_size, len, start, keep);
}

// Normalises an absolute name whose root (X:\ or \\) is root_len bytes
// long: "." and ".." resolved, separators collapsed and turned into '\',
// trailing dots of inner components and trailing dots and blanks of the
// last one dropped.
int normalise(const char* combined, size_t root_len, char* out, size_t out_size,
              size_t* last_component)
{
    // 16 KB, kept static rather than on the stack: the programs are single
    // threaded and never come back into a path call from inside one.
    static component_stack stack;
    stack.count = 0;
    size_t len = 0;
    out[0] = '\0';
    if (!append(out, out_size, &len, combined, root_len))
        return PLAT_MORE_DATA;
    for (size_t i = 0; i < root_len; ++i)
        if (out[i] == '/')
            out[i] = '\\';

    bool trailing = false;
    const char* p = combined + root_len;
    while (*p != '\0') {
        while (is_sep(*p))
            ++p;
        if (*p == '\0') {
            trailing = true;
            break;
        }
        const char* start = p;
        while (*p != '\0' && !is_sep(*p))
            p += text_char_len(p);
        size_t n = (size_t)(p - start);
        const char* rest = p;
        while (is_sep(*rest))
            ++rest;
        bool last = *rest == '\0';

        if (n == 1 && start[0] == '.') {
            trailing = last && is_sep(*p);
            continue;
        }
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            if (stack.count > 0) {
                len = stack.start[--stack.count];
                out[len] = '\0';
            }
            trailing = last && is_sep(*p);
            continue;
        }
        size_t keep = kept_length(start, n, last);
        if (keep == 0) {
            trailing = true;
            continue;
        }
        trailing = false;
        if (!push_component(out, out_size, &len, root_len, &stack, start, keep))
            return PLAT_MORE_DATA;
    }
    // Whether the result ends in a separator is known from the walk: its last
    // byte may be the second byte of a double-byte character such as 0x95 0x5C.
    bool ends_in_separator = len == root_len;
    if (trailing && len > root_len) {
        if (!append(out, out_size, &len, "\\", 1))
            return PLAT_MORE_DATA;
        ends_in_separator = true;
    }

    if (ends_in_separator) {
        *last_component = (size_t)-1;
    } else {
        size_t at = stack.count > 0 ? stack.start[stack.count - 1] : root_len;
        *last_component = at == root_len ? at : at + 1;
    }
    return PLAT_OK;
}

// Case folding of ANSI text as the file system compares names: single
// bytes by the code page's table, a double-byte character by the locale.
bool fold_equal(const char* a, const char* b)
{
    const plat_code_page_info& info = code_page();
    while (*a != '\0' && *b != '\0') {
        size_t na = text_char_len(a), nb = text_char_len(b);
        if (na != nb)
            return false;
        if (na == 2) {
            unsigned char pa[2] = {(unsigned char)a[0], (unsigned char)a[1]};
            unsigned char pb[2] = {(unsigned char)b[0], (unsigned char)b[1]};
            plat_lower_double_byte(pa);
            plat_lower_double_byte(pb);
            if (pa[0] != pb[0] || pa[1] != pb[1])
                return false;
        } else if (info.lower[(unsigned char)*a] != info.lower[(unsigned char)*b]) {
            return false;
        }
        a += na;
        b += nb;
    }
    return *a == *b;
}

bool contains_tilde(const char* s)
{
    for (; *s != '\0'; s += text_char_len(s))
        if (*s == '~')
            return true;
    return false;
}

// One directory entry with both forms of its name. substituted: the code
// page form stands '?' for characters it cannot give, so it may be the
// same for two entries.
struct entry {
    std::string native;
    std::string ansi;
    std::string short_name;
    bool substituted;
};

bool by_native_name(const entry& a, const entry& b) { return a.native < b.native; }

// The entries of a directory, in byte order of their native names. False
// when it cannot be read.
bool list_directory(const char* native_dir, std::vector<entry>* entries)
{
    DIR* dir = opendir(native_dir);
    if (dir == NULL)
        return false;
    while (struct dirent* d = readdir(dir)) {
        if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0)
            continue;
        char ansi[POSIX_PATH_SIZE];
        bool substituted;
        if (posix_name_from_unix(d->d_name, ansi, sizeof ansi, &substituted) != PLAT_OK)
            continue;
        entries->push_back(entry{d->d_name, ansi, std::string(), substituted});
    }
    closedir(dir);
    std::sort(entries->begin(), entries->end(), by_native_name);
    return true;
}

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
    const plat_code_page_info& info = code_page();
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
    const plat_code_page_info& info = code_page();
    std::string out;
    while (*s != '\0') {
        if (text_char_len(s) == 2) {
            unsigned char pair[2] = {(unsigned char)s[0], (unsigned char)s[1]};
            plat_lower_double_byte(pair);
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

// Gives every entry that needs one its short name. Each takes the short
// name of its first try; only when that is in use (by an entry whose own
// name it is, or by an entry before it in byte order) does it try again.
void assign_short_names(std::vector<entry>* entries)
{
    std::set<std::string> used;
    for (const entry& e : *entries)
        if (valid_83(e.ansi.c_str()))
            used.insert(fold_key(e.ansi.c_str()));
    for (entry& e : *entries) {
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

bool copy_name(char* out, const char* name)
{
    size_t n = strlen(name);
    if (n >= POSIX_PATH_SIZE)
        return false;
    memcpy(out, name, n + 1);
    return true;
}

// Finds the entry of native_dir that the ANSI component names: as stored,
// else without regard to case, else by short name. The native name goes to
// out (POSIX_PATH_SIZE bytes).
bool resolve_component(const char* native_dir, const char* ansi, const char* utf8,
                       char* out)
{
    std::string exact = std::string(native_dir) + (native_dir[1] != '\0' ? "/" : "") + utf8;
    struct stat st;
    if (lstat(exact.c_str(), &st) == 0)
        return copy_name(out, utf8);
    std::vector<entry> entries;
    if (!list_directory(native_dir, &entries))
        return false;
    // Only a name the code page gives exactly can be the one asked for: a
    // '?' in a listed name stands for a character the program never spelt.
    for (const entry& e : entries)
        if (!e.substituted && fold_equal(e.ansi.c_str(), ansi))
            return copy_name(out, e.native.c_str());
    if (!contains_tilde(ansi))
        return false;
    assign_short_names(&entries);
    for (const entry& e : entries)
        if (!e.short_name.empty() && fold_equal(e.short_name.c_str(), ansi))
            return copy_name(out, e.native.c_str());
    return false;
}

// The name made absolute in combined (size bytes): a name with a drive and
// a root or a network name as it is, anything else completed from the
// current directory. *root_len is the length of its root, X:\ or \\.
int make_absolute(const char* name, char* combined, size_t size, size_t* root_len)
{
    size_t len = 0;
    *root_len = 3;
    combined[0] = '\0';
    bool fits;
    if (is_drive(name) && is_sep(name[2])) {
        fits = append(combined, size, &len, name, strlen(name));
    } else if (is_sep(name[0]) && is_sep(name[1])) {
        *root_len = 2;
        fits = append(combined, size, &len, name, strlen(name));
    } else {
        char cwd[POSIX_PATH_SIZE];
        int status = posix_current_dir(cwd, sizeof cwd);
        // A current directory that cannot be read fails the name as a
        // whole; one too long for a name makes the name too long.
        if (status == PLAT_MORE_DATA)
            return PLAT_TOO_LONG;
        if (status != PLAT_OK)
            return status == PLAT_BAD_NAME ? status : PLAT_FAILED;
        if (is_drive(name)) {
            // Drive-relative: the current directory of the current drive,
            // the root of any other.
            char letter = (char)(name[0] & ~0x20);
            if (letter == cwd[0]) {
                fits = append(combined, size, &len, cwd, strlen(cwd)) &&
                       append(combined, size, &len, "\\", 1) &&
                       append(combined, size, &len, name + 2, strlen(name + 2));
            } else {
                fits = append(combined, size, &len, name, 2) &&
                       append(combined, size, &len, "\\", 1) &&
                       append(combined, size, &len, name + 2, strlen(name + 2));
            }
        } else if (is_sep(name[0])) {
            fits = append(combined, size, &len, cwd, 2) &&
                   append(combined, size, &len, name, strlen(name));
        } else {
            fits = append(combined, size, &len, cwd, strlen(cwd)) &&
                   append(combined, size, &len, "\\", 1) &&
                   append(combined, size, &len, name, strlen(name));
        }
    }
    return fits ? PLAT_OK : PLAT_TOO_LONG;
}

}   // namespace

int posix_full_path(const char* name, char* out, size_t out_size, size_t* last_component)
{
    size_t ignored;
    if (last_component == NULL)
        last_component = &ignored;
    *last_component = (size_t)-1;
    if (out_size > 0)
        out[0] = '\0';
    if (name == NULL || name[0] == '\0')
        return PLAT_BAD_NAME;

    // The name made absolute, then normalised. Both 8 KB buffers are
    // static for the same reason as the component stack of normalise.
    static char combined[2 * POSIX_PATH_SIZE];
    size_t root_len;
    int status = make_absolute(name, combined, sizeof combined, &root_len);
    if (status != PLAT_OK)
        return status;

    static char result[2 * POSIX_PATH_SIZE];
    size_t last;
    status = normalise(combined, root_len, result, sizeof result, &last);
    if (status != PLAT_OK)
        return PLAT_TOO_LONG;
    size_t result_len = strlen(result);
    if (result_len + 1 > out_size)
        return PLAT_MORE_DATA;
    memcpy(out, result, result_len + 1);
    *last_component = last;
    return PLAT_OK;
}

int posix_windows_path(const char* native_path, char* out, size_t out_size)
{
    if (out_size > 0)
        out[0] = '\0';
    if (native_path == NULL || native_path[0] != '/')
        return PLAT_BAD_NAME;
    if (out_size < 3)
        return PLAT_MORE_DATA;
    bool substituted;
    int status = posix_name_from_unix(native_path, out + 2, out_size - 2, &substituted);
    if (status != PLAT_OK) {
        out[0] = '\0';
        return status;
    }
    out[0] = 'Z';
    out[1] = ':';
    // '/' is never the second byte of a double-byte character.
    for (char* p = out; *p != '\0'; ++p)
        if (*p == '/')
            *p = '\\';
    return PLAT_OK;
}

int posix_native_path(const char* windows_path, char* out, size_t out_size)
{
    if (out_size > 0)
        out[0] = '\0';
    static char full[2 * POSIX_PATH_SIZE];   // static as in posix_full_path
    int status = posix_full_path(windows_path, full, sizeof full, NULL);
    if (status != PLAT_OK)
        return status == PLAT_MORE_DATA ? PLAT_TOO_LONG : status;
    if (full[0] != 'Z' && full[0] != 'z')
        return PLAT_NOT_FOUND;   // no drive but Z:, and no network names

    char native[POSIX_PATH_SIZE] = "/";
    size_t len = 1;
    bool missing = false;
    const char* p = full + 3;
    while (*p != '\0') {
        const char* start = p;
        while (*p != '\0' && *p != '\\')
            p += text_char_len(p);
        char ansi[POSIX_PATH_SIZE];
        size_t n = (size_t)(p - start);
        if (n >= sizeof ansi)
            return PLAT_TOO_LONG;
        // Windows opens no name with such a character, whatever the Unix
        // side holds: "a?b" there is never the program's a?b.
        if (posix_forbidden_in_name(start, n))
            return PLAT_BAD_NAME;
        memcpy(ansi, start, n);
        ansi[n] = '\0';
        char utf8[POSIX_PATH_SIZE];
        status = posix_to_utf8(ansi, utf8, sizeof utf8);
        if (status != PLAT_OK)
            return status == PLAT_MORE_DATA ? PLAT_TOO_LONG : status;
        char stored[POSIX_PATH_SIZE];
        const char* name = utf8;
        if (!missing) {
            if (resolve_component(native, ansi, utf8, stored))
                name = stored;
            else
                missing = true;   // the rest stays as written
        }
        if ((len > 1 && !append(native, sizeof native, &len, "/", 1)) ||
            !append(native, sizeof native, &len, name, strlen(name)))
            return PLAT_TOO_LONG;
        if (*p == '\\') {
            ++p;
            if (*p == '\0' && !append(native, sizeof native, &len, "/", 1))
                return PLAT_TOO_LONG;
        }
    }
    if (len + 1 > out_size)
        return PLAT_MORE_DATA;
    memcpy(out, native, len + 1);
    return PLAT_OK;
}

int posix_short_name(const char* native_dir, const char* native_name, char out[14])
{
    out[0] = '\0';
    std::vector<entry> entries;
    if (!list_directory(native_dir, &entries))
        return PLAT_NOT_FOUND;
    assign_short_names(&entries);
    for (const entry& e : entries) {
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
