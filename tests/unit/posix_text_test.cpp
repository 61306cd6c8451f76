// The posix backend's text wing: ANSI text to UTF-8 and back, and the
// double-byte lower-casing of code page 932 (as LCMapStringA does it under
// Wine).
#ifndef _WIN32
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "mbtext.h"
#include "platform.h"
#include "posix/text/text.h"
#include "posix_test_dir.h"

namespace {

#define SKIP_UNLESS_CODE_PAGE(cp) \
    if (mb_code_page() != (cp)) GTEST_SKIP() << "needs code page " #cp

TEST(PosixEncoding, RoundTripsThroughUtf8)
{
    const struct {
        unsigned code_page;
        const char* ansi;
        const char* utf8;
    } cases[] = {
        {1252, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {1252, "\x9F\xFF", "\xC5\xB8\xC3\xBF"},
        {932, "\x83\x5C\\a", "\xE3\x82\xBD\\a"},             // second byte 0x5C
        {932, "\x82\x60\x82\x81", "\xEF\xBC\xA1\xEF\xBD\x81"},   // Ａａ
        {932, "\xB1", "\xEF\xBD\xB1"},                         // half-width katakana
    };
    for (const auto& c : cases) {
        if (c.code_page != mb_code_page())
            continue;
        char out[64];
        ASSERT_EQ(posix_to_utf8(c.ansi, out, sizeof out), PLAT_OK) << c.utf8;
        EXPECT_STREQ(out, c.utf8);
        ASSERT_EQ(posix_from_utf8(c.utf8, out, sizeof out), PLAT_OK) << c.utf8;
        EXPECT_STREQ(out, c.ansi);
    }
    // Every byte of code page 1252 comes back as it was.
    if (mb_code_page() == 1252) {
        for (int b = 1; b < 256; ++b) {
            char ansi[2] = {(char)b, 0}, utf8[8], back[4];
            ASSERT_EQ(posix_to_utf8(ansi, utf8, sizeof utf8), PLAT_OK) << b;
            ASSERT_EQ(posix_from_utf8(utf8, back, sizeof back), PLAT_OK) << b;
            EXPECT_STREQ(back, ansi) << b;
        }
    }
}

TEST(PosixEncoding, RefusesWhatCannotBeRepresented)
{
    const char* not_in_code_page = mb_code_page() == 932 ? "caf\xC3\xA9"   // é
                                                         : "\xE3\x82\xBD";  // katakana
    const char* inputs[] = {not_in_code_page, "\xE2\x98\x83", "\xC3", "\xFF\xFE", "\xF0\x9F\x98\x80"};
    for (const char* utf8 : inputs) {
        char out[16];
        memset(out, 0x55, sizeof out);
        EXPECT_EQ(posix_from_utf8(utf8, out, sizeof out), PLAT_BAD_NAME) << utf8;
        EXPECT_STREQ(out, "");
    }
    if (mb_code_page() == 932) {
        char out[16];
        EXPECT_EQ(posix_to_utf8("\x83", out, sizeof out), PLAT_BAD_NAME);   // a cut character
    }
    // Buffer edges: "abc" needs 4 bytes.
    const struct {
        size_t size;
        int status;
    } sizes[] = {{5, PLAT_OK}, {4, PLAT_OK}, {3, PLAT_MORE_DATA}, {0, PLAT_MORE_DATA}};
    for (const auto& c : sizes) {
        unsigned char out[8];
        memset(out, 0xbd, sizeof out);
        EXPECT_EQ(posix_to_utf8("abc", (char*)out, c.size), c.status) << c.size;
        EXPECT_EQ(posix_from_utf8("abc", (char*)out, c.size), c.status) << c.size;
        for (size_t i = c.size; i < sizeof out; ++i)
            EXPECT_EQ(out[i], 0xbd) << "size " << c.size;
    }
}

// Windows has no character of code page 932 for U+301C WAVE DASH and its
// kin; iconv sends them one way onto look-alikes (～ － ∥ ― ~), which would
// make a name reach another file. Only characters that read back as
// themselves are given; the rest are refused, or '?' where Wine gives '?'.
TEST(PosixEncoding, CodePage932GivesOnlyCharactersThatReadBack)
{
    SKIP_UNLESS_CODE_PAGE(932);
    const struct {
        const char* utf8;
        const char* replaced;
    } lossy[] = {
        {"\xE3\x80\x9C", "?"},   // U+301C WAVE DASH, not ～ 0x81 0x60
        {"\xE2\x88\x92", "?"},   // U+2212 MINUS SIGN, not － 0x81 0x7C
        {"\xE2\x80\x96", "?"},   // U+2016 DOUBLE VERTICAL LINE, not ∥ 0x81 0x61
        {"\xE2\x80\x94", "?"},   // U+2014 EM DASH, not ― 0x81 0x5C
        {"\xE2\x80\xBE", "?"},   // U+203E OVERLINE, not '~'
        {"\xC2\xA5", "\\"},      // U+00A5 YEN SIGN: Wine's best fit is a backslash
        {"\xE3\x82\x94", "\x83\x94"},   // U+3094 hiragana vu: best fit katakana ヴ
    };
    for (const auto& c : lossy) {
        char out[8];
        EXPECT_EQ(posix_from_utf8(c.utf8, out, sizeof out), PLAT_BAD_NAME) << c.utf8;
        ASSERT_EQ(posix_from_utf8_replacing(c.utf8, out, sizeof out), PLAT_OK) << c.utf8;
        EXPECT_STREQ(out, c.replaced) << c.utf8;
    }
    // The look-alikes themselves, and characters Windows maps by its own
    // table, come and go unchanged.
    const struct {
        const char* ansi;
        const char* utf8;
    } exact[] = {
        {"\x81\x60", "\xEF\xBD\x9E"},   // ～ U+FF5E
        {"\x81\x5C", "\xE2\x80\x95"},   // ― U+2015
        {"\x80", "\xC2\x80"},             // U+0080
        {"\xA0", "\xEF\xA3\xB0"},         // U+F8F0
        {"\xFD\xFE\xFF", "\xEF\xA3\xB1\xEF\xA3\xB2\xEF\xA3\xB3"},   // U+F8F1..U+F8F3
        {"\xF0\x40", "\xEE\x80\x80"},   // user-defined area: U+E000
    };
    for (const auto& c : exact) {
        char out[16];
        ASSERT_EQ(posix_to_utf8(c.ansi, out, sizeof out), PLAT_OK) << c.utf8;
        EXPECT_STREQ(out, c.utf8);
        ASSERT_EQ(posix_from_utf8(c.utf8, out, sizeof out), PLAT_OK) << c.utf8;
        EXPECT_STREQ(out, c.ansi);
    }
}

// Registry text converts as Windows converts it: a lead byte whose pair is
// no character becomes, trail byte and all, the default character U+30FB
// (a name never fails there), while a file name with it names no file.
TEST(PosixEncoding, CodePage932ReplacesPairsThatAreNoCharacter)
{
    SKIP_UNLESS_CODE_PAGE(932);
    const struct {
        const char* ansi;
        const char* replaced;
    } cases[] = {
        {"a\x81\x20" "b", "a\xE3\x83\xBB" "b"},   // trail byte below the trail range
        {"\x85\x40", "\xE3\x83\xBB"},            // an empty row
        {"\x81\x7F", "\xE3\x83\xBB"},            // 0x7F is no trail byte
        {"\x81\x45", "\xE3\x83\xBB"},            // ・ itself, the one real U+30FB
    };
    for (const auto& c : cases) {
        char out[16];
        ASSERT_EQ(posix_to_utf8_replacing(c.ansi, out, sizeof out), PLAT_OK) << c.ansi;
        EXPECT_STREQ(out, c.replaced) << c.ansi;
        bool real = strcmp(c.ansi, "\x81\x45") == 0;
        EXPECT_EQ(posix_to_utf8(c.ansi, out, sizeof out), real ? PLAT_OK : PLAT_BAD_NAME) << c.ansi;
    }
    char out[16];
    EXPECT_EQ(posix_to_utf8_replacing("a\x83", out, sizeof out), PLAT_BAD_NAME);   // cut off
    EXPECT_STREQ(out, "");
}

// UTF-8 of one BMP code point, and the one code point of a UTF-8 text
// (~0u when it holds another count of characters).
std::string utf8_of(unsigned cp)
{
    std::string out;
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | cp >> 6);
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xE0 | cp >> 12);
        out += (char)(0x80 | (cp >> 6 & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
    return out;
}

// Code page 932 as the table Wine carries for it (the layout of the
// system's code page files: a header, the byte table, an optional glyph
// table, the lead byte rows, and the table from UTF-16 back to bytes).
// Where Wine is installed, every byte, every pair and every BMP code point
// converts as that table says: in the direction of the code page with
// Wine's best fit or '?', the other way with U+30FB for a pair that is no
// character.
TEST(PosixEncoding, CodePage932FollowsWinesTable)
{
    SKIP_UNLESS_CODE_PAGE(932);
    std::ifstream in("/usr/share/wine/nls/c_932.nls", std::ios::binary);
    std::vector<unsigned short> w;
    for (unsigned char pair[2]; in.read((char*)pair, 2);)
        w.push_back((unsigned short)(pair[0] | pair[1] << 8));
    if (w.size() < 70000)
        GTEST_SKIP() << "no table of code page 932 from Wine here";
    size_t at = w[0];
    const size_t wide = at + w[at] + 1;
    const size_t single = at + 1;
    at += 1 + 256;
    if (w[at++] != 0)
        at += 256;
    const size_t rows = at + 1;
    ASSERT_TRUE(wide + 0x10000 <= w.size() && rows + 256 <= w.size());

    int differences = 0;
    // Twice: the conversions are kept as they are first made, and the
    // second pass reads them back from there.
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned lead = 1; lead < 256; ++lead) {
            unsigned row = w[rows + lead];
            for (unsigned trail = row != 0 ? 1 : 0; trail < (row != 0 ? 256u : 1u); ++trail) {
                char ansi[3] = {(char)lead, (char)trail, '\0'};
                unsigned expected = row != 0 ? w[rows + row + trail] : w[single + lead];
                char out[8];
                if (posix_to_utf8_replacing(ansi, out, sizeof out) != PLAT_OK || out != utf8_of(expected)) {
                    ADD_FAILURE() << std::hex << "bytes " << lead << " " << trail << " want U+" << expected;
                    if (++differences > 20)
                        return;
                }
            }
        }
        for (unsigned cp = 1; cp < 0x10000; ++cp) {
            if (cp >= 0xD800 && cp < 0xE000)
                continue;
            unsigned code = w[wide + cp];
            std::string expected;
            if (code > 0xFF)
                expected += (char)(code >> 8);
            expected += (char)code;
            char out[8];
            if (posix_from_utf8_replacing(utf8_of(cp).c_str(), out, sizeof out) != PLAT_OK || out != expected) {
                ADD_FAILURE() << std::hex << "U+" << cp << " want " << code;
                if (++differences > 20)
                    return;
            }
        }
    }
}

TEST(PosixEncoding, LowerCasesDoubleByteCharactersOfCodePage932)
{
    SKIP_UNLESS_CODE_PAGE(932);
    const struct {
        unsigned in, out;
        int status;
    } cases[] = {
        {0x8260, 0x8281, PLAT_OK},   // full-width A
        {0x8279, 0x829A, PLAT_OK},   // full-width Z
        {0x8281, 0x8281, PLAT_OK},   // already small
        {0x839F, 0x83BF, PLAT_OK},   // Greek Alpha
        {0x8440, 0x8470, PLAT_OK},   // Cyrillic A
        {0x844E, 0x847E, PLAT_OK},
        {0x844F, 0x8480, PLAT_OK},   // the small letters skip 0x847F
        {0x8460, 0x8491, PLAT_OK},
        {0x8754, 0xFA40, PLAT_OK},   // Roman numeral one
        {0xFA4A, 0xFA40, PLAT_OK},
        {0x88A0, 0x88A0, PLAT_OK},   // a kanji has no case
        {0x835C, 0x835C, PLAT_OK},   // katakana so, second byte '\'
        {0x8540, 0x8540, PLAT_FAILED},   // no character there
        {0x817F, 0x817F, PLAT_FAILED},
    };
    for (const auto& c : cases) {
        unsigned char pair[2] = {(unsigned char)(c.in >> 8), (unsigned char)c.in};
        EXPECT_EQ(plat_lower_double_byte(pair), c.status) << std::hex << c.in;
        EXPECT_EQ((unsigned)(pair[0] << 8 | pair[1]), c.out) << std::hex << c.in;
    }
}

TEST(PosixEncoding, TextWithZerosConvertsPieceByPiece)
{
    const struct {
        unsigned code_page;   // 0: either
        std::string ansi, utf8;
    } cases[] = {
        {0, "", ""},
        {0, std::string("a\0\0b\0", 5), std::string("a\0\0b\0", 5)},
        {0, std::string("\0", 1), std::string("\0", 1)},
        {932, std::string("x\0\x95\x5C\0", 5), std::string("x\0\xE8\xA1\xA8\0", 6)},   // 表
        {1252, std::string("\xE9\0\x80", 3), std::string("\xC3\xA9\0\xE2\x82\xAC", 6)},
    };
    for (const auto& c : cases) {
        if (c.code_page != 0 && mb_code_page() != c.code_page)
            continue;
        std::string utf8, ansi;
        EXPECT_EQ(text_to_utf8_bytes(c.ansi, &utf8), PLAT_OK);
        EXPECT_EQ(utf8, c.utf8);
        EXPECT_EQ(text_from_utf8_bytes(c.utf8, &ansi), PLAT_OK);
        EXPECT_EQ(ansi, c.ansi);
    }
}

TEST(PosixFold, NamesOfTheCodePageCompareWithoutRegardToCase)
{
    const struct {
        unsigned code_page;   // 0: either
        std::string a, b;
        bool equal;
    } cases[] = {
        {0, "Section", "sECTION", true},
        {0, "key_1", "KEY_1", true},
        {0, "key", "key ", false},
        {0, "[@", "{`", false},   // the bytes after 'Z' and before 'a' fold to nothing
        {0, std::string("a\0B", 3), std::string("A\0b", 3), true},
        {0, std::string("a\0B", 3), "a", false},
        {0, "", "", true},
        {932, "\x82\x60", "\x82\x81", true},            // full-width A and a
        {932, "x\x83\x5C", "X\x83\x5C", true},          // katakana so, second byte '\'
        {932, "\x83\x5C", "\x5C", false},
        {932, "\x95\x5C", "\x95\x7C", false},
        {1252, "\xC9t\xE9", "\xE9T\xC9", true},          // E acute either way
        {1252, "\xC9", "E", false},
    };
    for (const auto& c : cases) {
        if (c.code_page != 0 && mb_code_page() != c.code_page)
            continue;
        EXPECT_EQ(text_equal_ansi_nocase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(text_equal_ansi_nocase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

}  // namespace
#endif
