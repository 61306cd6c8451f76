// Full path names as GetFullPathNameA makes them: a name completed from the
// current directory, "." and ".." resolved, separators made '\'.
#ifndef _WIN32
#include <string.h>

#include "names/names.h"
#include "platform.h"
#include "text/text.h"

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

bool is_drive(const char* s)
{
    char c = s[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && s[1] == ':';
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
    if (*len > root_len && !names_append(out, out_size, len, "\\", 1))
        return false;
    if (stack->count >= sizeof stack->start / sizeof stack->start[0])
        return false;
    stack->start[stack->count++] = at;
    return names_append(out, out_size, len, start, keep);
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
    if (!names_append(out, out_size, &len, combined, root_len))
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
        if (!names_append(out, out_size, &len, "\\", 1))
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
        fits = names_append(combined, size, &len, name, strlen(name));
    } else if (is_sep(name[0]) && is_sep(name[1])) {
        *root_len = 2;
        fits = names_append(combined, size, &len, name, strlen(name));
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
                fits = names_append(combined, size, &len, cwd, strlen(cwd)) &&
                       names_append(combined, size, &len, "\\", 1) &&
                       names_append(combined, size, &len, name + 2, strlen(name + 2));
            } else {
                fits = names_append(combined, size, &len, name, 2) &&
                       names_append(combined, size, &len, "\\", 1) &&
                       names_append(combined, size, &len, name + 2, strlen(name + 2));
            }
        } else if (is_sep(name[0])) {
            fits = names_append(combined, size, &len, cwd, 2) &&
                   names_append(combined, size, &len, name, strlen(name));
        } else {
            fits = names_append(combined, size, &len, cwd, strlen(cwd)) &&
                   names_append(combined, size, &len, "\\", 1) &&
                   names_append(combined, size, &len, name, strlen(name));
        }
    }
    return fits ? PLAT_OK : PLAT_TOO_LONG;
}

}   // namespace

bool names_append(char* dst, size_t size, size_t* len, const char* src, size_t n)
{
    if (*len + n >= size)
        return false;
    memcpy(dst + *len, src, n);
    *len += n;
    dst[*len] = '\0';
    return true;
}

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
#endif
