// Wine's best fit for the characters a Unix word may hold and the code page
// lacks, as it hands the word to a Windows program: the accented Latin
// letters become their plain letter, a few signs a look-alike of the code
// page. These two ranges and the one letter below were read off Wine
// itself, character by character; any other character the code page lacks
// becomes '?'.
#ifndef _WIN32
#include "text/text.h"

namespace {

// The tables keep their rows as the code page lays them out.
// clang-format off
// Code page 932, U+00A1 to U+00FF.
const char* const BEST_FIT_932_LATIN1[0x100 - 0xA1] = {
    "\x21", "\x81\x91", "\x81\x92", "\x3f", "\x5c", "\x7c", "\x81\x98", "\x81\x4e",
    "\x63", "\x61", "\x81\xe1", "\x81\xca", "\x2d", "\x52", "\x81\x50", "\x81\x8b",
    "\x81\x7d", "\x32", "\x33", "\x81\x4c", "\x83\xca", "\x81\xf7", "\x81\x45", "\x81\x43",
    "\x31", "\x6f", "\x81\xe2", "\x3f", "\x3f", "\x3f", "\x3f", "\x41",
    "\x41", "\x41", "\x41", "\x41", "\x41", "\x41", "\x43", "\x45",
    "\x45", "\x45", "\x45", "\x49", "\x49", "\x49", "\x49", "\x44",
    "\x4e", "\x4f", "\x4f", "\x4f", "\x4f", "\x4f", "\x81\x7e", "\x4f",
    "\x55", "\x55", "\x55", "\x55", "\x59", "\x54", "\x73", "\x61",
    "\x61", "\x61", "\x61", "\x61", "\x61", "\x61", "\x63", "\x65",
    "\x65", "\x65", "\x65", "\x69", "\x69", "\x69", "\x69", "\x64",
    "\x6e", "\x6f", "\x6f", "\x6f", "\x6f", "\x6f", "\x81\x80", "\x6f",
    "\x75", "\x75", "\x75", "\x75", "\x79", "\x74", "\x79",
};
// Code page 1252, U+0100 to U+017F.
const unsigned char BEST_FIT_1252_LATIN_A[0x180 - 0x100] = {
    0x41, 0x61, 0x41, 0x61, 0x41, 0x61, 0x43, 0x63, 0x43, 0x63, 0x43, 0x63,
    0x43, 0x63, 0x44, 0x64, 0xd0, 0x64, 0x45, 0x65, 0x45, 0x65, 0x45, 0x65,
    0x45, 0x65, 0x45, 0x65, 0x47, 0x67, 0x47, 0x67, 0x47, 0x67, 0x47, 0x67,
    0x48, 0x68, 0x48, 0x68, 0x49, 0x69, 0x49, 0x69, 0x49, 0x69, 0x49, 0x69,
    0x49, 0x69, 0x3f, 0x3f, 0x4a, 0x6a, 0x4b, 0x6b, 0x3f, 0x4c, 0x6c, 0x4c,
    0x6c, 0x4c, 0x6c, 0x3f, 0x3f, 0x4c, 0x6c, 0x4e, 0x6e, 0x4e, 0x6e, 0x4e,
    0x6e, 0x3f, 0x3f, 0x3f, 0x4f, 0x6f, 0x4f, 0x6f, 0x4f, 0x6f, 0x8c, 0x9c,
    0x52, 0x72, 0x52, 0x72, 0x52, 0x72, 0x53, 0x73, 0x53, 0x73, 0x53, 0x73,
    0x8a, 0x9a, 0x54, 0x74, 0x54, 0x74, 0x54, 0x74, 0x55, 0x75, 0x55, 0x75,
    0x55, 0x75, 0x55, 0x75, 0x55, 0x75, 0x55, 0x75, 0x57, 0x77, 0x59, 0x79,
    0x9f, 0x5a, 0x7a, 0x5a, 0x7a, 0x8e, 0x9e, 0x3f,
};
// clang-format on

}   // namespace

const char* posix_best_fit(unsigned code_page, unsigned code_point)
{
    static char one[2];
    if (code_page == 932 && code_point >= 0xA1 && code_point < 0x100)
        return BEST_FIT_932_LATIN1[code_point - 0xA1];
    if (code_page == 932 && code_point == 0x3094)
        return "\x83\x94";   // hiragana vu: the katakana one

    if (code_page == 1252 && code_point >= 0x100 && code_point < 0x180) {
        one[0] = (char)BEST_FIT_1252_LATIN_A[code_point - 0x100];
        return one;
    }
    return 0;
}
#endif
