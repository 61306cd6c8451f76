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
#include <string.h>

#include <string>
#include <vector>

// The text as text mode reads it from the file's bytes.
inline std::string rules_text_mode(const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size && data[i] != 0x1A; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            continue;
        text.push_back((char)data[i]);
    }
    return text;
}

// The pieces of at most piece_size characters, each ending at its first NUL.
inline std::vector<std::string> rules_pieces(const std::string& text, size_t piece_size)
{
    std::vector<std::string> pieces;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = pos;
        while (end < text.size() && end - pos < piece_size) {
            if (text[end++] == '\n')
                break;
        }
        std::string piece = text.substr(pos, end - pos);
        piece.erase(strnlen(piece.c_str(), piece.size()));
        pieces.push_back(piece);
        pos = end;
    }
    return pieces;
}

// Which bytes of the piece start a character; a lead byte as the last byte
// of the piece is a character of its own.
inline std::string rules_character_starts(const std::string& piece, const unsigned char lead[256])
{
    std::string starts(piece.size(), 0);
    for (size_t i = 0; i < piece.size(); ++i) {
        starts[i] = 1;
        if (lead[(unsigned char)piece[i]] && i + 1 < piece.size())
            ++i;
    }
    return starts;
}

// The first place at or after from where word begins at a character start.
inline size_t rules_find(const std::string& piece, const std::string& starts,
                         const std::string& word, size_t from = 0)
{
    for (size_t i = from; i < piece.size(); ++i)
        if (starts[i] && piece.compare(i, word.size(), word) == 0)
            return i;
    return std::string::npos;
}

// The log verdict: pieces of 258 characters; the first piece that holds a
// verdict text decides, and within it the text that comes first.
inline int rules_log_verdict(const uint8_t* data, size_t size, const unsigned char lead[256])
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
    for (const std::string& piece : rules_pieces(rules_text_mode(data, size), 258)) {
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
inline int rules_directive_scan(const uint8_t* data, size_t size, const unsigned char lead[256])
{
    int bits = 0;
    for (std::string piece : rules_pieces(rules_text_mode(data, size), 259)) {
        std::string starts = rules_character_starts(piece, lead);
        const size_t percent = rules_find(piece, starts, "%");
        if (percent != std::string::npos) {
            piece.erase(percent);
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
