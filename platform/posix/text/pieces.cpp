// Code-page text and UTF-8 over bytes that may hold zeros, as the registry
// stores multi strings and strings with their terminator.
#ifndef _WIN32
#include <string.h>

#include "platform.h"
#include "text/text.h"

// Converts piece by piece between the zeros, since the converters work on
// zero-terminated text. A piece grows at most threefold into UTF-8 and never
// grows back into the code page.
static int convert_pieces(const std::string& in, std::string* out, bool to_utf8)
{
    // ASCII text, zeros included, is its own conversion.
    if (text_is_ascii(in)) {
        *out = in;
        return PLAT_OK;
    }
    // Each piece is zero-terminated where it stands in the text (by the zero
    // after it or by the string's own), and is converted straight into the
    // room made for it at the end of out.
    out->clear();
    size_t start = 0;
    while (start <= in.size()) {
        size_t end = in.find('\0', start);
        if (end == std::string::npos)
            end = in.size();
        if (end > start) {
            const size_t at = out->size();
            const size_t room = (end - start) * 3 + 1;
            out->resize(at + room);
            const char* piece = in.c_str() + start;
            int status = to_utf8 ? posix_to_utf8_replacing(piece, &(*out)[at], room)
                                 : posix_from_utf8_replacing(piece, &(*out)[at], room);
            if (status != PLAT_OK) {
                out->clear();
                return status == PLAT_MORE_DATA ? PLAT_FAILED : status;
            }
            out->resize(at + strlen(out->c_str() + at));
        }
        if (end < in.size())
            out->push_back('\0');
        start = end + 1;
    }
    return PLAT_OK;
}

bool text_is_ascii(const std::string& text)
{
    for (char c : text)
        if ((unsigned char)c >= 0x80)
            return false;
    return true;
}

int text_to_utf8_bytes(const std::string& ansi, std::string* utf8)
{
    return convert_pieces(ansi, utf8, true);
}

int text_from_utf8_bytes(const std::string& utf8, std::string* ansi)
{
    return convert_pieces(utf8, ansi, false);
}
#endif
