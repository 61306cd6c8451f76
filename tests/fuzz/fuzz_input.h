// Fuzz input turned into what the code under test takes: the words of a
// command line, the character starts of a text in the code page, and a text
// spelled out from single bytes that stand for whole words.
#ifndef QUILLBAY_FUZZ_INPUT_H
#define QUILLBAY_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform.h"

// The input split at NUL bytes into at most max_words + 1 words; the first
// word is the program, as argv[0].
inline std::vector<std::string> fuzz_words(const uint8_t* data, size_t size, size_t max_words)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size && words.size() <= max_words; ++i) {
        if (data[i] == '\0')
            words.emplace_back();
        else
            words.back().push_back((char)data[i]);
    }
    return words;
}

// argv for the words: a pointer to each, then NULL. The words must outlive it.
inline std::vector<char*> fuzz_argv(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(&word[0]);
    pointers.push_back(NULL);
    return pointers;
}

// Offsets of the characters of s: a lead byte with a byte after it starts a
// double-byte character, a lead byte at the end stands alone.
inline std::vector<size_t> fuzz_character_starts(const std::string& s,
                                                 const plat_code_page_info& info)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); ++i) {
        starts.push_back(i);
        if (info.lead[(unsigned char)s[i]] && i + 1 < s.size())
            ++i;
    }
    return starts;
}

// The length of the text fuzz_spelled_out makes, byte for byte as it makes
// it; no coverage, as the making itself carries the same branches.
template <size_t N>
__attribute__((no_sanitize("coverage"))) inline size_t fuzz_spelled_length(
    const uint8_t* data, size_t size, const char* const (&words)[N])
{
    const uint8_t first_word = (uint8_t)(0xFD - N);
    size_t length = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte >= first_word && byte < 0xFD)
            length += strlen(words[byte - first_word]);
        else if (byte == 0xFD)
            length += 200;
        else if (byte == 0xFE)
            length += 2;
        else
            length += 1;
    }
    return length;
}

// The input with the bytes just below 0xFD standing for the words (0xF8 to
// 0xFC for five, 0xF5 to 0xFC for eight), 0xFD for a run of 200 letters and
// 0xFE for CR LF; all others stand for themselves. Short inputs so reach
// long lines and whole texts at any piece edge.
template <size_t N>
inline std::string fuzz_spelled_out(const uint8_t* data, size_t size,
                                    const char* const (&words)[N])
{
    static_assert(N >= 1 && N <= 16, "the word bytes stay above the letters");
    const uint8_t first_word = (uint8_t)(0xFD - N);
    std::string text;
    text.reserve(fuzz_spelled_length(data, size, words));
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte >= first_word && byte < 0xFD)
            text += words[byte - first_word];
        else if (byte == 0xFD)
            text.append(200, 'a');
        else if (byte == 0xFE)
            text += "\r\n";
        else
            text.push_back((char)byte);
    }
    return text;
}

#endif
