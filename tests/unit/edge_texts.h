// Texts for testing a block search against the plain reading of its rules:
// each word at every place around the edges of the pieces and of small
// blocks, after the bytes that change how a piece reads (CR, CR LF, Ctrl-Z,
// NUL, a '%', a lead byte, a double-byte character whose second byte is a
// backslash), and mixtures of all of them.
#ifndef QUILLBAY_TEST_EDGE_TEXTS_H
#define QUILLBAY_TEST_EDGE_TEXTS_H

#include <stdint.h>

#include <string>
#include <vector>

// Block sizes that put the block edges everywhere, and the programs' own.
inline std::vector<size_t> edge_blocks(size_t own)
{
    return {1, 7, 64, 259, 1000, own};
}

// Blocks of a few bytes take a read for every byte: they run on every
// tenth text only, which still puts them at every place of the sweeps.
inline bool edge_block_for(size_t block, size_t text_index)
{
    return block >= 64 || text_index % 10 == block % 10;
}

inline std::vector<std::string> edge_texts(const std::vector<std::string>& words)
{
    using namespace std::string_literals;
    const std::string befores[] = {
        "",   "\r",  "\r\n", "\n",     "\x1a", "\0"s, "%",      "\\%", "1",
        "\x95\\", "\x95", "\x81", "\r\r\n", "\xe0\x40",
    };
    std::vector<std::string> texts;
    for (const std::string& word : words) {
        // Every place in the first three pieces of a long line.
        for (size_t k = 0; k < 800; ++k)
            texts.push_back("x\r\n" + std::string(k, 'a') + word + " =1\r\nend\n");
        // The reading bytes just before the word, at the piece edges.
        for (const std::string& before : befores) {
            for (size_t k : {0, 1, 2, 250, 254, 255, 256, 257, 258, 259, 260, 515, 516, 517, 518}) {
                texts.push_back(std::string(k, 'b') + before + word + "1\n");
                texts.push_back(std::string(k, 'b') + word + before + "1\n" + word + "\n");
            }
        }
    }
    // Mixtures: fragments chosen by a fixed pseudo-random sequence.
    uint32_t state = 12345;
    auto next = [&state](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int t = 0; t < 800; ++t) {
        std::string text;
        const uint32_t count = 1 + next(40);
        for (uint32_t f = 0; f < count; ++f) {
            const uint32_t pick = next(3);
            if (pick == 0)
                text += words[next((uint32_t)words.size())];
            else if (pick == 1)
                text += befores[next(sizeof befores / sizeof befores[0])];
            else
                text += std::string(next(300), "ab \\1L?N!"[next(9)]);
        }
        texts.push_back(text);
    }
    return texts;
}

#endif
