// Reading a whole file into a string, byte for byte, for the tests and the
// test fixtures (plain C I/O, so that it serves the Windows builds too).
#ifndef QUILLBAY_READ_WHOLE_FILE_H
#define QUILLBAY_READ_WHOLE_FILE_H

#include <stdio.h>

#include <string>

// The bytes of the file at path into *text; false (text empty) when it
// cannot be opened.
inline bool read_whole_file(const std::string& path, std::string* text)
{
    text->clear();
    FILE* in = fopen(path.c_str(), "rb");
    if (in == NULL)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
        text->append(buffer, n);
    fclose(in);
    return true;
}

#endif
