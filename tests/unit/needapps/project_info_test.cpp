/*
 * Runs tables of source paths through build_source_name, which fills a record, and then through
 * short_name, which cuts the base name at a dot position taken from that record. One helper does
 * the checking for both tests. The second test needs code page 932, where the byte 0x5c can be the
 * second half of a character instead of a separator.
 */
#include <gtest/gtest.h>
#include <string.h>

#include "mbtext.h"
#include "project_info.h"
#include "source_name.h"

struct short_name_case {
    const char* source;
    const char* short_name;       // cut at the last dot
    const char* short_name_old;   // cut at the first dot
};

static void check_short_names(const short_name_case* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const short_name_case& c = cases[i];
        source_name record;
        ASSERT_TRUE(build_source_name(&record, c.source)) << c.source;
        char name[TEXT_SIZE];
        // The fill leaves no zero byte in the buffer, so the comparison fails if short_name
        // forgets its terminator.
        memset(name, 0xbd, sizeof name);
        short_name(&record, record.last_dot, name);
        EXPECT_STREQ(name, c.short_name) << c.source;
        // The buffer still holds the longer cut, such as "paper.final", so "paper" must be
        // terminated anew.
        short_name(&record, record.first_dot, name);
        EXPECT_STREQ(name, c.short_name_old) << c.source;
        EXPECT_STREQ(record.name, c.source);
    }
}

TEST(ShortName, BaseNameCutAtEitherDot)
{
    // A dot that opens the base name is no cut point: ".x.tex" gives ".x" both ways, and "..tex"
    // keeps its first dot.
    const short_name_case cases[] = {
        {"C:\\doc\\paper.tex", "paper", "paper"},
        {"C:\\doc\\paper.final.tex", "paper.final", "paper"},
        {"paper.tex", "paper", "paper"},
        {"my.dir\\a.b.c.d", "a.b.c", "a"},
        {".x.tex", ".x", ".x"},
        {"..tex", ".", "."},
        // '/' separates too, alone or mixed with backslashes.
        {"/home/u/my.dir/th.final.tex", "th.final", "th"},
        {"c:/tex/my.dir/paper.tex", "paper", "paper"},
        {"c:\\a.b/c.d\\e.f.g", "e.f", "e"},
        {"c:\\a.b\\c.d/e.f.g", "e.f", "e"},
    };
    check_short_names(cases, sizeof cases / sizeof cases[0]);
}

TEST(ShortName, DoubleByteSecondBackslashIsNoSeparator)
{
    if (mb_code_page() != 932)
        GTEST_SKIP() << "needs code page 932";
    const short_name_case cases[] = {
        {"c:\\\x95\x5c\\paper.tex", "paper", "paper"},
        {"c:\\doc\\\x95\x5c.a.tex", "\x95\x5c.a", "\x95\x5c"},
        {"c:/\x83\x5c/paper.tex", "paper", "paper"},
        {"/u/\x83\x5c\x95\x5c/\x94\x5c.a.tex", "\x94\x5c.a", "\x94\x5c"},
    };
    check_short_names(cases, sizeof cases / sizeof cases[0]);
}
