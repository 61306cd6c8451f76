// The plain reading of the rules by which the log verdict and the directive
// scan look at a text, written for clarity alone: the file as text mode
// reads it (CR LF is LF, a Ctrl-Z ends it), cut into pieces that end after
// a newline or after a fixed count of characters, each piece ending at its
// first NUL, and searched at character starts only. The block searches of
// the programs are tested against it.
#ifndef QUILLBAY_PIECE_RULES_H
#define QUILLBAY_PIECE_RULES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

#include "fuzz_check.h"

// The rules read bytes through plain pointers: the standard library's
// accessors are functions of their own inside code built without the
// sanitizers' checks, which cost a call for every byte looked at.

// The text as text mode reads it from the file's bytes.
FUZZ_REFERENCE inline std::string rules_text_mode(const uint8_t* data, size_t size)
{
    std::string text(size, '\0');
    char* out = &text[0];
    size_t length = 0;
    for (size_t i = 0; i < size && data[i] != 0x1A; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            continue;
        out[length++] = (char)data[i];
    }
    text.resize(length);
    return text;
}

// The piece of at most piece_size characters that starts at *pos, ending at
// its first NUL; *pos moves on to the start of the next one.
FUZZ_REFERENCE inline std::string_view rules_piece_at(const std::string& text, size_t* pos,
                                                      size_t piece_size)
{
    const char* bytes = text.data();
    const size_t size = text.size();
    size_t end = *pos;
    while (end < size && end - *pos < piece_size) {
        if (bytes[end++] == '\n')
            break;
    }
    size_t length = 0;
    while (*pos + length < end && bytes[*pos + length] != '\0')
        ++length;
    std::string_view piece(bytes + *pos, length);
    *pos = end;
    return piece;
}

// Which bytes of the piece start a character; a lead byte as the last byte
// of the piece is a character of its own.
FUZZ_REFERENCE inline std::string rules_character_starts(std::string_view piece,
                                                         const unsigned char lead[256])
{
    const char* bytes = piece.data();
    const size_t size = piece.size();
    std::string starts(size, 0);
    char* flags = &starts[0];
    for (size_t i = 0; i < size; ++i) {
        flags[i] = 1;
        if (lead[(unsigned char)bytes[i]] && i + 1 < size)
            ++i;
    }
    return starts;
}

// Whether word stands at i in the size bytes of a piece.
FUZZ_REFERENCE inline bool rules_word_at(const char* bytes, size_t size, size_t i, const char* word)
{
    if (bytes[i] != word[0])   // the common case, decided before the loop
        return false;
    for (size_t k = 1; word[k] != '\0'; ++k)
        if (i + k >= size || bytes[i + k] != word[k])
            return false;
    return true;
}

// The first place at or after from where word begins at a character start.
FUZZ_REFERENCE inline size_t rules_find(std::string_view piece, const std::string& starts,
                                        const char* word, size_t from = 0)
{
    const char* bytes = piece.data();
    const char* flags = starts.data();
    const size_t size = piece.size();
    // The first byte is compared here, so that a call is made only where the
    // word may stand.
    for (size_t i = from; i < size; ++i)
        if (bytes[i] == word[0] && flags[i] && rules_word_at(bytes, size, i, word))
            return i;
    return std::string::npos;
}

// The log verdict: pieces of 258 characters; the first piece that holds a
// verdict text decides, and within it the text that comes first.
FUZZ_REFERENCE inline int rules_log_verdict(const uint8_t* data, size_t size,
                                            const unsigned char lead[256])
{
    static const struct {
        int code;
        const char* text;
    } TABLE[] = {
        {2, "? e"},
        {4, "? x"},
        {4, "! Emergency stop."},
        {4, "No pages of output."},
        {1, "LaTeX Warning: Label(s) may have changed."},
        {1, "Citation(s) may have changed."},
        {1, "Rerun to get"},
        {1, "has changed. Rerun."},
    };
    const std::string text = rules_text_mode(data, size);
    for (size_t pos = 0; pos < text.size();) {
        const std::string_view piece = rules_piece_at(text, &pos, 258);
        const std::string starts = rules_character_starts(piece, lead);
        for (const auto& entry : TABLE)
            if (rules_find(piece, starts, entry.text) != std::string::npos)
                return entry.code;
    }
    return 0;
}

// The directive scan: pieces of 259 characters, each cut at its first '%';
// 1 for \bibliography, 2 for \makeindex, 4 for the first \pdfoutput with a
// '1' after it.
FUZZ_REFERENCE inline int rules_directive_scan(const uint8_t* data, size_t size,
                                               const unsigned char lead[256])
{
    int bits = 0;
    const std::string text = rules_text_mode(data, size);
    for (size_t pos = 0; pos < text.size();) {
        std::string_view piece = rules_piece_at(text, &pos, 259);
        std::string starts = rules_character_starts(piece, lead);
        const size_t percent = rules_find(piece, starts, "%");
        if (percent != std::string::npos) {
            piece = piece.substr(0, percent);
            starts.erase(percent);
        }
        if (rules_find(piece, starts, "\\bibliography") != std::string::npos)
            bits |= 1;
        if (rules_find(piece, starts, "\\makeindex") != std::string::npos)
            bits |= 2;
        const size_t pdf = rules_find(piece, starts, "\\pdfoutput");
        if (pdf != std::string::npos && rules_find(piece, starts, "1", pdf + 10) != std::string::npos)
            bits |= 4;
    }
    return bits;
}

#endif
