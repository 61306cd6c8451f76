// Fuzz input turned into what the code under test takes: the words of a
// command line, the character starts of a text in the code page, and a text
// spelled out from single bytes that stand for whole words.
#ifndef QUILLBAY_FUZZ_INPUT_H
#define QUILLBAY_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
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

// The first of the N bytes just below 0xFD that stand for the words in
// fuzz_spelled_out: every byte below it stands for itself.
template <size_t N>
constexpr uint8_t fuzz_first_word_byte()
{
    static_assert(N >= 1 && N <= 16, "the word bytes stay above the letters");
    return (uint8_t)(0xFD - N);
}

// What one byte of the input stands for in fuzz_spelled_out: a word, a
// run of 200 letters, CR LF, or the byte itself.
template <size_t N>
FUZZ_HARNESS inline std::string_view fuzz_spelled_byte(const uint8_t* byte, const char* const (&words)[N])
{
    static const std::string letters(200, 'a');
    const uint8_t first_word = fuzz_first_word_byte<N>();
    if (*byte >= first_word && *byte < 0xFD)
        return words[*byte - first_word];
    if (*byte == 0xFD)
        return letters;
    if (*byte == 0xFE)
        return "\r\n";
    return std::string_view((const char*)byte, 1);
}

// The input with the bytes just below 0xFD standing for the words (0xF8 to
// 0xFC for five, 0xF5 to 0xFC for eight), 0xFD for a run of 200 letters and
// 0xFE for CR LF; all others stand for themselves. Short inputs so reach
// long lines and whole texts at any piece edge. The text is measured first,
// so that it is allocated once; a byte below the words is copied as it is.
template <size_t N>
FUZZ_HARNESS inline std::string fuzz_spelled_out(const uint8_t* data, size_t size,
                                                 const char* const (&words)[N])
{
    const uint8_t first_word = fuzz_first_word_byte<N>();
    size_t length = 0;
    for (size_t i = 0; i < size; ++i)
        length += data[i] < first_word ? 1 : fuzz_spelled_byte(data + i, words).size();
    std::string text(length, '\0');
    char* out = &text[0];
    for (size_t i = 0; i < size; ++i) {
        if (data[i] < first_word) {
            *out++ = (char)data[i];
            continue;
        }
        const std::string_view part = fuzz_spelled_byte(data + i, words);
        memcpy(out, part.data(), part.size());
        out += part.size();
    }
    return text;
}

#endif
