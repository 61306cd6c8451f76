// The fuzz build's memmove (asan_memmove.cpp) at work: overlapping moves
// either way give the right bytes, and a move that reads past its block
// stops the program with AddressSanitizer's report, as its own memmove
// does. tests/fuzz/run.sh runs this before the targets and wants that
// report: a memmove that let the overflow through would blind every target.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static bool holds_from(const char* block, size_t count, int first)
{
    for (size_t i = 0; i < count; ++i)
        if (block[i] != (char)(first + (int)i))
            return false;
    return true;
}

int main(int argc, char** argv)
{
    (void)argv;
    // Sizes the compiler cannot see, so that every move is a call.
    const size_t size = 600 + (size_t)argc - 1;
    const size_t kept = 520 + (size_t)argc - 1;
    char* block = (char*)malloc(size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char)i;
    // Down, as the text window moves the bytes it keeps, and back up.
    memmove(block, block + 40, kept);
    if (!holds_from(block, kept, 40)) {
        puts("memmove down gave the wrong bytes");
        return 1;
    }
    memmove(block + 40, block, kept);
    if (!holds_from(block + 40, kept, 40)) {
        puts("memmove up gave the wrong bytes");
        return 1;
    }
    // One byte past the end of the block.
    memmove(block, block + 40, size - 40 + 1);
    puts("memmove read past its block unreported");
    free(block);
    return 0;
}
