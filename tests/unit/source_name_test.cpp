/*
 * Checks the record that build_source_name makes of a file name: the name itself and the offsets
 * of the first and last dot in its base name. The offsets count bytes from the start of the whole
 * name, not of the base name. The tests cover both separators, a name passed from the record
 * itself, double-byte characters and names at the size limit.
 */
#include <gtest/gtest.h>
#include <string.h>

#include "source_name.h"

TEST(SourceName, RecordBuilderFindsTheDotsOfTheBaseName)
{
    const struct {
        // A dot that opens the base name does not count: .x.tex has its first dot at 2, and
        // .latexrc has none.
        const char* name;
        bool valid;
        int first_dot, last_dot;
    } cases[] = {
        {"C:\\tex\\paper.tex", true, 12, 12},
        {"paper.tex", true, 5, 5},
        {"my.paper.tex", true, 2, 8},
        {"C:\\my.dir\\paper", false, -1, -1},
        {".latexrc", false, -1, -1},
        {".x.tex", true, 2, 2},
        {"..tex", true, 1, 1},
        // '/' separates as a backslash does.
        {"c:/tex/my.dir/paper", false, -1, -1},
        {"/home/u/my.dir/th.final.tex", true, 17, 23},
        {"c:\\a.b/c.d\\e.f", true, 12, 12},
        {"c:/a.b\\c", false, -1, -1},
        {"/.x.tex", true, 3, 3},
        {"", false, -1, -1},
        {"\\", false, -1, -1},
    };
    for (const auto& c : cases) {
        source_name record;
        EXPECT_EQ(build_source_name(&record, c.name), c.valid) << c.name;
        // The name is stored even when the record is invalid for lack of a dot.
        EXPECT_STREQ(record.name, c.name);
        if (c.valid) {
            EXPECT_EQ(record.first_dot, c.first_dot) << c.name;
            EXPECT_EQ(record.last_dot, c.last_dot) << c.name;
        }
    }
}

TEST(SourceName, RecordBuilderAcceptsItsOwnName)
{
    source_name record;
    strcpy(record.name, "a\\b.c.d");
    // Source and destination are the same buffer here, so the builder must not clear the name
    // before reading it.
    EXPECT_TRUE(build_source_name(&record, record.name));
    EXPECT_STREQ(record.name, "a\\b.c.d");
    EXPECT_EQ(record.first_dot, 3);
    EXPECT_EQ(record.last_dot, 5);
}

TEST(SourceName, DoubleByteSecondBackslashIsNoSeparator)
{
    if (mb_code_page() != 932)
        GTEST_SKIP() << "needs code page 932";
    // The directory name ends in 0x95 0x5C; the base name is a.b.
    source_name record;
    EXPECT_TRUE(build_source_name(&record, "c:\\x.\x95\x5c\\a.b"));
    EXPECT_EQ(record.first_dot, 9);
    // So does a folder that ends in one, before a '/'.
    EXPECT_TRUE(build_source_name(&record, "c:/x.\x83\x5c/\x95\x5c.b"));
    // Offsets 8 and 9 hold the double-byte character. Were its second byte a separator, the base
    // name would be .b and the record invalid.
    EXPECT_EQ(record.first_dot, 10);
    EXPECT_EQ(record.last_dot, 10);
    // A dot-looking second byte in the base name is no dot.
    EXPECT_FALSE(build_source_name(&record, "c:\\\x81\x2e"));
}

TEST(SourceName, NamesThatDoNotFitGiveAnInvalidRecord)
{
    for (size_t len : {259u, 260u, 261u, 5000u}) {
        // The four characters of .tex are taken off first, so the whole name has exactly len
        // characters.
        std::string name(len - 4, 'a');
        name += ".tex";
        source_name record;
        bool valid = build_source_name(&record, name.c_str());
        EXPECT_EQ(valid, len < TEXT_SIZE) << len;
        if (!valid) {
            EXPECT_STREQ(record.name, "");
        }
    }
}
